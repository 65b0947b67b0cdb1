// Crosstab queries: the pivot values are read first, then each becomes a
// column of CASE-filtered aggregates.
#include "platform/data/jet/JetCrosstab.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QVector>
#include <sqlite3.h>

namespace kx::data {

namespace {

// The SQL literal of a pivot value and the name of its column.
struct PivotValue {
    // Text values always carry their quotes, so an empty literal can only mean Null.
    QString literal; // empty for Null
    QString name;
};

// Reads column i of the current row by its storage class. The integer 7 gives "7" as both literal
// and name. A float gives a 17-digit literal, so the "=" test matches the stored double exactly,
// and a 15-digit name: 0.1 is named "0.1". Text has its quotes doubled: O'Brien becomes
// 'O''Brien', named O'Brien. A blob throws.
PivotValue pivotValue(SqliteStmt& st, int i) {
    switch (st.storageClass(i)) {
    case SQLITE_NULL:
        return {QString(), QStringLiteral("<>")};
    case SQLITE_INTEGER: {
        const QString n = QString::number(st.value(i, DataType::BigInt).toLongLong());
        return {n, n};
    }
    case SQLITE_FLOAT: {
        const double d = st.value(i, DataType::Double).toDouble();
        return {QString::number(d, 'g', 17), QString::number(d, 'g', 15)};
    }
    case SQLITE_TEXT: {
        const QString t = st.value(i, DataType::VarWChar).toString();
        return {u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'', t};
    }
    default:
        throw DataError(QStringLiteral("A binary PIVOT value is not supported by the embedded "
                                       "engine."));
    }
}

// The pivot values are read while the statement is translated, so no parameter could be bound yet.
void requireNoParameters(SqliteStmt& st) {
    if (st.parameterCount() > 0)
        throw DataError(
            QStringLiteral("TRANSFORM with parameters is not supported by the embedded engine."));
}

} // namespace

// The parts are: 0 the select list, 1 FROM and WHERE, 2 the rest of the query, 3 the aggregate, 4
// its argument, 5 the pivot expression, and 6 onward the IN items.
QString jetCrosstabSql(const std::shared_ptr<SqliteDb>& db, const QStringList& parts) {
    if (parts.size() < 6)
        throw DataError(QStringLiteral("The TRANSFORM statement is incomplete."));
    const QString& selectList = parts[0];
    const QString& fromWhere = parts[1];
    const QString& tail = parts[2];
    const QString& aggregate = parts[3];
    // With "*" turned into 1, Count(*) becomes count(CASE WHEN ... THEN 1 END) and counts only the
    // rows with that pivot value.
    const QString argument = parts[4] == u"*" ? QStringLiteral("1") : parts[4];
    const QString& pivot = parts[5];
    QVector<PivotValue> values;
    if (parts.size() > 6) {
        for (qsizetype i = 6; i < parts.size(); ++i) {
            // Each IN item is evaluated as its own SELECT; an item that returns no row adds no
            // column.
            SqliteStmt st(db, QStringLiteral("SELECT ") + parts[i]);
            requireNoParameters(st);
            if (st.step())
                values << pivotValue(st, 0);
        }
    } else {
        // Without an IN list the columns are the distinct pivot values of the filtered rows,
        // ordered ascending.
        SqliteStmt st(db,
                      QStringLiteral("SELECT DISTINCT (%1) %2 ORDER BY 1").arg(pivot, fromWhere));
        requireNoParameters(st);
        while (st.step())
            values << pivotValue(st, 0);
    }
    QString sql = selectList;
    for (const PivotValue& v : values) {
        // Null needs IS NULL, since "= NULL" is never true.
        const QString when = v.literal.isEmpty()
                                 ? QStringLiteral("(%1) IS NULL").arg(pivot)
                                 : QStringLiteral("(%1) = %2").arg(pivot, v.literal);
        // For Sum, Qty, pivot Year and the value 2020 this appends roughly ", Sum(CASE WHEN (Year)
        // = 2020 THEN Qty END) AS" plus the quoted name 2020. Rows with other values yield Null,
        // which the aggregate ignores.
        sql += QStringLiteral(", %1(CASE WHEN %2 THEN %3 END) AS %4")
                   .arg(aggregate, when, argument, quoteSqlName(v.name));
    }
    sql += u' ' + fromWhere;
    if (!tail.isEmpty())
        sql += u' ' + tail;
    // Preparing the finished SELECT once raises its syntax errors and rejects parameters before
    // the SQL is returned.
    SqliteStmt check(db, sql);
    requireNoParameters(check);
    return sql;
}

} // namespace kx::data
