/*
 * Opens an ODBC connection from a connection string and runs commands, catalogue queries and
 * transactions on it, handing back record sets. OdbcSession drops the provider-level keys, builds
 * the driver's connection text, and keeps two things: one connection of its own and a LinkPool
 * from which server cursors take theirs. run either declares a server cursor (OdbcServerRecordSet,
 * whose writer is an OdbcQueryStore) or returns a client cursor. That client cursor's
 * OdbcQueryStore reads rows from the statement just executed, or runs the query again.
 * OdbcQueryStore writes edits back to one base table with INSERT, UPDATE and DELETE built from key
 * or original values, each in a transaction of its own unless one is already running.
 */
#include "platform/data/odbc/OdbcSession.h"

#include "platform/data/ClientRecordSet.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/Currency.h"
#include "platform/data/DataError.h"
#include "platform/data/odbc/OdbcRowInserter.h"
#include "platform/data/odbc/OdbcRowReader.h"
#include "platform/data/odbc/OdbcServerRecordSet.h"
#include "platform/data/odbc/OdbcSupport.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <utility>
#include <vector>

namespace kx::data {

namespace {

using namespace odbc;

// Declared ahead so that OdbcQueryStore, defined first, can hold a shared pointer to the session
// and call it from its methods below.
class OdbcSession;

// The rows of one ODBC result. A result of one table is written back by its
// primary key or, without one, by all original values.
class OdbcQueryStore : public RowStore {
public:
    // pending, when given, is the statement whose result the first fetch
    // reads; it must live until then.
    OdbcQueryStore(std::shared_ptr<OdbcSession> session, QString sql, QList<Parameter> inputs,
                   QList<Column> columns, Stmt* pending);
    // These are the columns as adjusted by the constructor: key columns marked, and auto-increment
    // columns made read-only.
    QList<Column> columns() override { return columns_; }
    void fetch(const std::function<void(const Value*)>& sink) override;
    void fetchInto(RowSink& sink) override;
    // A table name is kept only when every result column maps to a base column of one and the same
    // table, so joins and computed columns give a read-only store.
    bool canModify() const override { return !table_.isEmpty(); }
    // Taken by reference: after the write, the row may be replaced with the values as stored, such
    // as generated keys and defaults.
    void insertRow(QVector<Value>& row) override;
    void updateRow(const QVector<Value>& original, QVector<Value>& row) override;
    void deleteRow(const QVector<Value>& original) override;
    bool refreshRow(QVector<Value>& row) override;

private:
    // Builds the WHERE text and its parameters that find row: by key columns, or by every non-long
    // column when there is no usable key.
    std::pair<QString, QList<Parameter>> locate(const QVector<Value>& row) const;
    // Runs a data-changing statement. With exactlyOne, any affected count other than 1 is an error
    // and the change is undone.
    void change(const QString& sql, QList<Parameter> params, bool exactlyOne);
    // Selects the base columns WHERE where. Only when exactly one row matches does it overwrite
    // row and return true.
    bool reread(const QString& where, QList<Parameter> params, QVector<Value>& row);
    // The parameter takes the column's described type, so a value is bound as its column expects.
    Parameter param(int col, const Value& v) const {
        Parameter p;
        p.type = columns_[col].type;
        p.value = v;
        return p;
    }

    // Held shared, so the session outlives every store and record set made from it.
    std::shared_ptr<OdbcSession> session_;
    QString sql_;
    QList<Parameter> inputs_;
    QList<Column> columns_;
    // Not owned. It is set only for the first fetch of a client result and cleared by fetchInto.
    Stmt* pending_ = nullptr;
    // Empty when the result cannot be written back; canModify and refreshRow test it.
    QString table_;
    // Indexes into columns_ of the primary key, in the order the catalogue lists them. Empty when
    // the table has no key, or when a key column is missing from the result.
    QList<int> keys_;
};

// Derives from enable_shared_from_this because run hands shared_from_this() to every
// OdbcQueryStore; so the session must itself be owned by a shared_ptr, as openOdbcSession does.
class OdbcSession : public Session, public std::enable_shared_from_this<OdbcSession> {
public:
    // Copies every key except the three below into the driver's connection text.
    explicit OdbcSession(const ConnectionString& cs) {
        ConnectionString odbc;
        for (const auto& [k, v] : cs.items()) {
            // These keys are consumed at this layer and are not passed to the driver; comparison
            // ignores case.
            if (k.compare(u"Provider", Qt::CaseInsensitive) == 0 ||
                k.compare(u"CursorLocation", Qt::CaseInsensitive) == 0 ||
                k.compare(u"Persist Security Info", Qt::CaseInsensitive) == 0)
                continue;
            odbc.set(k, v);
        }
        // psqlODBC describes boolean columns as text unless told otherwise.
        if (odbc.value(QStringLiteral("Driver")).contains(u"PostgreSQL", Qt::CaseInsensitive) &&
            !odbc.contains(QStringLiteral("BoolsAsChar")))
            odbc.set(QStringLiteral("BoolsAsChar"), QStringLiteral("0"));
        // A value with ';', '{', '}' or surrounding spaces is put in braces with each '}' doubled:
        // for example, a;b} becomes {a;b}}}. Other values are written as they are.
        QString text;
        for (const auto& [k, v] : odbc.items()) {
            bool brace =
                v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed();
            QString value = v;
            if (brace)
                value = u'{' + value.replace(u'}', QStringLiteral("}}")) + u'}';
            text += k + u'=' + value + u';';
        }
        // The pool and the session's own connection are opened from the same text, so server
        // cursors see the same database and settings.
        links_ = std::make_shared<LinkPool>(text);
        link_ = std::make_unique<Link>(text);
        dbc_ = link_->dbc();
        // The DBMS name is read once; several capability tests below look for a substring in it.
        dbms_ = info(SQL_DBMS_NAME);
        procedures_ = info(SQL_PROCEDURES) == u"Y";
        // Called last because it needs the live connection and the driver name.
        batchedReads_ = allowBatchedReads();
    }

    QString providerName() const override { return QStringLiteral("MSDASQL.1"); }
    QString dbmsName() const override { return dbms_; }

