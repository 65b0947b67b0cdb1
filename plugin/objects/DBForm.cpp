/*
 * Implements the database object. A TADOForm holds one connection and owns its table objects in
 * opening order, and it gives the table actions lookup by name or page object, plus removal and
 * release. Releasing a table always takes it out of the list first, then closes it under
 * RunGuarded and hands it to ReleaseAfterEntry. That way a handler still running below the call
 * never finds a freed table in the list. Reports detach every table's views behind a host window
 * update lock and reattach them afterwards, and Close releases the tables before the connection.
 */
#include "plugin/objects/DBForm.h"

#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"
#include "plugin/base/Application.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/DatabaseRegistry.h"

#include <algorithm>

namespace kx::plugin {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Table names compare by the letters A to Z without regard to case, and
// byte for byte otherwise.
bool SameTableName(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded, so "orders" matches "ORDERS" but letters outside A to Z must
    // match byte for byte.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

TADOForm::TADOForm(std::string id) : id_(std::move(id)) {}

// Each table leaves the list before it is released, so anything the release runs no longer sees it
// there.
TADOForm::~TADOForm() {
    // The registry closes a database before freeing it; this is for an object
    // that never got registered (a failed open).
    while (!tables_.empty()) {
        std::unique_ptr<TADOTableForm> table = std::move(tables_.front());
        tables_.erase(tables_.begin());
        ReleaseTable(std::move(table));
    }
    connection_.close();
}

std::string TADOForm::StatusVariable() const {
    return id_ + ".$Status";
}

void TADOForm::Connect() {
    WaitCursor wait;
    bool server = false;
    // The stored text keeps its CursorLocation item; only the stripped text reaches the
    // connection, while the item itself decides between client and server cursors.
    const std::string stripped = StripCursorLocation(connectionText_, server);
    cursor_ = server ? kx::data::CursorLocation::Server : kx::data::CursorLocation::Client;
    // If opening throws, the status variable is not written and the dialect stays as it was.
    connection_.open(ToQString(stripped));
    SetVariable(StatusVariable(), LoadString(msConnected));
    // The kind is decided only after opening, because the provider and DBMS names come from the
    // open connection.
    dialect_ = DetectProviderKind(connection_.provider().toStdString(), connectionText_,
                                  connection_.dbmsName().toStdString());
}

void TADOForm::Disconnect() {
    // A connection that is already closed leaves the status variable as it is.
    if (connection_.isOpen()) {
        connection_.close();
        SetVariable(StatusVariable(), "");
    }
}

void TADOForm::ExecuteNoRows(const std::string& sql) {
    connection_.execute(ToQString(sql));
}

// The returned pointer stays valid only while the database still holds the table.
TADOTableForm* TADOForm::AddTable(std::unique_ptr<TADOTableForm> table) {
    tables_.push_back(std::move(table));
    return tables_.back().get();
}

std::unique_ptr<TADOTableForm> TADOForm::RemoveTable(TADOTableForm* table) {
    auto it = std::find_if(tables_.begin(), tables_.end(),
                           [&](const auto& t) { return t.get() == table; });
    if (it == tables_.end()) {
        return nullptr;
    }
    std::unique_ptr<TADOTableForm> out = std::move(*it);
    tables_.erase(it);
    return out;
}

// The first match wins, in opening order.
TADOTableForm* TADOForm::FindTable(std::string_view name) const {
    for (const auto& t : tables_) {
        if (SameTableName(t->TableName(), name)) {
            return t.get();
        }
    }
    return nullptr;
}

TADOTableForm* TADOForm::RequireTable(std::string_view name) const {
    TADOTableForm* t = FindTable(name);
    // The missing table is reported, and the result is nullptr.
    if (!t) {
        ReportFormattedError(LoadString(msTableNotOpen), {name});
    }
    return t;
}

TADOTableForm* TADOForm::FindTableByObject(std::string_view pageObject) const {
    for (const auto& t : tables_) {
        // Tables not shown in a page object have an empty name and are skipped, so asking for an
        // empty name matches nothing.
        if (!t->PageObjectName().empty() && SameTableName(t->PageObjectName(), pageObject)) {
            return t.get();
        }
    }
    return nullptr;
}

void TADOForm::ReleaseTable(std::unique_ptr<TADOTableForm> table) {
    if (!table) {
        return;
    }
    // A failing close is reported by RunGuarded, and the table is still handed on to be freed.
    RunGuarded([&] { table->CloseTableObject(); });
    // One of the table's own events may be waiting below this call for a
    // subroutine that closed it.
    ReleaseAfterEntry(std::move(table));
}

void TADOForm::CloseAllTables() {
    while (!tables_.empty()) {
        std::unique_ptr<TADOTableForm> table = std::move(tables_.front());
        tables_.erase(tables_.begin());
        ReleaseTable(std::move(table));
    }
}

std::vector<std::string> TADOForm::TableAndViewNames() {
    std::vector<std::string> names;
    // A provider without a Tables rowset gives a null record set, and so an empty list.
    std::unique_ptr<kx::data::RecordSet> rows =
        connection_.openSchema(kx::data::SchemaKind::Tables);
    if (!rows) {
        return names;
    }
    // The column is looked up by name, since its position is up to the provider.
    const int col = rows->columnIndex(QStringLiteral("TABLE_NAME"));
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        names.push_back(rows->value(col).toString().toStdString());
    }
    return names;
}

void TADOForm::RemoveStaleTables() {
    const std::vector<std::string> names = TableAndViewNames();
    // Walking from the end means an erase leaves the lower, not yet visited indexes in place.
    for (size_t i = tables_.size(); i-- > 0;) {
        const std::string& name = tables_[i]->TableName();
        // Names here are compared with SameText, not with SameTableName.
        const bool exists = std::any_of(names.begin(), names.end(),
                                        [&](const std::string& n) { return SameText(n, name); });
        if (!exists) {
            std::unique_ptr<TADOTableForm> table = std::move(tables_[i]);
            tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(i));
            ReleaseTable(std::move(table));
        }
    }
}

void TADOForm::CommitAllTables() {
    for (const auto& t : tables_) {
        t->CommitEdits(false);
    }
}

void TADOForm::DetachTableViews(bool rememberPositions) {
    // A lock made by an earlier call is kept, so a single reattach frees it.
    if (!updateLock_) {
        updateLock_ = std::make_unique<HostWindowUpdateLock>();
    }
    for (const auto& t : tables_) {
        t->DetachViews(rememberPositions);
    }
}

void TADOForm::ReattachTableViews(bool restorePositions) {
    // Every table gets its views back, also when one of them fails.
    for (const auto& t : tables_) {
        // RunGuarded reports each failure and the loop goes on with the next table.
        RunGuarded([&] { t->ReattachViews(restorePositions); });
    }
    // Drawing resumes only once every table's views are back.
    updateLock_.reset();
}

void TADOForm::Close() {
    // Tables are closed first, so their closing still has an open connection.
    CloseAllTables();
    Disconnect();
}

std::string BracketTableName(const TADOForm& db, std::string_view name) {
    return db.Dialect().TableName(name);
}

TADOForm* FindDatabase(std::string_view id) {
    return Databases().Find(id);
}

} // namespace kx::plugin
