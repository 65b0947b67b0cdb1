// What a provider can do. Code above this layer asks these flags instead of
// the provider's name.
#pragma once

namespace kx::data {

struct Capabilities {
    bool storedProcedures = false; // Command::Type::StoredProcedure runs
    bool outputParameters = false; // output and return-value parameters filled
    bool serverCursors = false;    // CursorLocation::Server is a real server cursor
    bool transactions = true;
    bool views = true;
    bool dropColumn = true;          // ALTER TABLE t DROP c
    bool jetSql = false;             // statements are Jet SQL (translated)
    bool multipleStatements = false; // one execute() may hold several statements
    bool readOnly = false;           // nothing may be changed: no edits, schema changes, compaction
    bool rowInserter = false;        // the plug-in's imports load through prepareInsert()
    bool transactionalDdl = false;   // a rollback also undoes CREATE and DROP TABLE
};

} // namespace kx::data