    // Stored procedures and output parameters follow the driver's SQL_PROCEDURES answer. Server
    // cursors, multiple statements and transactional DDL depend on the DBMS name.
    Capabilities capabilities() const override {
        Capabilities c;
        c.storedProcedures = procedures_;
        c.outputParameters = procedures_;
        c.serverCursors = serverCursors();
        c.transactions = true;
        c.views = true;
        c.dropColumn = true;
        c.jetSql = false;
        c.multipleStatements = dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive);
        c.transactionalDdl = dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive);
        return c;
    }

    // The only public entry for commands; any DataError from the guarded path is passed to
    // rethrowNotingLoss together with this session's connection.
    std::unique_ptr<RecordSet> run(CommandType type, const QString& text, QList<Parameter>& params,
                                   bool wantRows, CursorLocation cursor,
                                   std::int64_t* rowsAffected) override {
        try {
            return runGuardingLocks(type, text, params, wantRows, cursor, rowsAffected);
        } catch (const DataError& e) {
            rethrowNotingLoss(e, dbc_);
        }
    }

    std::unique_ptr<RecordSet> runGuardingLocks(CommandType type, const QString& text,
                                                QList<Parameter>& params, bool wantRows,
                                                CursorLocation cursor, std::int64_t* rowsAffected) {
        // A server cursor's transaction holds a share lock on what it reads:
        // a statement of this connection that needs the table to itself would
        // wait for it for ever, so the wait is bounded while cursors are open.
        if (links_->inUse() > 0 && type == CommandType::Text && locksExclusively(text)) {
            // The timeout is changed only when it reads "0". A timeout already set by the caller
            // is left alone, and the statement then runs as in the unguarded path below.
            const QString before = setting(QStringLiteral("lock_timeout"));
            if (before == u"0") {
                // For example, a DROP TABLE while an open server cursor reads that table now fails
                // after 5 seconds instead of blocking the connection.
                runText(QStringLiteral("SET lock_timeout = '5s'"));
                try {
                    auto result = runStatement(type, text, params, wantRows, cursor, rowsAffected);
                    // Setting 0 again restores the value read above, since only "0" reaches this
                    // branch.
                    runText(QStringLiteral("SET lock_timeout = 0"));
                    return result;
                } catch (const DataError& e) {
                    try {
                        runText(QStringLiteral("SET lock_timeout = 0"));
                    } catch (const DataError&) {
                        // in a failed transaction, whose rollback undoes the SET
                    }
                    // Only the SQLSTATE tested here gets the hint about server-side record sets;
                    // any other error is rethrown unchanged.
                    if (e.sqlState() != u"55P03")
                        throw;
                    throw DataError(e.message() +
                                        QStringLiteral("\nA server-side record set of this "
                                                       "connection may be reading the table; "
                                                       "close it first."),
                                    e.sqlState(), e.nativeCode());
                }
            }
        }
        // Runs here when no cursor is open, the text does not start with a locking word, the
        // command is not plain text, or a timeout is already set.
        return runStatement(type, text, params, wantRows, cursor, rowsAffected);
    }

    // Turns the command into SQL and executes it. It returns the first row result as a record set,
    // or null when rows are not wanted or none came.
    std::unique_ptr<RecordSet> runStatement(CommandType type, const QString& text,
                                            QList<Parameter>& params, bool wantRows,
                                            CursorLocation cursor, std::int64_t* rowsAffected) {
        // rowsAffected stays -1 unless a result without columns reports a count.
        if (rowsAffected)
            *rowsAffected = -1;
        QString sql = text;
        // A table command becomes SELECT * over the quoted name; a procedure becomes the driver's
        // call text, with one marker per parameter.
        if (type == CommandType::Table)
            sql = QStringLiteral("SELECT * FROM ") + quoteName(text);
        else if (type == CommandType::StoredProcedure)
            sql = callText(text, params);
        // A server cursor needs all of these: rows wanted, no procedure, a PostgreSQL data store,
        // only input parameters (a cursor returns no outputs), and SQL that can be declared.
        if (cursor == CursorLocation::Server && wantRows && type != CommandType::StoredProcedure &&
            serverCursors() && inputsOnly(params) && OdbcServerRecordSet::declarable(sql)) {
            // The shared pointer is copied here because the writer factory captures by reference
            // and runs inside the record set's constructor, on this thread.
            auto self = shared_from_this();
            try {
                return std::make_unique<OdbcServerRecordSet>(links_, sql, params, [&] {
                    return std::make_unique<OdbcQueryStore>(self, sql, params,
                                                            describeQuery(sql, params), nullptr);
                });
            } catch (const DataError& e) {
                // A query the server cannot scroll (a locking read, for one)
                // still opens, with every row read here.
                if (e.sqlState() != u"0A000")
                    throw;
            }
        }
        // Every remaining path runs on the session's own connection.
        Stmt st(dbc_);
        std::vector<Bound> bound;
        // Batched reading is asked for only when all rows go into a client cursor from text or a
        // table, not from a procedure.
        executeForRows(st, sql, params, bound,
                       wantRows && cursor == CursorLocation::Client &&
                           type != CommandType::StoredProcedure);
        SQLRETURN rc;
        std::unique_ptr<RecordSet> result;
        // Rows first, then the remaining results; output parameters are set
        // only once every result is consumed.
        while (true) {
            // A result with columns carries rows. One without columns may carry an affected-row
            // count.
            SQLSMALLINT ncols = 0;
            SQLNumResultCols(st.h, &ncols);
            if (ncols > 0) {
                // Only the first row result becomes the record set; later row results are passed
                // over.
                if (wantRows && !result) {
                    QList<Column> cols = describe(st);
                    // Only input and input-output values are kept, so that the store can run the
                    // query again with its input markers bound.
                    QList<Parameter> inputs;
                    for (const auto& p : params)
                        if (p.direction == ParameterDirection::Input ||
                            p.direction == ParameterDirection::InputOutput)
                            inputs << p;
                    // A procedure's rows are read completely here, before the loop moves on to the
                    // remaining results and outputs.
                    if (type == CommandType::StoredProcedure) {
                        RowReader reader(st, dbc_, cols);
                        result = std::make_unique<ClientRecordSet>(cols, reader.readAll());
                    } else {
                        // For text and table commands, the store is given the open statement so
                        // that its first fetch reads this result.
                        result = std::make_unique<ClientRecordSet>(std::make_unique<OdbcQueryStore>(
                            shared_from_this(), sql, inputs, cols, &st));
                    }
                }
            } else if (rowsAffected) {
                // When several results carry counts, each overwrites the previous one, so the last
                // count is the one returned.
                SQLLEN n = -1;
                SQLRowCount(st.h, &n);
                *rowsAffected = n;
            }
            // SQL_NO_DATA means every result has been consumed; any other failure throws through
            // st.ok.
            rc = SQLMoreResults(st.h);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading the next result");
        }
        // Output parameters are read only after the loop, once every result has been consumed.
        readOutputs(params, bound);
        return result;
    }

