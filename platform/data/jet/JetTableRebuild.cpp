#include "platform/data/jet/JetTableRebuild.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/JetCatalog.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QRegularExpression>
#include <QStringList>

namespace kx::data {

namespace {

// "name" quoted for SQLite (quoteSqlName, short).
QString q(const QString& name) {
    return quoteSqlName(name);
}

// True when a foreign key of another table refers to table. (SQLCipher's
// engine has no pragma functions, so each table is asked.)
bool referencedByOthers(const std::shared_ptr<SqliteDb>& db, const QString& table) {
    for (const auto& t : queryRows(db,
                                   QStringLiteral("SELECT name FROM sqlite_master WHERE type "
                                                  "= 'table' AND name <> ?"),
                                   {table}))
        for (const auto& fk :
             queryRows(db, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(q(t[0].toString()))))
            if (fk[2].toString().compare(table, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace

void jetDropColumn(const std::shared_ptr<SqliteDb>& db, const QString& table,
                   const QString& column) {
    auto info = tableInfo(db, table);
    if (!info || info->type != u"table")
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(table));
    int drop = -1;
    for (int i = 0; i < info->columns.size(); ++i)
        if (info->columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            drop = i;
    if (drop < 0)
        throw DataError(
            QStringLiteral("Field '%1' does not exist in table '%2'.").arg(column, table));
    if (info->columns.size() == 1)
        throw DataError(QStringLiteral("A table must have at least one field."));
    const QString dropped = info->columns[drop].name;
    for (const auto& ix : indexesOf(db, *info))
        if (ix.columns.contains(dropped, Qt::CaseInsensitive))
            throw DataError(QStringLiteral("Cannot delete a field that is part of an index or is "
                                           "needed by the system (%1 in %2).")
                                .arg(dropped, ix.name));
    // Rebuild the table without the column: the same SQL on both engines
    // (SQLCipher's older engine has no DROP COLUMN).
    QString createSql = info->sql;
    int open = int(createSql.indexOf(u'('));
    int close = int(createSql.lastIndexOf(u')'));
    if (open < 0 || close < open)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(table));
    // Split the column list at top-level commas, outside quotes.
    QStringList defs;
    QString cur;
    int depth = 0;
    QChar quote;
    for (int i = open + 1; i < close; ++i) {
        QChar c = createSql[i];
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            defs << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    defs << cur;
    QStringList kept;
    bool removed = false;
    static const QRegularExpression nameRe(QStringLiteral(
        "^\\s*(?:\"((?:[^\"]|\"\")*)\"|\\[([^\\]]*)\\]|`([^`]*)`|'([^']*)'|(\\S+))"));
    for (const QString& d : defs) {
        auto m = nameRe.match(d);
        QString name;
        for (int g = 1; g <= 5 && m.hasMatch(); ++g)
            if (m.capturedStart(g) >= 0) {
                name = m.captured(g);
                if (g == 1)
                    name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                break;
            }
        if (!removed && name.compare(dropped, Qt::CaseInsensitive) == 0) {
            removed = true;
            continue;
        }
        if (d.contains(dropped, Qt::CaseInsensitive) &&
            QRegularExpression(QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)\\b"),
                               QRegularExpression::CaseInsensitiveOption)
                .match(d)
                .hasMatch())
            throw DataError(QStringLiteral("Cannot delete a field that is part of an index or is "
                                           "needed by the system (%1).")
                                .arg(dropped));
        kept << d.trimmed();
    }
    if (!removed)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(table));
    const QString temp = QStringLiteral("kx_rebuild_") + info->name;
    QStringList keepCols;
    for (const auto& c : info->columns)
        if (c.name != dropped)
            keepCols << q(c.name);
    QStringList indexSql;
    for (const auto& row : queryRows(db,
                                     QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                    "type IN ('index','trigger') AND tbl_name = "
                                                    "? AND sql IS NOT NULL"),
                                     {info->name}))
        indexSql << row[0].toString();
    // The AutoInc counter goes on from where it was, not from the highest
    // remaining number: rows elsewhere may still hold the deleted ones.
    qint64 counter = -1;
    if (info->autoIncrement)
        for (const auto& row :
             queryRows(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"),
                       {info->name}))
            counter = row[0].toLongLong();
    bool outer = !db->inTransaction();
    // Dropping the old table must not delete (or cascade to) the rows that
    // refer to it: foreign keys are off for the rebuild, which SQLite allows
    // only outside a transaction.
    if (!outer && referencedByOthers(db, info->name))
        throw DataError(QStringLiteral("Cannot delete a field of table '%1' inside a transaction: "
                                       "other tables refer to it.")
                            .arg(table));
    if (outer)
        db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db->exec(outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT kx_rebuild"));
    try {
        db->exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        db->exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(q(temp), kept.join(QStringLiteral(", "))));
        db->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                     .arg(q(temp), keepCols.join(u','), q(info->name)));
        db->exec(QStringLiteral("DROP TABLE %1").arg(q(info->name)));
        db->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(temp), q(info->name)));
        for (const QString& s : indexSql)
            db->exec(s);
        if (counter >= 0)
            db->exec(
                QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = "
                               "%2; INSERT INTO sqlite_sequence (name, seq) SELECT %2, %1 "
                               "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name "
                               "= %2)")
                    .arg(counter)
                    .arg(u'\'' + QString(info->name).replace(u'\'', QStringLiteral("''")) + u'\''));
        db->exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        db->exec(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kx_rebuild"));
        if (outer)
            db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        try {
            if (outer)
                db->exec(QStringLiteral("ROLLBACK"));
            else
                db->exec(QStringLiteral("ROLLBACK TO kx_rebuild; RELEASE kx_rebuild"));
            db->exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
            if (outer)
                db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (...) {
        }
        throw;
    }
}

void jetDropIndex(const std::shared_ptr<SqliteDb>& db, const QString& table, const QString& index) {
    auto info = tableInfo(db, table);
    if (!info)
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(table));
    for (const auto& ix : indexesOf(db, *info))
        if (ix.name.compare(index, Qt::CaseInsensitive) == 0 && !ix.storedName.isEmpty() &&
            !ix.storedName.startsWith(QStringLiteral("sqlite_autoindex"))) {
            db->exec(QStringLiteral("DROP INDEX %1").arg(q(ix.storedName)));
            return;
        }
    throw DataError(QStringLiteral("Cannot find index '%1' on table '%2'.").arg(index, table));
}

} // namespace kx::data
