// SELECT ... INTO as Jet has it: a new table made from a query's columns and
// filled with its rows.
#pragma once

#include "platform/data/DataType.h"

#include <QString>
#include <QVector>
#include <memory>

namespace kx::data {

class SqliteDb;

// Creates table with the columns of select (their declared types where they
// come from a table, else the type of their first value) and inserts the
// rows, in one transaction (a savepoint inside an open one). binds are the
// select's parameter values. Returns the number of rows. Throws DataError;
// an existing table is Jet's "Table 'x' already exists.".
std::int64_t jetSelectInto(const std::shared_ptr<SqliteDb>& db, const QString& table,
                           const QString& select, const QVector<Value>& binds);

} // namespace kx::data