    // Builds parameters from this session's own ProcedureParameters catalogue. Row indexes 3, 5, 6
    // and 7 are PARAMETER_NAME, PARAMETER_TYPE, DATA_TYPE and CHARACTER_MAXIMUM_LENGTH.
    QList<Parameter> procedureParameters(const QString& procedure) override {
        QList<Parameter> out;
        auto rows = catalog(SchemaKind::ProcedureParameters, {Value(), Value(), procedure});
        for (const auto& r : rows) {
            Parameter p;
            p.name = r[3].toString();
            // The codes 1 to 4 are the ones catalog writes into PARAMETER_TYPE; any code other
            // than 1, 2 or 3 means a return value.
            int io = r[5].toInt();
            p.direction = io == 1   ? ParameterDirection::Input
                          : io == 2 ? ParameterDirection::InputOutput
                          : io == 3 ? ParameterDirection::Output
                                    : ParameterDirection::ReturnValue;
            p.type = DataType(r[6].toInt());
            p.size = r[7].toInt();
            out.append(p);
        }
        return out;
    }

    QString quoted(const QString& name) { return quoteName(name); }
    // Runs sql (a query with cols) again and reads its first result into sink.
    void reread(const QString& sql, QList<Parameter> params, const QList<Column>& cols,
                RowSink& sink) {
        // Runs with batched reading allowed, since all rows go straight into sink.
        Stmt st(dbc_);
        std::vector<Bound> bound;
        executeForRows(st, sql, params, bound, true);
        RowReader(st, dbc_, cols).readAll(sink);
    }
    SQLHDBC connection() const { return dbc_; }
    // Whether an INSERT may end with RETURNING, to read back the row as
    // stored (generated keys, defaults) where nothing else finds it; without
    // it a new row's generated key stays unknown, and the row cannot be
    // changed again. MariaDB has it since 10.5 (MySQL has not).
    bool insertReturning() const {
        // Tested by DBMS name only.
        return dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive) ||
               dbms_.contains(u"MariaDB", Qt::CaseInsensitive);
    }
    // MariaDB's driver writes output texts in UTF-8 whatever C type they are
    // bound with, so they are bound as such.
    bool utf8Outputs() const { return dbms_.contains(u"MariaDB", Qt::CaseInsensitive); }

    // Rows come from catalog and columns from schemaColumns; both list the same fields in the same
    // order for each kind.
    std::unique_ptr<RecordSet> schema(SchemaKind kind, const QList<Value>& r) override {
        try {
            return std::make_unique<ClientRecordSet>(schemaColumns(kind), catalog(kind, r));
        } catch (const DataError& e) {
            rethrowNotingLoss(e, dbc_);
        }
    }

    bool connectionLost() const override { return connectionDead(dbc_); }

    std::unique_ptr<RowInserter> prepareInsert(const QString& table,
                                               const QStringList& columns) override {
        // Table and column names are quoted with the driver's identifier quote before the inserter
        // is opened on the session's connection.
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteName(c);
        return openOdbcRowInserter(dbc_, quoteName(table), quoted);
    }

    // Turning autocommit off starts the transaction. A second begin throws, and
    // OdbcQueryStore::change relies on that throw to detect an outer transaction.
    void beginTransaction() override {
        if (inTransaction_)
            throw DataError(QStringLiteral("A transaction is already running."));
        check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc_, "Starting a transaction");
        inTransaction_ = true;
    }
    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }

