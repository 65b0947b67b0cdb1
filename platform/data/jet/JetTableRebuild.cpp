/*
 * Carries out Jet schema changes that the SQLite engines cannot do directly, by rebuilding the
 * table. jetDropColumn and jetAlterColumn look the table up, check the request against its columns
 * and indexes, and edit the column and constraint definitions split out of the stored CREATE TABLE
 * text. They then hand the result to rebuild. rebuild copies the rows into a new table, drops the
 * old one, renames the new one into its place, replays the saved index and trigger SQL and
 * restores the AutoInc counter. jetDropIndex drops an index by the name SQLite stores it under.
 * Failures are reported as DataError with Jet-style messages.
 */
#include "platform/data/jet/JetTableRebuild.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/JetCatalog.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace kx::data {

namespace {

// "name" quoted for SQLite (quoteSqlName, short).
QString q(const QString& name) {
    return quoteSqlName(name);
}

// Views and other non-table objects are refused as well as missing names, so the returned optional
// always holds a value.
std::optional<TableInfo> requireTable(const std::shared_ptr<SqliteDb>& db, const QString& table) {
    auto info = tableInfo(db, table);
    if (!info || info->type != u"table")
        throw DataError(QStringLiteral("The Microsoft Jet database engine cannot find the input "
                                       "table or query '%1'.")
                            .arg(table));
    return info;
}

// The table's column and constraint definitions, split at top-level commas
// outside quotes.
QStringList definitionsOf(const TableInfo& info) {
    // Only the text between the first "(" and the last ")" is split; an empty list of definitions
    // still yields one empty entry.
    const QString& createSql = info.sql;
    int open = int(createSql.indexOf(u'('));
    int close = int(createSql.lastIndexOf(u')'));
    if (open < 0 || close < open)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(info.name));
    QStringList defs;
    QString cur;
    int depth = 0;
    QChar quote;
    // For example, "a INT, b NUMERIC(10,2), CHECK (a > 0)" gives three entries: the comma inside
    // NUMERIC(10,2) is at depth 1, so it does not split.
    for (int i = open + 1; i < close; ++i) {
        QChar c = createSql[i];
        // Inside a quote everything is copied as is, brackets and commas included; a doubled quote
        // closes and at once reopens it, so it is kept whole.
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        // The opening quote character is not skipped: it falls through to be appended with the
        // rest.
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            defs << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    defs << cur.trimmed();
    return defs;
}

// The name a column definition starts with.
QString definedName(const QString& def) {
    // Groups 1 to 4 take a double-quoted, bracketed, backticked or single-quoted name, and group 5
    // takes the first bare word; only group 1 has its doubled quotes undone. Blank text gives an
    // empty name.
    static const QRegularExpression nameRe(QStringLiteral(
        "^\\s*(?:\"((?:[^\"]|\"\")*)\"|\\[([^\\]]*)\\]|`([^`]*)`|'([^']*)'|(\\S+))"));
    auto m = nameRe.match(def);
    for (int g = 1; g <= 5 && m.hasMatch(); ++g)
        if (m.capturedStart(g) >= 0) {
            QString name = m.captured(g);
            if (g == 1)
                name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            return name;
        }
    return {};
}

bool isConstraint(const QString& def) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Table constraints, unlike column definitions, start with one of these keywords.
    return re.match(def).hasMatch();
}

// True when a foreign key of another table refers to table. (SQLCipher's
// engine has no pragma functions, so each table is asked.)
bool referencedByOthers(const std::shared_ptr<SqliteDb>& db, const QString& table) {
    // Column 2 of each foreign_key_list row is the referenced table, compared case-insensitively.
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

// Rebuilds the table with defs, copying columns; its indexes and triggers
// are made again. One transaction (a savepoint inside an open one); the same
// SQL on both engines (SQLCipher's older engine has no DROP COLUMN).
void rebuild(const std::shared_ptr<SqliteDb>& db, const TableInfo& info, const QStringList& defs,
             const QStringList& columns) {
    // For table Orders the copy is built as kx_rebuild_Orders.
    const QString temp = QStringLiteral("kx_rebuild_") + info.name;
    QStringList quoted;
    for (const QString& c : columns)
        quoted << q(c);
    QStringList indexSql;
    // DROP TABLE removes the table's indexes and triggers, so their SQL is saved first; rows with
    // NULL sql are the automatic indexes of UNIQUE and PRIMARY KEY constraints, which the
    // definitions recreate themselves.
    for (const auto& row : queryRows(db,
                                     QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                    "type IN ('index','trigger') AND tbl_name = "
                                                    "? AND sql IS NOT NULL"),
                                     {info.name}))
        indexSql << row[0].toString();
    // The AutoInc counter goes on from where it was, not from the highest
    // remaining number: rows elsewhere may still hold the deleted ones.
    qint64 counter = -1;
    if (info.autoIncrement)
        for (const auto& row : queryRows(
                 db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {info.name}))
            counter = row[0].toLongLong();
    // With no transaction open, the rebuild runs in its own transaction with foreign keys off;
    // inside one it uses a savepoint, which is allowed only when no other table refers to this
    // one.
    bool outer = !db->inTransaction();
    // Dropping the old table must not delete (or cascade to) the rows that
    // refer to it: foreign keys are off for the rebuild, which SQLite allows
    // only outside a transaction.
    if (!outer && referencedByOthers(db, info.name))
        throw DataError(QStringLiteral("Cannot change table '%1' inside a transaction: other "
                                       "tables refer to it.")
                            .arg(info.name));
    if (outer)
        db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db->exec(outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT kx_rebuild"));
    try {
        // With legacy_alter_table on, the RENAME below renames only the table itself and does not
        // rewrite references to it in other schema objects.
        db->exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        db->exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(q(temp), defs.join(QStringLiteral(", "))));
        // The same column list is used on both sides, so values are matched by name; under ALTER
        // COLUMN they take the new definition's type.
        db->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                     .arg(q(temp), quoted.join(u','), q(info.name)));
        db->exec(QStringLiteral("DROP TABLE %1").arg(q(info.name)));
        db->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(temp), q(info.name)));
        for (const QString& s : indexSql)
            db->exec(s);
        // Example: seq was 50 and the highest remaining id is 40; copying the rows sets seq to 40,
        // and max(seq, 50) puts it back to 50. The INSERT adds the row when copying left none. The
        // name is inlined as a literal with its quotes doubled.
        if (counter >= 0)
            db->exec(
                QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = "
                               "%2; INSERT INTO sqlite_sequence (name, seq) SELECT %2, %1 "
                               "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name "
                               "= %2)")
                    .arg(counter)
                    .arg(u'\'' + QString(info.name).replace(u'\'', QStringLiteral("''")) + u'\''));
        db->exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        db->exec(outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kx_rebuild"));
        if (outer)
            db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        // Errors while undoing are swallowed, so the exception rethrown below is the one that
        // stopped the rebuild.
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

} // namespace

