// An open connection to a data source, opened from an ADO connection
// string. "File Name=x.udl" reads the string from a .udl file; a ".dsn" file
// goes to ODBC as a file DSN.
#pragma once

#include "platform/data/Schema.h"
#include "platform/data/Session.h"

#include <QString>
#include <memory>

namespace kx::data {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens; throws DataError with the provider's message. A failed open
    // leaves the connection closed and every file as it was.
    void open(const QString& connectionString);
    void close();
    bool isOpen() const;
    // Open, but ended by the data source (Session::connectionLost).
    bool connectionLost() const;

    // "Microsoft.Jet.OLEDB.4.0" for the embedded engine, "MSDASQL.1" for ODBC.
    QString provider() const;
    QString connectionString() const;
    Capabilities capabilities() const;
    // Session::dbmsName; "" when closed.
    QString dbmsName() const;

    // Runs a statement that returns no rows; returns the changed row count or
    // -1. Throws DataError when not open or when the statement fails.
    std::int64_t execute(const QString& sql);
    // Runs a statement for its rows; null when it returned none.
    std::unique_ptr<RecordSet> openRecordSet(const QString& sql,
                                             CursorLocation cursor = CursorLocation::Client);
    // All rows of one table, updatable.
    std::unique_ptr<RecordSet> openTable(const QString& table,
                                         CursorLocation cursor = CursorLocation::Client);
    // A schema rowset (see Schema.h); always a client-side record set.
    std::unique_ptr<RecordSet> openSchema(SchemaKind kind, const QList<Value>& restrictions = {});
    // The indexes of table (primary key included), each with its columns, in
    // the order the Indexes rowset lists them.
    QList<TableIndex> indexes(const QString& table);

    // Session::prepareInsert; throws DataError when not open.
    std::unique_ptr<RowInserter> prepareInsert(const QString& table, const QStringList& columns);

    void beginTransaction();
    void commit();
    void rollback();

    // The provider session; null when closed. Commands hold it.
    std::shared_ptr<Session> session() const { return session_; }

private:
    std::shared_ptr<Session> session_;
    QString connectionString_;
};

} // namespace kx::data