private:
    // Owns the session's connection; dbc_ is valid only while link_ lives.
    std::unique_ptr<Link> link_;      // the session's own connection
    SQLHDBC dbc_ = SQL_NULL_HDBC;     // link_'s
    // The number of its connections in use decides whether runGuardingLocks bounds lock waits.
    std::shared_ptr<LinkPool> links_; // for server cursors
    QString dbms_;
    bool procedures_ = false;
    bool inTransaction_ = false;
    // True only when psqlODBC accepted the batch size in allowBatchedReads.
    bool batchedReads_ = false;

    // psqlODBC's own connection options: with declare/fetch on, a query's
    // rows come from a cursor in batches of the fetch size instead of all
    // at once into the driver's memory.
    static constexpr SQLINTEGER kPgUseDeclareFetch = 65539;
    static constexpr SQLINTEGER kPgFetch = 65541;
    // The number of rows per batch while declare/fetch is on.
    static constexpr SQLINTEGER kBatchRows = 4096;

    // Whether psqlODBC serves this connection and takes its batch size;
    // other drivers give these attribute numbers no such meaning.
    bool allowBatchedReads() {
        // Other drivers return false at once, so the attribute numbers are never sent to them.
        if (!info(SQL_DRIVER_NAME).startsWith(u"psqlodbc", Qt::CaseInsensitive))
            return false;
        SQLINTEGER on = 1;
        // on starts at 1, so a driver that fails to report the attribute also leads to false.
        if (!SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_, kPgUseDeclareFetch, &on, 0, nullptr)) || on)
            return false; // already on through the connection text: nothing to switch
        // Only the fetch size is set here; declare/fetch itself is switched on per statement in
        // executeForRows.
        return SQL_SUCCEEDED(SQLSetConnectAttrW(
            dbc_, kPgFetch, reinterpret_cast<SQLPOINTER>(SQLLEN(kBatchRows)), 0));
    }
    // Whether the driver may run sql through a cursor of its own: one plain
    // SELECT. A cursor takes no SELECT ... INTO and no data-changing WITH;
    // any INTO, even inside a text, keeps the whole result.
    static bool cursorQuery(const QString& sql) {
        // Cursor-declarable SQL is required first. The text must then start with SELECT, after any
        // spaces or opening brackets, and contain no INTO word anywhere. For example, "(SELECT 1)"
        // passes, while "SELECT 'INTO' FROM t" and any WITH query do not.
        if (!OdbcServerRecordSet::declarable(sql))
            return false;
        static const QRegularExpression select(QStringLiteral("^[\\s(]*SELECT\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression into(QStringLiteral("\\bINTO\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        return select.match(sql).hasMatch() && !into.match(sql).hasMatch();
    }
    // Runs sql on st like execute(); a query whose rows all go into a
    // client cursor (batched) reads them in batches where the driver can,
    // so that they are not held twice.
    void executeForRows(Stmt& st, const QString& sql, QList<Parameter>& params,
                        std::vector<Bound>& bound, bool batched) {
        // Batched reading is skipped when the caller does not want it, the driver cannot do it, or
        // the SQL is not one plain SELECT.
        if (!batched || !batchedReads_ || !cursorQuery(sql)) {
            execute(st, sql, params, bound, utf8Outputs());
            return;
        }
        // The driver decides when the statement runs; later statements go
        // back to reading whole results.
        SQLSetConnectAttrW(dbc_, kPgUseDeclareFetch, reinterpret_cast<SQLPOINTER>(SQLLEN(1)), 0);
        try {
            execute(st, sql, params, bound, utf8Outputs());
        } catch (...) {
            SQLSetConnectAttrW(dbc_, kPgUseDeclareFetch, nullptr, 0);
            throw;
        }
        SQLSetConnectAttrW(dbc_, kPgUseDeclareFetch, nullptr, 0);
    }

    // PostgreSQL keeps scrollable cursors on the server; other data stores
    // get client cursors.
    bool serverCursors() const { return dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive); }
    // The columns sql's result will have, from a run that reads no rows.
    QList<Column> describeQuery(QString sql, QList<Parameter> params) {
        // Trailing semicolons are stripped because the query is wrapped as a subquery. For
        // example, "SELECT * FROM t;;" becomes "SELECT * FROM t".
        sql = sql.trimmed();
        while (sql.endsWith(u';'))
            sql = sql.chopped(1).trimmed();
        Stmt st(dbc_);
        std::vector<Bound> bound;
        // LIMIT 0 makes the server describe the result columns without sending rows.
        execute(st, QStringLiteral("SELECT * FROM (\n%1\n) AS kx_described LIMIT 0").arg(sql),
                params, bound);
        return describe(st);
    }

    // Whether sql starts with a statement that takes PostgreSQL's exclusive
    // table lock.
    static bool locksExclusively(const QString& sql) {
        static const QStringList words = {QStringLiteral("DROP"),     QStringLiteral("ALTER"),
                                          QStringLiteral("TRUNCATE"), QStringLiteral("LOCK"),
                                          QStringLiteral("VACUUM"),   QStringLiteral("CLUSTER"),
                                          QStringLiteral("REINDEX"),  QStringLiteral("REFRESH")};
        // The first word is the run of letters after trimming. For example, "  drop table t"
        // yields "drop", which matches; "WITH ..." does not.
        const QString s = sql.trimmed();
        qsizetype end = 0;
        while (end < s.size() && s[end].isLetter())
            ++end;
        return words.contains(s.left(end), Qt::CaseInsensitive);
    }
    // Calls runStatement directly, which skips the lock guard, so runGuardingLocks can use it
    // without recursing.
    void runText(const QString& sql) {
        QList<Parameter> none;
        runStatement(CommandType::Text, sql, none, false, CursorLocation::Client, nullptr);
    }
    // Reads a server setting with SHOW through a client cursor; it returns an empty string when no
    // row comes back.
    QString setting(const QString& name) {
        QList<Parameter> none;
        auto rs = runStatement(CommandType::Text, QStringLiteral("SHOW ") + name, none, true,
                               CursorLocation::Client, nullptr);
        return rs && !rs->eof() ? rs->value(0).toString() : QString();
    }
    // Parameters of Unknown direction count as inputs here; any output, input-output or return
    // value parameter rules out a server cursor.
    static bool inputsOnly(const QList<Parameter>& params) {
        for (const auto& p : params)
            if (p.direction != ParameterDirection::Input &&
                p.direction != ParameterDirection::Unknown)
                return false;
        return true;
    }

    // The flag is cleared before SQLEndTran and autocommit is restored before the result is
    // checked. So even a failed commit or rollback leaves the session outside a transaction.
    void endTransaction(SQLSMALLINT how) {
        if (!inTransaction_)
            throw DataError(QStringLiteral("No transaction is running."));
        inTransaction_ = false;
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, how);
        SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        check(rc, SQL_HANDLE_DBC, dbc_, "Ending the transaction");
    }

    // len is in bytes and is divided by the size of a wide character. A failed call gives an empty
    // string.
    QString info(SQLUSMALLINT what) {
        SQLWCHAR buf[256] = {};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, what, buf, sizeof buf, &len)))
            return {};
        return fromWide(buf, len / SQLSMALLINT(sizeof(SQLWCHAR)));
    }

    // Each quote character inside the name is doubled. For example, with ", the name a"b becomes
    // "a""b". A driver that reports a blank quote character gets the name unquoted.
    QString quoteName(const QString& name) {
        QString q = info(SQL_IDENTIFIER_QUOTE_CHAR);
        if (q.trimmed().isEmpty())
            return name;
        QString n = name;
        n.replace(q, q + q);
        return q + n + q;
    }

    // The call text for a procedure: "{call p(?, ...)}", "{? = call p(...)}";
    // a PostgreSQL PROCEDURE needs the native CALL (psqlODBC rewrites the
    // escape into a function call).
    QString callText(const QString& name, const QList<Parameter>& params) {
        // A first parameter that is a return value takes the leading marker. For example,
        // [ReturnValue, Input, Input] gives "{? = call f(?, ?)}", and one Input to a PostgreSQL
        // procedure gives "CALL p(?)".
        bool ret = !params.isEmpty() && params[0].direction == ParameterDirection::ReturnValue;
        QStringList marks;
        for (int i = ret ? 1 : 0; i < params.size(); ++i)
            marks << QStringLiteral("?");
        QString args = marks.join(QStringLiteral(", "));
        if (!ret && dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive) && isProcedure(name))
            return QStringLiteral("CALL %1(%2)").arg(name, args);
        return ret ? QStringLiteral("{? = call %1(%2)}").arg(name, args)
                   : QStringLiteral("{call %1(%2)}").arg(name, args);
    }

    // psqlODBC reports PostgreSQL procedures and functions alike; its own
    // catalogue tells them apart.
    bool isProcedure(const QString& name) {
        // An unquoted name is lowercased because PostgreSQL folds unquoted identifiers. A name
        // containing a double quote is passed as it is.
        QList<Parameter> p{Parameter{QStringLiteral("n"), DataType::VarWChar,
                                     ParameterDirection::Input, 0,
                                     name.contains(u'"') ? name : name.toLower()}};
        auto rs = run(
            CommandType::Text,
            QStringLiteral("SELECT 1 FROM pg_catalog.pg_proc WHERE prokind = 'p' AND proname = ?"),
            p, true, CursorLocation::Client, nullptr);
        return rs && rs->recordCount() > 0;
    }

    // The fixed columns of each schema kind, all read-only. Text columns are 128 characters wide.
    static QList<Column> schemaColumns(SchemaKind kind) {
        auto s = [](const char* n) {
            return readOnlyColumn(QString::fromLatin1(n), DataType::VarWChar, 128);
        };
        auto i = [](const char* n) {
            return readOnlyColumn(QString::fromLatin1(n), DataType::Integer);
        };
        auto b = [](const char* n) {
            return readOnlyColumn(QString::fromLatin1(n), DataType::Boolean);
        };
        switch (kind) {
        case SchemaKind::Tables:
            return {s("TABLE_CATALOG"), s("TABLE_SCHEMA"), s("TABLE_NAME"), s("TABLE_TYPE"),
                    s("DESCRIPTION")};
        case SchemaKind::Columns:
            return {s("TABLE_CATALOG"),
                    s("TABLE_SCHEMA"),
                    s("TABLE_NAME"),
                    s("COLUMN_NAME"),
                    i("ORDINAL_POSITION"),
                    b("COLUMN_HASDEFAULT"),
                    readOnlyColumn(QStringLiteral("COLUMN_DEFAULT"), DataType::LongVarWChar),
                    b("IS_NULLABLE"),
                    i("DATA_TYPE"),
                    i("CHARACTER_MAXIMUM_LENGTH"),
                    i("NUMERIC_PRECISION"),
                    i("NUMERIC_SCALE"),
                    i("COLUMN_FLAGS"),
                    s("TYPE_NAME")};
        case SchemaKind::Indexes:
            return {s("TABLE_CATALOG"), s("TABLE_SCHEMA"), s("TABLE_NAME"),       s("INDEX_NAME"),
                    b("PRIMARY_KEY"),   b("UNIQUE"),       i("ORDINAL_POSITION"), s("COLUMN_NAME")};
        case SchemaKind::PrimaryKeys:
            return {s("TABLE_CATALOG"), s("TABLE_SCHEMA"), s("TABLE_NAME"),
                    s("COLUMN_NAME"),   i("ORDINAL"),      s("PK_NAME")};
        case SchemaKind::Procedures:
            return {s("PROCEDURE_CATALOG"), s("PROCEDURE_SCHEMA"), s("PROCEDURE_NAME"),
                    readOnlyColumn(QStringLiteral("PROCEDURE_TYPE"), DataType::SmallInt)};
        case SchemaKind::ProcedureParameters:
            return {s("PROCEDURE_CATALOG"),
                    s("PROCEDURE_SCHEMA"),
                    s("PROCEDURE_NAME"),
                    s("PARAMETER_NAME"),
                    i("ORDINAL_POSITION"),
                    readOnlyColumn(QStringLiteral("PARAMETER_TYPE"), DataType::SmallInt),
                    i("DATA_TYPE"),
                    i("CHARACTER_MAXIMUM_LENGTH"),
                    s("TYPE_NAME")};
        }
        return {};
    }

    // A missing or null restriction gives an empty string, which catalog treats as no filter.
    static QString restriction(const QList<Value>& r, int i) {
        return i < r.size() && !r[i].isNull() ? r[i].toString() : QString();
    }

    // The catalogue restriction, else the connection's own database where
    // the driver has catalogues: MariaDB's lists every database's tables
    // without one, and a table elsewhere is none of this connection's.
    QString catalogOf(const QList<Value>& r) {
        // A given catalogue wins. Without one, the current catalogue is used only when the driver
        // reports catalogue support.
        const QString given = restriction(r, 0);
        if (!given.isEmpty() || info(SQL_CATALOG_NAME) != u"Y")
            return given;
        SQLWCHAR buf[256] = {};
        SQLINTEGER bytes = 0;
        // The length passed is one character short of the buffer, which keeps a terminating zero
        // inside it. The returned byte count is converted to characters.
        if (!SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, buf,
                                              SQLINTEGER(sizeof buf - sizeof(SQLWCHAR)), &bytes)))
            return {};
        return fromWide(buf, qsizetype(bytes) / qsizetype(sizeof(SQLWCHAR)));
    }

    // Reads a catalogue result by position (drivers differ in the labels).
    static QList<QVector<Value>> readCatalog(Stmt& st, const QList<DataType>& types) {
        // Reads columns 1 to types.size() of each row until SQL_NO_DATA. Later columns of a
        // driver's result are ignored.
        QList<QVector<Value>> rows;
        while (true) {
            SQLRETURN rc = SQLFetch(st.h);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading the catalogue");
            QVector<Value> row;
            for (int i = 0; i < types.size(); ++i)
                row << readValue(st, SQLUSMALLINT(i + 1), types[i]);
            rows << row;
        }
        return rows;
    }

    // Compared without case. Used to hide PostgreSQL's own schemas from column, procedure and
    // parameter lists.
    static bool systemSchema(const Value& schema) {
        QString s = schema.toString().toLower();
        return s == u"pg_catalog" || s == u"information_schema";
    }

    // str turns an empty restriction into a null pointer, so the driver applies no filter for it.
    QList<QVector<Value>> catalog(SchemaKind kind, const QList<Value>& r) {
        const DataType T = DataType::VarWChar, I = DataType::Integer;
        QList<QVector<Value>> out;
        auto str = [](std::u16string& s) { return s.empty() ? nullptr : w(s); };
        auto len = [](std::u16string& s) { return SQLSMALLINT(s.size()); };
        switch (kind) {
        case SchemaKind::Tables: {
            Stmt st(dbc_);
            std::u16string cat = wide(catalogOf(r)), name = wide(restriction(r, 2)),
                           types = wide(restriction(r, 3).isEmpty() ? QStringLiteral("TABLE,VIEW")
                                                                    : restriction(r, 3));
            st.ok(SQLTablesW(st.h, str(cat), len(cat), nullptr, 0, str(name), len(name), str(types),
                             len(types)),
                  "Reading tables");
            for (auto& row : readCatalog(st, {T, T, T, T, T})) {
                QString type = row[3].toString().toUpper();
                if (type != u"TABLE" && type != u"VIEW")
                    continue;
                out.append({row[0], row[1], row[2], type, row[4]});
            }
            break;
        }
        case SchemaKind::Columns: {
            Stmt st(dbc_);
            std::u16string cat = wide(catalogOf(r)), table = wide(restriction(r, 2)),
                           column = wide(restriction(r, 3));
            st.ok(SQLColumnsW(st.h, str(cat), len(cat), nullptr, 0, str(table), len(table),
                              str(column), len(column)),
                  "Reading columns");
            // These are ODBC's SQLColumns positions: 4 DATA_TYPE, 5 TYPE_NAME, 6 COLUMN_SIZE, 8
            // DECIMAL_DIGITS, 10 NULLABLE, 12 COLUMN_DEF and 16 ORDINAL_POSITION.
            for (auto& row :
                 readCatalog(st, {T, T, T, T, I, T, I, I, I, I, I, T, T, I, I, I, I, T})) {
                if (systemSchema(row[1]))
                    continue;
                DataType dt = fromSqlType(SQLSMALLINT(row[4].toInt()));
                // MariaDB gives the word NULL for a column without a default.
                bool hasDefault = !row[12].isNull() &&
                                  row[12].toString().compare(u"NULL", Qt::CaseInsensitive) != 0;
                bool nullable = row[10].toInt() != SQL_NO_NULLS;
                // A size is reported only for text that is not long text; precision and scale only
                // for numeric columns.
                Value size =
                    isTextType(dt) && dt != DataType::LongVarChar && dt != DataType::LongVarWChar
                        ? row[6]
                        : Value();
                out.append({row[0], row[1], row[2], row[3], row[16], hasDefault, row[12], nullable,
                            int(dt), size, dt == DataType::Numeric ? row[6] : Value(),
                            dt == DataType::Numeric ? row[8] : Value(), nullable ? 0x20 | 0x40 : 0,
                            row[5]});
            }
            break;
        }
        case SchemaKind::PrimaryKeys:
        case SchemaKind::Indexes: {
            QStringList tables;
            // The table restriction is at index 2 for keys and at index 4 for indexes. Without
            // one, every table of type TABLE is listed through this same function.
            QString table = restriction(r, kind == SchemaKind::PrimaryKeys ? 2 : 4);
            if (!table.isEmpty())
                tables << table;
            else
                for (const auto& t : catalog(SchemaKind::Tables,
                                             {Value(), Value(), Value(), QStringLiteral("TABLE")}))
                    tables << t[2].toString();
            for (const QString& t : tables) {
                std::u16string tw = wide(t);
                Stmt pk(dbc_);
                pk.ok(SQLPrimaryKeysW(pk.h, nullptr, 0, nullptr, 0, w(tw), len(tw)),
                      "Reading primary keys");
                auto keys = readCatalog(pk, {T, T, T, T, I, T});
                QString pkName = keys.isEmpty() ? QString() : keys[0][5].toString();
                if (kind == SchemaKind::PrimaryKeys) {
                    for (auto& k : keys)
                        out.append({k[0], k[1], k[2], k[3], k[4], k[5]});
                    continue;
                }
                Stmt ix(dbc_);
                ix.ok(SQLStatisticsW(ix.h, nullptr, 0, nullptr, 0, w(tw), len(tw), SQL_INDEX_ALL,
                                     SQL_QUICK),
                      "Reading indexes");
                QList<QVector<Value>> found;
                QMap<QString, QStringList> columnsOf;
                // These are SQLStatistics positions: 3 NON_UNIQUE, 5 INDEX_NAME, 6 TYPE, 7
                // ORDINAL_POSITION and 8 COLUMN_NAME. Statistics rows and rows without an index
                // name are skipped, and index restriction r[2] filters by name.
                for (auto& row : readCatalog(ix, {T, T, T, I, T, T, I, I, T})) {
                    if (row[6].toInt() == SQL_TABLE_STAT || row[5].isNull())
                        continue;
                    QString name = row[5].toString();
                    if (!restriction(r, 2).isEmpty() &&
                        name.compare(restriction(r, 2), Qt::CaseInsensitive) != 0)
                        continue;
                    found << row;
                    columnsOf[name] << row[8].toString();
                }
                // Drivers that name the key's index differently from the key:
                // the unique index over exactly the key's columns is the key.
                QStringList keyColumns;
                for (auto& k : keys)
                    keyColumns << k[3].toString();
                bool named = false;
                for (auto& row : found)
                    named = named || (!pkName.isEmpty() && row[5].toString() == pkName);
                for (auto& row : found) {
                    QString name = row[5].toString();
                    bool unique = row[3].toInt() == 0;
                    // Take a key on [id] named pk_t and an index named t_pkey. No index carries
                    // the key's name, so the unique t_pkey, with columns exactly [id] in key
                    // order, is marked primary.
                    bool primary =
                        named ? name == pkName
                              : unique && !keyColumns.isEmpty() && columnsOf[name] == keyColumns;
                    out.append({row[0], row[1], row[2], name, primary, unique, row[7], row[8]});
                }
            }
            break;
        }
        case SchemaKind::Procedures: {
            Stmt st(dbc_);
            // With no name restriction, the pattern % lists every procedure. Column 7 is the ODBC
            // PROCEDURE_TYPE.
            std::u16string name =
                wide(restriction(r, 2).isEmpty() ? QStringLiteral("%") : restriction(r, 2));
            st.ok(SQLProceduresW(st.h, nullptr, 0, nullptr, 0, w(name), len(name)),
                  "Reading procedures");
            for (auto& row : readCatalog(st, {T, T, T, I, I, I, T, I}))
                if (!systemSchema(row[1]))
                    out.append({row[0], row[1], row[2], row[7]});
            break;
        }
        case SchemaKind::ProcedureParameters: {
            Stmt st(dbc_);
            std::u16string name = wide(restriction(r, 2));
            // psqlODBC wants a null column pattern here, not "%".
            st.ok(SQLProcedureColumnsW(st.h, nullptr, 0, nullptr, 0, str(name), len(name), nullptr,
                                       0),
                  "Reading procedure parameters");
            for (auto& row :
                 readCatalog(st, {T, T, T, T, I, I, T, I, I, I, I, T, T, I, I, I, I, I})) {
                if (systemSchema(row[1]))
                    continue;
                int io = row[4].toInt();
                // Result columns and parameters of unknown kind are dropped. The rest map to 1
                // input, 2 input-output, 3 output and 4 anything else, as procedureParameters
                // reads them.
                if (io == SQL_RESULT_COL || io == SQL_PARAM_TYPE_UNKNOWN)
                    continue;
                int type = io == SQL_PARAM_INPUT          ? 1
                           : io == SQL_PARAM_INPUT_OUTPUT ? 2
                           : io == SQL_PARAM_OUTPUT       ? 3
                                                          : 4;
                QString pname = row[3].toString();
                if (!restriction(r, 3).isEmpty() &&
                    pname.compare(restriction(r, 3), Qt::CaseInsensitive) != 0)
                    continue;
                DataType dt = fromSqlType(SQLSMALLINT(row[5].toInt()));
                // 17 is ORDINAL_POSITION, 7 COLUMN_SIZE (for text types only) and 6 TYPE_NAME.
                out.append({row[0], row[1], row[2], pname, row[17], type, int(dt),
                            isTextType(dt) ? row[7] : Value(), row[6]});
            }
            break;
        }
        }
        return out;
    }
};

