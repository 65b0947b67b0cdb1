#include "platform/data/jet/JetCatalog.h"

#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QRegularExpression>

namespace kx::data {

namespace {

// "name" quoted for SQLite (quoteSqlName, short).
QString q(const QString& name) {
    return quoteSqlName(name);
}

} // namespace

QList<QVector<Value>> queryRows(const std::shared_ptr<SqliteDb>& db, const QString& sql,
                                const QVector<Value>& binds) {
    SqliteStmt st(db, sql);
    // Bind positions are 1-based, so binds[0] fills the first "?".
    for (int i = 0; i < binds.size(); ++i)
        st.bind(i + 1, binds[i]);
    QList<QVector<Value>> rows;
    // The statement is stepped to its end and every row is held in memory.
    while (st.step()) {
        QVector<Value> r(st.columnCount());
        for (int i = 0; i < r.size(); ++i)
            r[i] = st.value(i, DataType::Empty);
        rows.append(r);
    }
    return rows;
}

std::optional<TableInfo> tableInfo(const std::shared_ptr<SqliteDb>& db, const QString& table) {
    auto master =
        queryRows(db,
                  QStringLiteral("SELECT name, type, sql FROM sqlite_master WHERE type IN "
                                 "('table','view') AND name = ? COLLATE NOCASE"),
                  {table});
    // The name matches in any letter case; if several objects match, the first row returned is
    // used.
    if (master.isEmpty())
        return std::nullopt;
    TableInfo ti;
    // The name is taken as stored, which may differ in case from the one asked for.
    ti.name = master[0][0].toString();
    ti.type = master[0][1].toString();
    ti.sql = master[0][2].toString();
    QString upper = ti.sql.toUpper();
    // Both flags come from a text search of the stored CREATE statement in upper case.
    ti.autoIncrement = upper.contains(QStringLiteral("AUTOINCREMENT"));
    ti.withoutRowid = upper.contains(QRegularExpression(QStringLiteral("WITHOUT\\s+ROWID")));
    // The rows of table_info are cid, name, type, notnull, dflt_value and pk. pk is the column's
    // 1-based place in the primary key, or 0 when it is not part of the key.
    auto cols = queryRows(db, QStringLiteral("PRAGMA table_info(%1)").arg(q(ti.name)));
    int pkCount = 0;
    for (const auto& r : cols) {
        TableColumn c;
        c.name = r[1].toString();
        c.declType = r[2].toString();
        c.notNull = r[3].toLongLong() != 0;
        c.hasDefault = !r[4].isNull();
        c.defaultText = r[4].toString();
        c.pk = int(r[5].toLongLong());
        if (c.pk)
            ++pkCount;
        ti.columns.append(c);
    }
    // Only an ordinary rowid table whose key is one column declared as INTEGER (any case) has a
    // rowid alias. "id INTEGER PRIMARY KEY" gives 0; PRIMARY KEY(a, b) gives a pkCount of 2 and
    // leaves -1.
    if (ti.type == u"table" && !ti.withoutRowid && pkCount == 1)
        for (int i = 0; i < ti.columns.size(); ++i)
            if (ti.columns[i].pk &&
                ti.columns[i].declType.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
                ti.rowidAlias = i;
    return ti;
}

QList<IndexInfo> indexesOf(const std::shared_ptr<SqliteDb>& db, const TableInfo& t) {
    QList<IndexInfo> out;
    // The rowid key has no stored index, so it is built here: empty storedName, unique and
    // primary.
    if (t.rowidAlias >= 0)
        out.append(
            {QStringLiteral("PrimaryKey"), QString(), true, true, {t.columns[t.rowidAlias].name}});
    for (const auto& r : queryRows(db, QStringLiteral("PRAGMA index_list(%1)").arg(q(t.name)))) {
        IndexInfo ix;
        ix.storedName = r[1].toString();
        ix.unique = r[2].toLongLong() != 0;
        // Rows of index_list may lack the origin column, so it is read only when present; origin
        // "pk" marks the index SQLite made for a PRIMARY KEY constraint.
        QString origin = r.size() > 3 ? r[3].toString() : QString();
        ix.primary = origin == u"pk";
        QString jetName;
        bool primaryMark = false;
        // Names that parseStoredIndexName accepts give the Jet name and the primary mark. Any
        // other index keeps its stored name and is not primary unless its origin is "pk".
        if (ix.primary)
            ix.name = QStringLiteral("PrimaryKey");
        else if (parseStoredIndexName(ix.storedName, t.name, &jetName, &primaryMark)) {
            ix.name = jetName;
            ix.primary = primaryMark;
        } else
            ix.name = ix.storedName;
        // Column 2 of index_info is the column name, listed in key order.
        for (const auto& c :
             queryRows(db, QStringLiteral("PRAGMA index_info(%1)").arg(q(ix.storedName))))
            ix.columns.append(c[2].toString());
        // After the loop, the rowid entry at out[0] is dropped when any later index is primary.
        // For example, an AutoInc id beside a primary index on (a, b) leaves only that index
        // marked primary.
        out.append(ix);
    }
    // An AutoInc column beside a primary key on other columns is no key itself.
    if (t.rowidAlias >= 0 &&
        std::any_of(out.begin() + 1, out.end(), [](const IndexInfo& ix) { return ix.primary; }))
        out.removeFirst();
    return out;
}

} // namespace kx::data
