// Translation of Jet SQL, as the plug-in writes it, into SQL that both the
// system SQLite and SQLCipher's older engine run. Works on tokens, so quoted
// literals are never rewritten; what it does not know passes through
// unchanged. docs/jet-sql.md lists what is translated.
#pragma once

#include "platform/data/DataType.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kx::data {

struct JetStatement {
    enum class Kind {
        Sql,             // run sql as it is
        DropColumn,      // ALTER TABLE table DROP column: done by rebuilding the table
        DropIndex,       // DROP INDEX index ON table: the engine finds the stored name
        Refused,         // a Jet construct the engine does not do; name says which
        SelectInto,      // SELECT ... INTO table: sql is the SELECT without INTO
        AlterColumn,     // ALTER TABLE table ALTER COLUMN name: sql is the new definition
        Crosstab,        // TRANSFORM ... PIVOT: the parts below, translated
        CreateProcedure, // CREATE PROCEDURE name (parts[0]) AS parts[1], in Jet SQL
        DropProcedure,   // DROP PROCEDURE name
        Execute,         // EXECUTE name: parts are the translated arguments
    };
    Kind kind = Kind::Sql;
    QString sql;
    QString table;
    QString name; // the column or index
    // Crosstab: "SELECT list", "FROM ... [WHERE ...]", "[GROUP BY ...] [HAVING
    // ...] [ORDER BY ...]", the aggregate's function, its argument, the
    // pivot expression, then the IN list's items (none: every value found).
    QStringList parts;
};

// Splits text at ";" outside literals and translates each non-empty
// statement. Never throws; malformed input comes out for SQLite to reject.
QList<JetStatement> translateJetSql(const QString& text);

// The names a PARAMETERS declaration ("a Long, [b c] Text(10)") declares, in order.
QStringList jetParameterNames(const QString& declaration);

// "name" with inner double quotes doubled.
QString quoteSqlName(const QString& name);

// The name under which SQLite stores index `index` of `table`; primary
// indexes (WITH PRIMARY) carry a different separator.
QString storedIndexName(const QString& table, const QString& index, bool primary);
// Splits a stored index name back; false when it does not follow the pattern.
bool parseStoredIndexName(const QString& stored, const QString& table, QString* index,
                          bool* primary);

// Jet's text form of a date-time as stored: "yyyy-MM-dd HH:mm:ss" (with
// ".zzz" when there are milliseconds).
QString jetDateTimeText(const QDateTime& dt);

} // namespace kx::data