// Any column without a base table or base column, or from a second table (compared without case),
// leaves table_ empty and the store read-only. For example, a join of t and u stops at u's first
// column.
OdbcQueryStore::OdbcQueryStore(std::shared_ptr<OdbcSession> session, QString sql,
                               QList<Parameter> inputs, QList<Column> columns, Stmt* pending)
    : session_(std::move(session)), sql_(std::move(sql)), inputs_(std::move(inputs)),
      columns_(std::move(columns)), pending_(pending) {
    QString table;
    for (const auto& c : columns_) {
        if (c.baseTable.isEmpty() || c.baseColumn.isEmpty() ||
            (!table.isEmpty() && c.baseTable.compare(table, Qt::CaseInsensitive) != 0))
            return;
        table = c.baseTable;
    }
    if (table.isEmpty())
        return;
    table_ = table;
    // When any key column is not in the result, keys_ is emptied, and locate falls back to
    // matching every non-long column.
    auto keys = session_->schema(SchemaKind::PrimaryKeys, {Value(), Value(), table});
    for (; !keys->eof(); keys->moveNext()) {
        QString k = keys->value(QStringLiteral("COLUMN_NAME")).toString();
        const int found = findBaseColumn(columns_, k);
        if (found < 0) {
            keys_.clear();
            break;
        }
        keys_ << found;
    }
    for (int i = 0; i < columns_.size(); ++i) {
        columns_[i].keyColumn = keys_.contains(i);
        // Auto-increment columns are never written; every other column is, even one without a key.
        columns_[i].writable = !columns_[i].autoIncrement;
    }
}

