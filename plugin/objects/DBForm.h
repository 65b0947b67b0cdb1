// TADOForm, the database object: one open database under its ID. It owns the
// connection and the database's table objects, and offers the table
// bookkeeping that the table, schema and report actions rely on.
//
// Table objects (plugin/objects/DBTable.h) make themselves with
// TADOTableForm::OpenTableObject, which adds them here with AddTable.
#pragma once

#include "platform/data/Connection.h"
#include "plugin/objects/ConnectionText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::plugin {

class TADOTableForm;
class HostWindowUpdateLock;

class TADOForm {
public:
    explicit TADOForm(std::string id);
    TADOForm(const TADOForm&) = delete;
    TADOForm& operator=(const TADOForm&) = delete;
    // Closes the table objects and the connection (without writing status).
    ~TADOForm();

    // --- Identity and connection ---------------------------------------------
    // The ID the database is registered under.
    const std::string& ID() const { return id_; }
    // The connection text as derived at opening, CursorLocation item included.
    const std::string& ConnectionText() const { return connectionText_; }
    void SetConnectionText(std::string text) { connectionText_ = std::move(text); }
    // What differs in SQL text on this database's provider.
    const ProviderDialect& Dialect() const { return dialect_; }
    // Client (the default) or server cursors, from the CursorLocation item.
    kx::data::CursorLocation CursorLocation() const { return cursor_; }
    kx::data::Connection& ADOConnection() { return connection_; }

    // Opens the connection from the connection text, with the wait cursor;
    // writes "Connected" to the status variable and decides the provider
    // kind. Throws DataError with the provider's message.
    void Connect();
    // Closes the connection; when it was open, empties the status variable.
    void Disconnect();
    // "<ID>.$Status".
    std::string StatusVariable() const;
    // Whether the data source ended the connection. The database then stays
    // registered, without status, until it is closed or opened again; its
    // tables are closed without writing anything back.
    bool ConnectionLost() const { return lost_; }
    // After an action on this database reported an error: when errorSaysLost
    // or the connection reports itself ended, marks the database lost and
    // empties its status variable.
    void NoteFailure(bool errorSaysLost);

    // Runs a statement that returns no rows on the connection.
    void ExecuteNoRows(const std::string& sql);

    // --- Table objects ---------------------------------------------------------
    // The table objects in order of opening.
    const std::vector<std::unique_ptr<TADOTableForm>>& Tables() const { return tables_; }
    // Adds 1 to the running count of table objects made and returns it; it
    // names the new table window "Table<n>".
    int32_t NextTableNumber() { return ++tableCounter_; }
    // Appends a new table object; the database owns it from now on.
    TADOTableForm* AddTable(std::unique_ptr<TADOTableForm> table);
    // Takes a table object out of the list and hands it back (nullptr when it
    // is not there); the caller releases it with ReleaseTable.
    std::unique_ptr<TADOTableForm> RemoveTable(TADOTableForm* table);

    // The first table object with that name (A to Z in any case), or nullptr.
    TADOTableForm* FindTable(std::string_view name) const;
    // FindTable; when there is none, reports "The table %s is not open.".
    TADOTableForm* RequireTable(std::string_view name) const;
    // The first table object shown in the page object of that name, or nullptr.
    TADOTableForm* FindTableByObject(std::string_view pageObject) const;

    // Closes (CloseTableObject) and frees a table object already removed from
    // the list; while an action or event handler runs, it is freed when the
    // outermost one returns. Never throws; a failure is reported.
    void ReleaseTable(std::unique_ptr<TADOTableForm> table);
    // Releases every table object, first opened first.
    void CloseAllTables();
    // Releases, last first, every table object whose name is no longer a table
    // or view of the connection (after DROP TABLE).
    void RemoveStaleTables();
    // The automatic CommitEdits on every table object.
    void CommitAllTables();
    // For a report run: freezes the host window's drawing, and detaches each
    // table's grid and navigator (saving positions when asked).
    void DetachTableViews(bool rememberPositions);
    // Undoes DetachTableViews for every table object, then lets the host
    // window draw again.
    void ReattachTableViews(bool restorePositions);

    // The connection's table and view names (Tables schema rowset).
    std::vector<std::string> TableAndViewNames();

    // --- State other actions keep here ------------------------------------------
    // Parameter lines waiting for vrnExecProc (name TAB type TAB direction
    // TAB size TAB value).
    std::vector<std::string>& PendingParameters() { return pendingParameters_; }
    // Table names cached while a report runs; nullopt when not cached.
    std::optional<std::vector<std::string>>& CachedTableNames() { return cachedTableNames_; }

    // Closes the table objects and the connection (writes the empty status).
    void Close();

private:
    std::string id_;
    std::string connectionText_;
    ProviderDialect dialect_;
    kx::data::CursorLocation cursor_ = kx::data::CursorLocation::Client;
    kx::data::Connection connection_;
    bool lost_ = false;
    int32_t tableCounter_ = 0;
    std::vector<std::unique_ptr<TADOTableForm>> tables_;
    std::vector<std::string> pendingParameters_;
    std::optional<std::vector<std::string>> cachedTableNames_;
    std::unique_ptr<HostWindowUpdateLock> updateLock_;
};

// The dialect's TableName: every SQL text that names a table uses it.
std::string BracketTableName(const TADOForm& db, std::string_view name);

// The database registered under id (any case), or nullptr.
TADOForm* FindDatabase(std::string_view id);

} // namespace kx::plugin
