/*
 * Wraps one provider Session behind a connection string. open parses the string and opens a
 * session, and every query, schema, insert and transaction call forwards to that session through
 * require, which throws DataError while closed. Record sets and row counts come back from
 * Session::run, and indexes rebuilds index descriptions from the Indexes schema rowset.
 */
#include "platform/data/Connection.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

namespace kx::data {

Connection::Connection() = default;
Connection::~Connection() = default;

// The old session is dropped before the new one is tried, so a failed parse or open leaves the
// connection closed. connectionString_ is replaced only after success, so a failed open keeps the
// previous text.
void Connection::open(const QString& connectionString) {
    close();
    session_ = openSession(ConnectionString::parse(connectionString));
    connectionString_ = connectionString;
}

void Connection::close() {
    session_.reset();
}

bool Connection::isOpen() const {
    return session_ != nullptr;
}

static Session& require(const std::shared_ptr<Session>& s) {
    if (!s)
        throw DataError(QStringLiteral("Operation is not allowed when the object is closed."));
    return *s;
}

bool Connection::connectionLost() const {
    return session_ && session_->connectionLost();
}

QString Connection::provider() const {
    // Falls back to the embedded engine's name when no session is open.
    return session_ ? session_->providerName() : QStringLiteral("Microsoft.Jet.OLEDB.4.0");
}

QString Connection::connectionString() const {
    return connectionString_;
}

QString Connection::dbmsName() const {
    return session_ ? session_->dbmsName() : QString();
}

Capabilities Connection::capabilities() const {
    return require(session_).capabilities();
}

std::int64_t Connection::execute(const QString& sql) {
    QList<Parameter> none;
    std::int64_t affected = -1;
    require(session_).run(CommandType::Text, sql, none, false, CursorLocation::Client, &affected);
    return affected;
}

std::unique_ptr<RecordSet> Connection::openRecordSet(const QString& sql, CursorLocation cursor) {
    QList<Parameter> none;
    return require(session_).run(CommandType::Text, sql, none, true, cursor, nullptr);
}

std::unique_ptr<RecordSet> Connection::openTable(const QString& table, CursorLocation cursor) {
    QList<Parameter> none;
    return require(session_).run(CommandType::Table, table, none, true, cursor, nullptr);
}

std::unique_ptr<RecordSet> Connection::openSchema(SchemaKind kind,
                                                  const QList<Value>& restrictions) {
    return require(session_).schema(kind, restrictions);
}

QList<TableIndex> Connection::indexes(const QString& table) {
    QList<TableIndex> out;
    // The table name is the fifth restriction; the first four are left empty.
    auto ix = openSchema(SchemaKind::Indexes, {Value(), Value(), Value(), Value(), table});
    for (ix->moveFirst(); !ix->eof(); ix->moveNext()) {
        const QString name = ix->value(QStringLiteral("INDEX_NAME")).toString();
        // Rows are grouped by consecutive INDEX_NAME: a new entry starts when the name changes,
        // and its flags come from that first row. For rows A/c1, A/c2, B/c3 this gives A with
        // columns c1 and c2, and B with c3.
        if (out.isEmpty() || out.last().name != name) {
            TableIndex i;
            i.name = name;
            i.primary = ix->value(QStringLiteral("PRIMARY_KEY")).toBool();
            i.unique = ix->value(QStringLiteral("UNIQUE")).toBool();
            out << i;
        }
        out.last().columns << ix->value(QStringLiteral("COLUMN_NAME")).toString();
    }
    return out;
}

std::unique_ptr<RowInserter> Connection::prepareInsert(const QString& table,
                                                       const QStringList& columns) {
    return require(session_).prepareInsert(table, columns);
}

void Connection::beginTransaction() {
    require(session_).beginTransaction();
}
void Connection::commit() {
    require(session_).commit();
}
void Connection::rollback() {
    require(session_).rollback();
}

} // namespace kx::data