void OdbcQueryStore::fetchInto(RowSink& sink) {
    // exchange makes the pending statement serve only the first fetch. Every later fetch, as on
    // requery, runs sql_ again with the saved inputs.
    if (Stmt* st = std::exchange(pending_, nullptr)) {
        RowReader(*st, session_->connection(), columns_).readAll(sink);
        return;
    }
    session_->reread(sql_, inputs_, columns_, sink);
}

// Adapts the row sink to one callback per row. Text arrives as UTF-8 and dates arrive as a Julian
// day plus milliseconds since midnight.
void OdbcQueryStore::fetch(const std::function<void(const Value*)>& sink) {
    // Rows as values, for callers that want them so.
    class Rows : public RowSink {
    public:
        explicit Rows(const std::function<void(const Value*)>& to) : to_(to) {}
        void value(const Value& v) override { row_.append(v); }
        void text(const char* utf8, qsizetype size) override {
            row_.append(QString::fromUtf8(utf8, size));
        }
        void dateTime(qint64 julianDay, int msecsOfDay) override {
            row_.append(makeDateTime(QDate::fromJulianDay(julianDay),
                                     QTime::fromMSecsSinceStartOfDay(msecsOfDay)));
        }
        void endRow() override {
            to_(row_.constData());
            row_.clear();
        }

    private:
        // A reference to the caller's callback; it is used only while fetchInto runs inside this
        // call.
        const std::function<void(const Value*)>& to_;
        QVector<Value> row_;
    } rows(sink);
    fetchInto(rows);
}

