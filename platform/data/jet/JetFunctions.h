// The common Jet functions (Now, Year, DateAdd, Format, IIf, ...) for the
// embedded engine; the translator renames their calls to the kx_ names.
#pragma once

namespace kx::data {

class SqliteDb;

// Registers every function under its kx_ name on db, the same on both SQLite
// engines. Throws DataError with SQLite's message when one cannot be added.
void registerJetFunctions(SqliteDb& db);

} // namespace kx::data
