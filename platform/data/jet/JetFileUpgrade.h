// Files written before True was stored as -1 and before text keys ignored
// case beyond ASCII are brought up to date once, when first opened for
// writing.
#pragma once

namespace kx::data {

class SqliteDb;

// The file format version createDatabase writes.
inline constexpr int kJetFileVersion = 2;

// On a file of ours at an older version: Yes/No columns get -1 for True and
// the text indexes are rebuilt in the Unicode order of NOCASE (registered by
// registerJetFunctions, which must come first); then the version is raised.
// Does nothing on other files, or when another connection is writing.
void upgradeJetFile(SqliteDb& db);

} // namespace kx::data