// For example, with keys_ [0] on column id and row[0] 5, this gives "id = ?" with parameter 5. A
// null value gives "IS NULL" and no parameter, so markers and parameters stay in step.
std::pair<QString, QList<Parameter>> OdbcQueryStore::locate(const QVector<Value>& row) const {
    QStringList parts;
    QList<Parameter> params;
    QList<int> cols = keys_;
    if (cols.isEmpty())
        for (int i = 0; i < columns_.size(); ++i)
            if (!columns_[i].isLong)
                cols << i;
    for (int i : cols) {
        QString name = session_->quoted(columns_[i].baseColumn);
        if (row[i].isNull()) {
            parts << name + QStringLiteral(" IS NULL");
        } else {
            parts << name + QStringLiteral(" = ?");
            params << param(i, row[i]);
        }
    }
    return {parts.join(QStringLiteral(" AND ")), params};
}

// beginTransaction throws when a transaction is already running. The statement then joins the
// caller's transaction, which is left for the caller to end. Otherwise it commits, or rolls back
// on any exception.
void OdbcQueryStore::change(const QString& sql, QList<Parameter> params, bool exactlyOne) {
    bool own = true;
    try {
        session_->beginTransaction();
    } catch (const DataError&) {
        own = false;
    }
    try {
        std::int64_t n = -1;
        session_->run(CommandType::Text, sql, params, false, CursorLocation::Client, &n);
        // For example, without a key, two identical rows match one DELETE: n is 2, the error is
        // thrown and the change is rolled back.
        if (exactlyOne && n != 1)
            throw DataError(QString::fromUtf8(messages::rowNotLocated));
    } catch (...) {
        if (own)
            session_->rollback();
        throw;
    }
    if (own)
        session_->commit();
}

