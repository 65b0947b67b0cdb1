// ALTER TABLE as Jet has it and SQLite does not: dropping a column rebuilds
// the table, and an index is dropped by its Jet name.
#pragma once

#include <QString>
#include <memory>

namespace kx::data {

class SqliteDb;

// Drops column from table by rebuilding the table without it, with its rows,
// indexes and triggers, in one transaction (a savepoint inside an open one):
// the table is rebuilt whole or left as it was. The same SQL runs on both
// engines. Throws DataError with Jet's messages for a missing table or field,
// the last field, and a field an index or constraint needs.
void jetDropColumn(const std::shared_ptr<SqliteDb>& db, const QString& table,
                   const QString& column);

// Gives column of table the definition ("TYPE [NOT NULL] [DEFAULT ...]", in
// SQLite's words) by rebuilding the table as jetDropColumn does; the rows'
// values are converted by the new type's affinity. The AutoInc column cannot
// change. Throws DataError.
void jetAlterColumn(const std::shared_ptr<SqliteDb>& db, const QString& table,
                    const QString& column, const QString& definition);

// Drops the index that Jet names index (any letter case) on table; the rowid
// key and SQLite's own indexes cannot be dropped. Throws DataError.
void jetDropIndex(const std::shared_ptr<SqliteDb>& db, const QString& table, const QString& index);

} // namespace kx::data
