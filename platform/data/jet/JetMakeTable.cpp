// SELECT ... INTO: the new table's columns keep their Jet types.
#include "platform/data/jet/JetMakeTable.h"

#include "platform/data/DataError.h"
#include "platform/data/DateTimeValue.h"
#include "platform/data/jet/JetCatalog.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QStringList>
#include <sqlite3.h>

namespace kx::data {

namespace {

// Values are bound by position; extra values beyond the statement's parameters are ignored.
void bindAll(SqliteStmt& st, const QVector<Value>& binds) {
    for (int i = 0; i < binds.size() && i < st.parameterCount(); ++i)
        st.bind(i + 1, binds[i]);
}

// The declared type for a computed column, judged by its first value.
QString typeOfValue(SqliteStmt& st, int i) {
    // Used only when SQLite reports no declared type. A text counts as DATETIME only when it is 19
    // or 23 bytes long and parseStoredDateTime accepts it; other text and NULL become text
    // columns.
    switch (st.storageClass(i)) {
    case SQLITE_INTEGER:
        return QStringLiteral("INTEGER");
    case SQLITE_FLOAT:
        return QStringLiteral("DOUBLE");
    case SQLITE_BLOB:
        return QStringLiteral("BLOB");
    case SQLITE_TEXT: {
        const char* p = nullptr;
        qsizetype n = 0;
        qint64 day = 0;
        int ms = 0;
        if (st.rawText(i, &p, &n) && (n == 19 || n == 23) && parseStoredDateTime(p, n, &day, &ms))
            return QStringLiteral("DATETIME");
        return QStringLiteral("VARCHAR(255) COLLATE NOCASE");
    }
    default:
        return QStringLiteral("VARCHAR(255) COLLATE NOCASE");
    }
}

} // namespace

std::int64_t jetSelectInto(const std::shared_ptr<SqliteDb>& db, const QString& table,
                           const QString& select, const QVector<Value>& binds) {
    // Fails before anything runs if the target table already exists.
    if (tableInfo(db, table))
        throw DataError(QStringLiteral("Table '%1' already exists.").arg(table));
    QStringList columns;
    {
        // The SELECT is prepared by itself first to learn its column names and types; any second
        // statement after it is rejected.
        SqliteStmt st(db, select);
        if (!st.tail().trimmed().isEmpty())
            throw DataError(QStringLiteral("Characters found after end of SQL statement."));
        bindAll(st, binds);
        // Only the first row is read; with no rows, every column without a declared type falls
        // back to text.
        const bool row = st.step();
        for (int i = 0; i < st.columnCount(); ++i) {
            // A counter's declared type is INTEGER: a plain number in the copy, as in Jet.
            QString type = st.declaredType(i);
            if (type.isEmpty())
                type = row ? typeOfValue(st, i) : QStringLiteral("VARCHAR(255) COLLATE NOCASE");
            else if (type.startsWith(u"VARCHAR", Qt::CaseInsensitive) ||
                     type.compare(u"TEXT", Qt::CaseInsensitive) == 0)
                type += QStringLiteral(" COLLATE NOCASE"); // decltype leaves the collation out
            columns << quoteSqlName(st.columnName(i)) + u' ' + type;
        }
    }
    // Inside the caller's transaction a savepoint is used, so a failure undoes only the CREATE and
    // INSERT and leaves that transaction open.
    const bool outer = !db->inTransaction();
    db->exec(outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT kx_into"));
    try {
        db->exec(QStringLiteral("CREATE TABLE %1 (%2)")
                     .arg(quoteSqlName(table), columns.join(QStringLiteral(", "))));
        // The same SELECT text follows the INSERT, so its parameters bind in the same order as
        // before.
        SqliteStmt insert(db, QStringLiteral("INSERT INTO %1 ").arg(quoteSqlName(table)) + select);
        bindAll(insert, binds);
        while (insert.step()) {
        }
        // changes() counts the rows written by the INSERT, the last statement run.
        const std::int64_t rows = db->changes();
        db->exec(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kx_into"));
        return rows;
    } catch (...) {
        try {
            // ROLLBACK TO leaves the savepoint in place, so RELEASE follows to remove it.
            db->exec(outer ? QStringLiteral("ROLLBACK")
                           : QStringLiteral("ROLLBACK TO kx_into; RELEASE kx_into"));
        } catch (...) {
        }
        throw;
    }
}

} // namespace kx::data
