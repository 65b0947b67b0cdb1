/*
 * Opens a database file for the embedded engine and runs commands against it. openJetFile reads
 * the file's header, refuses files that carry a Jet or ACE signature, picks the system SQLite or
 * the SQLCipher API, proves the file can be read with a first query, then registers the Jet
 * functions and turns foreign keys on. When the file is writable it also runs the file upgrade.
 * JetSession owns the resulting shared SqliteDb. run translates Jet SQL into JetStatement values
 * and dispatches each one by kind: to the schema helpers, to runSaved for saved queries, or to
 * SQLite statements bound from params in order. runSaved orders the caller's values by the query's
 * declaration and re-enters run, with savedDepth_ limiting how deep the nesting goes.
 */
#include "platform/data/jet/JetSession.h"

#include "platform/data/ClientRecordSet.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/JetCrosstab.h"
#include "platform/data/jet/JetFileUpgrade.h"
#include "platform/data/jet/JetFunctions.h"
#include "platform/data/jet/JetMakeTable.h"
#include "platform/data/jet/JetRowInserter.h"
#include "platform/data/jet/JetSavedQueries.h"
#include "platform/data/jet/JetSchema.h"
#include "platform/data/jet/JetServerRecordSet.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/JetTableRebuild.h"
#include "platform/data/jet/SqliteEngine.h"
#include "platform/data/jet/SqliteQueryStore.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kx::data {