// Selects the base columns in result order, so the values land in row at the same indexes.
bool OdbcQueryStore::reread(const QString& where, QList<Parameter> params, QVector<Value>& row) {
    QStringList cols;
    for (const auto& c : columns_)
        cols << session_->quoted(c.baseColumn);
    auto rs = session_->run(CommandType::Text,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(cols.join(u','), session_->quoted(table_), where),
                            params, true, CursorLocation::Client, nullptr);
    if (!rs || rs->recordCount() != 1)
        return false;
    for (int i = 0; i < columns_.size(); ++i)
        row[i] = rs->value(i);
    return true;
}

// Only writable, non-null values are sent, so the table's defaults fill the rest. A row with
// nothing to send is an error.
void OdbcQueryStore::insertRow(QVector<Value>& row) {
    QStringList names, marks;
    QList<Parameter> params;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].writable && !row[i].isNull()) {
            names << session_->quoted(columns_[i].baseColumn);
            marks << QStringLiteral("?");
            params << param(i, row[i]);
        }
    if (names.isEmpty())
        throw DataError(QString::fromUtf8(messages::emptyRow));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(session_->quoted(table_), names.join(u','), marks.join(u','));
    // True only when the table has a key and the row gives a value for every key column.
    bool keysGiven = !keys_.isEmpty();
    for (int k : keys_)
        keysGiven = keysGiven && !row[k].isNull();
    // Without given keys the row cannot be found afterwards, so RETURNING reads it back in the
    // same statement. It runs through run directly, not through change. The row is replaced only
    // when one row with every column comes back.
    if (!keysGiven && session_->insertReturning()) {
        // The key comes from the data store (a serial column): the row as
        // stored comes back with the insert.
        QStringList cols;
        for (const auto& c : columns_)
            cols << session_->quoted(c.baseColumn);
        auto stored = session_->run(CommandType::Text,
                                    insert + QStringLiteral(" RETURNING ") + cols.join(u','),
                                    params, true, CursorLocation::Client, nullptr);
        if (stored && stored->recordCount() == 1 && stored->columnCount() == columns_.size()) {
            stored->moveFirst();
            for (int i = 0; i < columns_.size(); ++i)
                row[i] = stored->value(i);
        }
        return;
    }
    // No exact count is required here. The row is read back only when its key values are known;
    // otherwise it stays as sent.
    change(insert, params, false);
    if (keysGiven) {
        auto [where, ps] = locate(row);
        QVector<Value> stored = row;
        if (reread(where, ps, stored))
            row = stored;
    }
}

void OdbcQueryStore::updateRow(const QVector<Value>& original, QVector<Value>& row) {
    QStringList sets;
    QList<Parameter> params;
    for (int i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].writable)
            continue;
        // Two nulls count as equal, and a null against a value counts as a change. Only changed
        // writable columns go into SET.
        bool same =
            original[i].isNull() == row[i].isNull() && (row[i].isNull() || original[i] == row[i]);
        if (!same) {
            sets << session_->quoted(columns_[i].baseColumn) + QStringLiteral(" = ?");
            params << param(i, row[i]);
        }
    }
    if (sets.isEmpty())
        return;
    auto [where, ps] = locate(original);
    // The WHERE uses the original values. The SET parameters come first to match the marker order
    // in the text.
    change(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
               .arg(session_->quoted(table_), sets.join(u','), where),
           params + ps, true);
    // The row is read back by its new key values, since the update may have changed them.
    if (!keys_.isEmpty()) {
        auto [w2, p2] = locate(row);
        QVector<Value> stored = row;
        if (reread(w2, p2, stored))
            row = stored;
    }
}

// Located by the original values; anything but exactly one deleted row is an error.
void OdbcQueryStore::deleteRow(const QVector<Value>& original) {
    auto [where, ps] = locate(original);
    change(QStringLiteral("DELETE FROM %1 WHERE %2").arg(session_->quoted(table_), where), ps,
           true);
}

bool OdbcQueryStore::refreshRow(QVector<Value>& row) {
    // A read-only result has no table to read from, so its row is kept and reported as refreshed.
    if (table_.isEmpty())
        return true;
    auto [where, ps] = locate(row);
    return reread(where, ps, row);
}

} // namespace

// make_shared is needed here because the session hands out shared_from_this() to its stores.
std::shared_ptr<Session> openOdbcSession(const ConnectionString& cs) {
    return std::make_shared<OdbcSession>(cs);
}

} // namespace kx::data
