// The embedded engine's RowInserter: one prepared INSERT per set of columns
// that have values, so that table defaults fill the others.
#pragma once

#include "platform/data/Session.h"

#include <memory>

namespace kx::data {

class SqliteDb;

// An inserter into table (as named in the file) for columns; throws
// DataError when the table or a column is unknown.
std::unique_ptr<RowInserter> openJetRowInserter(std::shared_ptr<SqliteDb> db, const QString& table,
                                                const QStringList& columns);

} // namespace kx::data