namespace {

// Reported by providerName as the name of this session's provider.
const char* const kJetProvider = "Microsoft.Jet.OLEDB.4.0";

// "name" quoted for SQLite (quoteSqlName, short).
QString q(const QString& name) {
    return quoteSqlName(name);
}

// A plain (unencrypted) SQLite file starts with this header.
bool isPlainSqliteHeader(const QByteArray& head) {
    // The QByteArray literal is built with an explicit length of 16, so the terminating NUL is
    // part of the match and all 16 bytes must be present.
    return head.size() >= 16 && head.startsWith(QByteArray("SQLite format 3\0", 16));
}

// A real Access file, which only an ODBC driver opens.
bool isAccessHeader(const QByteArray& head) {
    // Bytes 4 to 18 of the header hold the 15-character engine signature, so a head shorter than
    // 19 bytes cannot carry it.
    return head.size() >= 19 &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

} // namespace

// The checks run before SQLite touches the file: existence, readability, the first 100 header
// bytes, then the Jet/ACE signature. The lock is taken before the connection opens and moves into
// it only after every check has passed.
std::shared_ptr<SqliteDb> openJetFile(const QString& path, const QString& password, bool readOnly) {
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw DataError(couldNotFindFileMessage(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("The file '%1' cannot be opened: %2.").arg(path, f.errorString()));
    // A file shorter than 100 bytes gives a short head. A head that is not empty but is under 16
    // bytes is not plain, so such a file needs a password.
    QByteArray head = f.read(100);
    f.close();
    if (isAccessHeader(head))
        throw DataError(QStringLiteral("'%1' is a genuine Access file: it is read through the "
                                       "ODBC driver for Access files and never written or "
                                       "compacted; conversion writes a copy to a new file.")
                            .arg(path));
    // Announced before SQLite opens the file, so that nothing rewrites it under us.
    auto lock = std::make_unique<DatabaseLock>(path, DatabaseLock::Mode::Shared);
    // SQLITE_OPEN_FULLMUTEX serialises calls on the one connection, which several owners of the
    // shared_ptr may use.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    std::shared_ptr<SqliteDb> db;
    // Example: a 0-byte file, or one starting with the SQLite magic, opens without a key. Any
    // other header is taken as encrypted, and a password becomes required.
    bool plain = head.isEmpty() || isPlainSqliteHeader(head);
    if (plain) {
        // Jet, too, opens a database without a password when given one.
        db = std::make_shared<SqliteDb>(systemSqliteApi(), path, flags, QByteArray());
    } else {
        if (password.isEmpty())
            throw DataError(QString::fromUtf8(messages::notValidPassword));
        db = std::make_shared<SqliteDb>(sqlcipherApi(), path, flags, password.toUtf8());
    }
    try {
        // SQLite opens lazily, so a wrong key or a file that is not a database only shows up on
        // this first real read of the schema.
        db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DataError& e) {
        // The low byte of the extended result code is the primary code. SQLITE_NOTADB on an
        // encrypted file means the key did not decrypt it, so it is reported as a bad password
        // rather than as an unknown format.
        if (!plain && (e.nativeCode() & 0xff) == SQLITE_NOTADB)
            throw DataError(QString::fromUtf8(messages::notValidPassword));
        throw DataError(
            QStringLiteral("Unrecognized database format '%1'. (%2)").arg(path, e.message()), {},
            e.nativeCode());
    }
    // Registered on every open, because SQLite function registrations belong to the connection and
    // not to the file.
    registerJetFunctions(*db);
    // Jet enforces relationships (and their cascades).
    db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!readOnly)
        upgradeJetFile(*db);
    // The lock now lives as long as the connection. If any throw happens above, the unique_ptr
    // destroys the lock instead.
    db->holdLock(std::move(lock));
    return db;
}

// Extended Properties select other file formats. These are refused before anything is opened,
// rather than opening the Data Source as SQLite.
JetSession::JetSession(const ConnectionString& cs) {
    QString extended = cs.value(QStringLiteral("Extended Properties")).trimmed();
    if (!extended.isEmpty())
        throw DataError(QStringLiteral("The Jet extended properties '%1' (Excel, text, dBase and "
                                       "Paradox files) are not supported.")
                            .arg(extended));
    QString mode = cs.value(QStringLiteral("Mode")).trimmed();
    // Only Mode=Read (in any case) or Mode=1 opens read-only. Any other value, including a
    // combined Mode string, opens read-write.
    bool readOnly = mode.compare(u"Read", Qt::CaseInsensitive) == 0 || mode == u"1";
    db_ = openJetFile(cs.value(QStringLiteral("Data Source")),
                      cs.value(QStringLiteral("Jet OLEDB:Database Password")), readOnly);
}

JetSession::~JetSession() = default;

QString JetSession::providerName() const {
    return QString::fromLatin1(kJetProvider);
}

Capabilities JetSession::capabilities() const {
    Capabilities c;
    c.storedProcedures = true; // saved queries
    c.outputParameters = false;
    c.serverCursors = true;
    c.transactions = true;
    c.views = true;
    c.dropColumn = true;
    c.jetSql = true;
    c.multipleStatements = true;
    c.rowInserter = true;
    c.transactionalDdl = true;
    return c;
}

// rowsAffected starts at -1. It is overwritten by SELECT INTO, by nested saved queries and by each
// statement that returns no columns, and the last one run wins. Parameters are consumed left to
// right across every translated statement through next, so one params list serves a whole batch.
std::unique_ptr<RecordSet> JetSession::run(CommandType type, const QString& text,
                                           QList<Parameter>& params, bool wantRows,
                                           CursorLocation cursor, std::int64_t* rowsAffected) {
    if (rowsAffected)
        *rowsAffected = -1;
    if (type == CommandType::StoredProcedure)
        return runSaved(text, params, wantRows, cursor, rowsAffected);
    QList<JetStatement> statements;
    if (type == CommandType::Table) {
        JetStatement st;
        // A table command becomes SELECT * over the quoted name, so names with spaces or quotes
        // still work. It never passes through translateJetSql.
        st.sql = QStringLiteral("SELECT * FROM ") + q(text);
        statements.append(st);
    } else {
        statements = translateJetSql(text);
    }
    if (statements.isEmpty())
        throw DataError(QStringLiteral("Command text was not set for the command object."));
    int next = 0; // the next parameter to bind
    for (int s = 0; s < statements.size(); ++s) {
        const JetStatement& js = statements[s];
        // Only the last statement may hand back rows; earlier ones run only for their effect.
        bool last = s + 1 == statements.size();
        if (js.kind == JetStatement::Kind::DropColumn) {
            jetDropColumn(db_, js.table, js.name);
            continue;
        }
        if (js.kind == JetStatement::Kind::CreateProcedure) {
            jetCreateProcedure(db_, {js.name, js.parts.value(0), js.parts.value(1)});
            continue;
        }
        if (js.kind == JetStatement::Kind::DropProcedure) {
            jetDropProcedure(db_, js.name);
            continue;
        }
        // Each EXECUTE argument is evaluated as an SQLite expression with a one-off SELECT, so
        // EXEC Q 1+1 passes 2. An argument that yields no row passes an empty Value.
        if (js.kind == JetStatement::Kind::Execute) {
            QList<Parameter> args;
            for (const QString& a : js.parts) {
                SqliteStmt value(db_, QStringLiteral("SELECT ") + a);
                Parameter p;
                p.direction = ParameterDirection::Input;
                p.value = value.step() ? value.value(0, DataType::Empty) : Value();
                args << p;
            }
            // The nested query is asked for rows only when this EXECUTE is the last statement and
            // the caller wants rows.
            auto rows = runSaved(js.name, args, last && wantRows, cursor, rowsAffected);
            if (last)
                return rows;
            continue;
        }
        if (js.kind == JetStatement::Kind::Refused)
            throw DataError(
                QStringLiteral("%1 is not supported by the embedded engine.").arg(js.name));
        if (js.kind == JetStatement::Kind::AlterColumn) {
            jetAlterColumn(db_, js.table, js.name, js.sql);
            continue;
        }
        if (js.kind == JetStatement::Kind::DropIndex) {
            jetDropIndex(db_, js.table, js.name);
            continue;
        }
        // The SELECT is prepared here only to count its placeholders, so exactly that many values
        // are taken from params before jetSelectInto runs it.
        if (js.kind == JetStatement::Kind::SelectInto) {
            QVector<Value> binds;
            SqliteStmt probe(db_, js.sql);
            for (int i = 1; i <= probe.parameterCount(); ++i) {
                if (next >= params.size())
                    throw DataError(
                        QStringLiteral("No value given for one or more required parameters."));
                binds << params[next++].value;
            }
            const std::int64_t rows = jetSelectInto(db_, js.table, js.sql, binds);
            if (rowsAffected)
                *rowsAffected = rows;
            continue;
        }
        // For a crosstab, the SQL is built here with the database at hand, from the parts the
        // translator split out.
        QString sql =
            js.kind == JetStatement::Kind::Crosstab ? jetCrosstabSql(db_, js.parts) : js.sql;
        // One translated statement can still hold several SQL statements, such as a CREATE TABLE
        // followed by its CREATE UNIQUE INDEX. Each pass prepares the first one and continues with
        // the tail.
        while (!sql.isEmpty()) {
            SqliteStmt st(db_, sql);
            if (st.isNull())
                break;
            QVector<Value> binds;
            for (int i = 1; i <= st.parameterCount(); ++i) {
                if (next >= params.size())
                    throw DataError(
                        QStringLiteral("No value given for one or more required parameters."));
                binds << params[next++].value;
                st.bind(i, binds.back());
            }
            // Only the last SQL piece of the last statement can become a record set.
            bool finalOne = last && st.tail().isEmpty();
            if (finalOne && wantRows && st.columnCount() > 0) {
                // The server store is built first to learn whether the query exposes a rowid. If
                // it does not, that store is dropped and a new client store runs the same SQL with
                // the same binds.
                if (cursor == CursorLocation::Server) {
                    auto store = std::make_unique<SqliteQueryStore>(db_, sql, binds, true);
                    // Results without a rowid to find rows by stay client-side.
                    if (store->hasRowid())
                        return openJetServerRecordSet(std::move(store));
                }
                return std::make_unique<ClientRecordSet>(
                    std::make_unique<SqliteQueryStore>(db_, sql, binds));
            }
            // Stepped to completion so the statement takes effect; any rows it yields are
            // discarded.
            while (st.step()) {
            }
            // Only statements without result columns report changes(), so a SELECT in the middle
            // of a batch leaves the earlier count in place.
            if (rowsAffected && st.columnCount() == 0)
                *rowsAffected = db_->changes();
            sql = st.tail();
        }
    }
    return nullptr;
}

// Each declared parameter takes the caller's value with the same name (case-insensitive, a leading
// @ ignored), or else the value at its own position. Example: declared (a, b) with params [x=9,
// @B=2] gives a=9 by position 0 and b=2 by name.
std::unique_ptr<RecordSet> JetSession::runSaved(const QString& name, QList<Parameter>& params,
                                                bool wantRows, CursorLocation cursor,
                                                std::int64_t* rowsAffected) {
    const auto q = jetFindProcedure(db_, name);
    if (!q)
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(name));
    // Up to 16 saved queries may run inside each other. Deeper nesting, such as a query that
    // executes itself, stops with an error instead of recursing further.
    if (savedDepth_ >= 16)
        throw DataError(QStringLiteral("Saved queries run each other too deeply (%1).").arg(name));
    const QStringList declared = jetParameterNames(q->parameters);
    QList<Parameter> ordered;
    for (int i = 0; i < declared.size(); ++i) {
        auto byName = std::find_if(params.begin(), params.end(), [&](const Parameter& p) {
            QString n = p.name;
            if (n.startsWith(u'@'))
                n.remove(0, 1);
            return n.compare(declared[i], Qt::CaseInsensitive) == 0;
        });
        if (byName != params.end())
            ordered << *byName;
        else if (i < params.size())
            ordered << params[i];
        else
            throw DataError(QStringLiteral("No value given for one or more required parameters."));
    }
    // The declaration is put back in front as a PARAMETERS statement. translateJetSql then maps
    // the body's names to ?1, ?2, ... in declaration order, which is the order of ordered.
    const QString text =
        (q->parameters.isEmpty() ? QString()
                                 : QStringLiteral("PARAMETERS ") + q->parameters + u';') +
        q->body;
    // The depth is restored on both the normal and the throwing path, so a failed nested query
    // does not count against later calls.
    ++savedDepth_;
    try {
        auto rows = run(CommandType::Text, text, ordered, wantRows, cursor, rowsAffected);
        --savedDepth_;
        return rows;
    } catch (...) {
        --savedDepth_;
        throw;
    }
}

// Every declared parameter is reported as an input of type VarWChar; the declared types are not
// read here.
QList<Parameter> JetSession::procedureParameters(const QString& procedure) {
    const auto q = jetFindProcedure(db_, procedure);
    if (!q)
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(procedure));
    QList<Parameter> out;
    for (const QString& n : jetParameterNames(q->parameters)) {
        Parameter p;
        p.name = n;
        p.type = DataType::VarWChar;
        p.direction = ParameterDirection::Input;
        out << p;
    }
    return out;
}

std::unique_ptr<RecordSet> JetSession::schema(SchemaKind kind, const QList<Value>& r) {
    return jetSchema(db_, kind, r);
}

std::unique_ptr<RowInserter> JetSession::prepareInsert(const QString& table,
                                                       const QStringList& columns) {
    return openJetRowInserter(db_, table, columns);
}

// These are plain SQL transaction statements on the shared connection; a BEGIN while a transaction
// is already open is an SQLite error.
void JetSession::beginTransaction() {
    db_->exec(QStringLiteral("BEGIN"));
}
void JetSession::commit() {
    db_->exec(QStringLiteral("COMMIT"));
}
void JetSession::rollback() {
    db_->exec(QStringLiteral("ROLLBACK"));
}

} // namespace kx::data