void jetDropColumn(const std::shared_ptr<SqliteDb>& db, const QString& table,
                   const QString& column) {
    auto info = requireTable(db, table);
    int drop = -1;
    // Names are compared case-insensitively; with several matches, the last one is taken.
    for (int i = 0; i < info->columns.size(); ++i)
        if (info->columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            drop = i;
    if (drop < 0)
        throw DataError(
            QStringLiteral("Field '%1' does not exist in table '%2'.").arg(column, table));
    // The rebuilt table would have no column, so this case is refused.
    if (info->columns.size() == 1)
        throw DataError(QStringLiteral("A table must have at least one field."));
    const QString dropped = info->columns[drop].name;
    // Any index that uses the column blocks the drop, rather than the index being dropped along
    // with it.
    for (const auto& ix : indexesOf(db, *info))
        if (ix.columns.contains(dropped, Qt::CaseInsensitive))
            throw DataError(QStringLiteral("Cannot delete a field that is part of an index or is "
                                           "needed by the system (%1 in %2).")
                                .arg(dropped, ix.name));
    QStringList kept;
    bool removed = false;
    // Only the first definition whose name matches is removed; later entries with the same name
    // are kept.
    for (const QString& d : definitionsOf(*info)) {
        if (!removed && definedName(d).compare(dropped, Qt::CaseInsensitive) == 0) {
            removed = true;
            continue;
        }
        // The test is a plain substring match on the constraint text, so a constraint that only
        // contains the name inside a longer word is refused too.
        if (d.contains(dropped, Qt::CaseInsensitive) && isConstraint(d))
            throw DataError(QStringLiteral("Cannot delete a field that is part of an index or is "
                                           "needed by the system (%1).")
                                .arg(dropped));
        kept << d;
    }
    // The definitions text has no entry for a column that tableInfo reports, so the table is not
    // rebuilt.
    if (!removed)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(table));
    // The name as stored is compared exactly, so every other column is copied.
    QStringList keepCols;
    for (const auto& c : info->columns)
        if (c.name != dropped)
            keepCols << c.name;
    rebuild(db, *info, kept, keepCols);
}

void jetAlterColumn(const std::shared_ptr<SqliteDb>& db, const QString& table,
                    const QString& column, const QString& definition) {
    auto info = requireTable(db, table);
    int at = -1;
    for (int i = 0; i < info->columns.size(); ++i)
        if (info->columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        throw DataError(
            QStringLiteral("Field '%1' does not exist in table '%2'.").arg(column, table));
    // The rowid alias holds the AutoInc value, so its type must not change.
    if (at == info->rowidAlias)
        throw DataError(QStringLiteral("Cannot change the data type of the AutoInc field '%1'.")
                            .arg(info->columns[at].name));
    QStringList defs = definitionsOf(*info);
    bool replaced = false;
    // Constraints are skipped so that a constraint entry whose first word equals the column name
    // is not overwritten.
    for (QString& d : defs)
        if (!replaced && !isConstraint(d) &&
            definedName(d).compare(info->columns[at].name, Qt::CaseInsensitive) == 0) {
            // The column keeps its name as stored.
            d = q(info->columns[at].name) + u' ' + definition;
            replaced = true;
        }
    if (!replaced)
        throw DataError(QStringLiteral("The table '%1' cannot be rebuilt.").arg(table));
    // Every column is copied, the altered one included.
    QStringList all;
    for (const auto& c : info->columns)
        all << c.name;
    rebuild(db, *info, defs, all);
}

void jetDropIndex(const std::shared_ptr<SqliteDb>& db, const QString& table, const QString& index) {
    // Unlike requireTable, this lookup does not check that the object is a table.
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
