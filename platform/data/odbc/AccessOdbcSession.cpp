/*
 * Opens an Access file through an ODBC driver as a read-only session. Statements run directly,
 * with no parameters or procedures. Each result is read in full into a ClientRecordSet, with
 * values fetched piece by piece as UTF-8 text or bytes and converted to each column's type. Table
 * and column schema requests are answered by listing tables and describing a SELECT * of each one,
 * while the other schema kinds return empty rowsets with their column layout.
 * openAccessOdbcSession builds the connection text and checks that the driver could read the
 * file's catalogue before returning the session.
 */
#include "platform/data/odbc/AccessOdbcSession.h"

#include "platform/data/ClientRecordSet.h"
#include "platform/data/DataError.h"
#include "platform/data/odbc/OdbcSupport.h"

namespace kx::data {

using namespace odbc;

namespace {

// Column col (1-based) of the current row, whole: text in the driver's
// UTF-8, or bytes for binary columns. Null as a null QByteArray.
QByteArray readRaw(Stmt& st, SQLUSMALLINT col, bool binary) {
    // The array starts empty but non-null, so an empty value stays distinct from NULL, which
    // returns a null QByteArray.
    QByteArray out(0, '\0');
    // A value longer than the buffer arrives over several SQLGetData calls, each continuing where
    // the last one stopped.
    char buf[4096];
    while (true) {
        SQLLEN ind = 0;
        SQLRETURN rc =
            SQLGetData(st.h, col, binary ? SQL_C_BINARY : SQL_C_CHAR, buf, sizeof buf, &ind);
        // SQL_NO_DATA ends a value once all of its pieces have been read.
        if (rc == SQL_NO_DATA)
            break;
        st.ok(rc, "Reading a value");
        if (ind == SQL_NULL_DATA)
            return {};
        // For text the driver keeps one byte for the terminating zero, so a full piece holds 4095
        // bytes; binary pieces use all 4096.
        const qsizetype room = binary ? qsizetype(sizeof buf) : qsizetype(sizeof buf) - 1;
        // ind holds the bytes still left, or says the total is unknown; either way, a value larger
        // than the room means the buffer is full. For example, a 5000-byte text gives ind 5000 on
        // the first call, so 4095 bytes are appended; the second call gives ind 905, appends 905
        // bytes and returns SQL_SUCCESS.
        const qsizetype got = ind == SQL_NO_TOTAL || ind > room ? room : qsizetype(ind);
        out.append(buf, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return out;
}

// The text the driver gives for a value, as a Value of column c's type.
Value toValue(const QByteArray& raw, const Column& c) {
    if (raw.isNull())
        return {};
    if (isBinaryType(c.type))
        return raw;
    QString text = QString::fromUtf8(raw);
    try {
        return coerceValue(text, c.type);
    } catch (const DataError&) {
        // A value the types above do not take shows as the driver wrote it.
        return text;
    }
}

// The columns of a schema rowset this session makes up.
QList<Column> textColumns(std::initializer_list<const char*> names) {
    QList<Column> cols;
    for (const char* n : names)
        cols << readOnlyColumn(QString::fromLatin1(n), DataType::VarWChar, 128);
    return cols;
}

// Holds one connection link and answers every call through the driver. It never writes, and its
// capabilities report it as read-only.
class AccessOdbcSession : public Session {
public:
    // wideText tells describeResult to halve the text sizes the driver reports.
    AccessOdbcSession(const QString& connectText, bool wideText)
        : link_(connectText), wideText_(wideText) {}

    // The file was opened with the Jet provider, and the driver's SQL is a
    // part of Jet's: names in brackets, one statement at a time.
    QString providerName() const override { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }

    Capabilities capabilities() const override {
        Capabilities c;
        c.transactions = false;
        c.views = false;
        c.dropColumn = false;
        c.readOnly = true;
        return c;
    }

    // rowsAffected is always set to -1, since no count is read. A Table command becomes SELECT *
    // over the bracketed name, and its columns get that table as their base. When the result has
    // no columns, or rows are not wanted, nullptr is returned after the statement has run. The
    // cursor location is not used.
    std::unique_ptr<RecordSet> run(CommandType type, const QString& text, QList<Parameter>& params,
                                   bool wantRows, CursorLocation,
                                   std::int64_t* rowsAffected) override {
        if (rowsAffected)
            *rowsAffected = -1;
        if (type == CommandType::StoredProcedure)
            throw DataError(QStringLiteral("An Access file read through ODBC has no procedures."));
        if (!params.isEmpty())
            throw DataError(
                QStringLiteral("The ODBC driver for Access files takes no parameters."));
        const QString sql = type == CommandType::Table ? selectAll(text) : text;
        Stmt st(link_.dbc());
        std::u16string s = wide(sql);
        st.ok(SQLExecDirectW(st.h, w(s), SQLINTEGER(s.size())), "Running the statement");
        QList<Column> cols = describeResult(st);
        if (cols.isEmpty() || !wantRows)
            return nullptr;
        if (type == CommandType::Table)
            for (Column& c : cols) {
                c.baseTable = text;
                c.baseColumn = c.name;
            }
        auto rs = std::make_unique<ClientRecordSet>(cols);
        QVector<Value> row(cols.size());
        // The whole result is read into memory before returning, and one row buffer is reused for
        // each appendRow.
        while (true) {
            SQLRETURN rc = SQLFetch(st.h);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading a row");
            for (int i = 0; i < cols.size(); ++i)
                row[i] =
                    toValue(readRaw(st, SQLUSMALLINT(i + 1), isBinaryType(cols[i].type)), cols[i]);
            rs->appendRow(row);
        }
        return rs;
    }

    QList<Parameter> procedureParameters(const QString&) override { return {}; }

    std::unique_ptr<RecordSet> schema(SchemaKind kind, const QList<Value>& r) override {
        // Restrictions 2 and 3 filter by table name, then by table type or column name. A null or
        // missing restriction does not filter.
        auto restriction = [&](int i) {
            return i < r.size() && !r[i].isNull() ? r[i].toString() : QString();
        };
        switch (kind) {
        case SchemaKind::Tables:
            return tables(restriction(2), restriction(3));
        case SchemaKind::Columns:
            return columns(restriction(2), restriction(3));
        // Indexes, primary keys and procedures come back as empty rowsets that carry only their
        // columns.
        case SchemaKind::Indexes:
            return std::make_unique<ClientRecordSet>(
                textColumns({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME",
                             "PRIMARY_KEY", "UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME"}));
        case SchemaKind::PrimaryKeys:
            return std::make_unique<ClientRecordSet>(
                textColumns({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME",
                             "ORDINAL", "PK_NAME"}));
        case SchemaKind::Procedures:
            return std::make_unique<ClientRecordSet>(textColumns(
                {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"}));
        case SchemaKind::ProcedureParameters:
            return std::make_unique<ClientRecordSet>(
                textColumns({"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME",
                             "PARAMETER_NAME", "ORDINAL_POSITION", "PARAMETER_TYPE", "DATA_TYPE",
                             "CHARACTER_MAXIMUM_LENGTH", "TYPE_NAME"}));
        }
        // Any other kind yields nullptr.
        return nullptr;
    }

    // Every transaction call throws, matching transactions = false in capabilities().
    void beginTransaction() override { refuseTransactions(); }
    void commit() override { refuseTransactions(); }
    void rollback() override { refuseTransactions(); }

private:
    Link link_;
    bool wideText_;

    // The result's columns, text sizes in characters.
    QList<Column> describeResult(Stmt& st) const {
        // With wideText_ set, text sizes are halved; for example, a reported 510 becomes 255.
        QList<Column> cols = describe(st);
        if (wideText_)
            for (Column& c : cols)
                if (isTextType(c.type))
                    c.definedSize /= 2;
        return cols;
    }

    static void refuseTransactions() {
        throw DataError(QStringLiteral("An Access file read through ODBC keeps no transactions."));
    }

    static QString selectAll(const QString& table) {
        // Each ']' in the name is doubled, so it cannot end the bracketed name early; for example,
        // a]b gives SELECT * FROM [a]]b].
        QString t = table;
        t.replace(u']', QStringLiteral("]]"));
        return QStringLiteral("SELECT * FROM [%1]").arg(t);
    }

public:
    // Whether the driver read the file's catalogue: every genuine file has
    // system tables, a damaged or encrypted one shows none.
    bool catalogueRead() {
        // Only the first row of the table listing is fetched. An empty listing returns false, and
        // a driver error throws through ok().
        Stmt st(link_.dbc());
        st.ok(SQLTablesW(st.h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), "Listing tables");
        SQLRETURN rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA)
            return false;
        st.ok(rc, "Listing tables");
        return true;
    }

private:
    // The user tables' names (the driver lists system tables as such).
    QStringList tableNames() {
        // Reads columns 3 and 4 of the SQLTables result, the table name and its type. Only rows
        // whose type is exactly TABLE and that have a name are kept, which leaves out system
        // tables and views.
        Stmt st(link_.dbc());
        st.ok(SQLTablesW(st.h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), "Listing tables");
        QStringList names;
        while (true) {
            SQLRETURN rc = SQLFetch(st.h);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Listing tables");
            const QString name = QString::fromUtf8(readRaw(st, 3, false));
            const QString type = QString::fromUtf8(readRaw(st, 4, false));
            if (type.compare(u"TABLE", Qt::CaseInsensitive) == 0 && !name.isEmpty())
                names << name;
        }
        return names;
    }

    std::unique_ptr<RecordSet> tables(const QString& name, const QString& type) {
        auto rs = std::make_unique<ClientRecordSet>(textColumns(
            {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"}));
        // A type restriction other than TABLE gives an empty rowset, since only user tables are
        // listed. Names match case-insensitively.
        if (!type.isEmpty() && type.compare(u"TABLE", Qt::CaseInsensitive) != 0)
            return rs;
        for (const QString& t : tableNames())
            if (name.isEmpty() || name.compare(t, Qt::CaseInsensitive) == 0)
                rs->appendRow({Value(), Value(), t, QStringLiteral("TABLE"), Value()});
        return rs;
    }

    // Columns from each table's described result: the driver's own column
    // catalogue fails on some files.
    std::unique_ptr<RecordSet> columns(const QString& table, const QString& column) {
        // Every matching table is described by running SELECT * on it, one statement per table.
        QList<Column> cols =
            textColumns({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"});
        cols << readOnlyColumn(QStringLiteral("ORDINAL_POSITION"), DataType::Integer)
             << readOnlyColumn(QStringLiteral("COLUMN_HASDEFAULT"), DataType::Boolean)
             << readOnlyColumn(QStringLiteral("COLUMN_DEFAULT"), DataType::LongVarWChar)
             << readOnlyColumn(QStringLiteral("IS_NULLABLE"), DataType::Boolean)
             << readOnlyColumn(QStringLiteral("DATA_TYPE"), DataType::Integer)
             << readOnlyColumn(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), DataType::Integer)
             << readOnlyColumn(QStringLiteral("NUMERIC_PRECISION"), DataType::Integer)
             << readOnlyColumn(QStringLiteral("NUMERIC_SCALE"), DataType::Integer)
             << readOnlyColumn(QStringLiteral("COLUMN_FLAGS"), DataType::Integer)
             << readOnlyColumn(QStringLiteral("TYPE_NAME"), DataType::VarWChar, 128);
        auto rs = std::make_unique<ClientRecordSet>(cols);
        for (const QString& t : tableNames()) {
            if (!table.isEmpty() && table.compare(t, Qt::CaseInsensitive) != 0)
                continue;
            Stmt st(link_.dbc());
            std::u16string s = wide(selectAll(t));
            st.ok(SQLExecDirectW(st.h, w(s), SQLINTEGER(s.size())), "Describing a table");
            const QList<Column> described = describeResult(st);
            for (int i = 0; i < described.size(); ++i) {
                const Column& c = described[i];
                if (!column.isEmpty() && column.compare(c.name, Qt::CaseInsensitive) != 0)
                    continue;
                // Ordinal positions are 1-based. No defaults are known, so COLUMN_HASDEFAULT is
                // false and COLUMN_DEFAULT is null. DATA_TYPE is the numeric DataType value, and
                // COLUMN_FLAGS is 0x80 for long columns and 0 otherwise.
                rs->appendRow({Value(), Value(), t, c.name, i + 1, false, Value(), c.nullable,
                               int(c.type), c.definedSize, c.precision, c.scale,
                               c.isLong ? 0x80 : 0, QString()});
            }
        }
        return rs;
    }
};

} // namespace

std::shared_ptr<Session> openAccessOdbcSession(const QString& driver, const QString& path,
                                               bool wideText) {
    // The driver takes DBQ as written, braces included, so a ";" in the
    // path cannot be passed.
    if (path.contains(u';'))
        throw DataError(QStringLiteral("The ODBC driver for Access files cannot open a file whose "
                                       "path holds ';': '%1'.")
                            .arg(path));
    // The driver name goes in braces. catalogueRead is the first query on the link, and an empty
    // table listing is taken to mean the file could not be read.
    auto session = std::make_shared<AccessOdbcSession>(
        QStringLiteral("Driver={%1};DBQ=%2;").arg(driver, path), wideText);
    if (!session->catalogueRead())
        throw DataError(QStringLiteral("The driver found no tables, not even the system tables."));
    return session;
}

} // namespace kx::data
