// The ODBC provider's RowInserter: statements prepared once on the session's
// own connection, so that rows join the session's transaction, each sending
// up to 256 rows that give the same columns in one round trip.
#pragma once

#include "platform/data/Session.h"

#include <sql.h>

namespace kx::data {

// An inserter into the table quotedTable for quotedColumns (names already
// enclosed for the server). Values are bound with the types the server
// reports for those columns. Throws DataError when the server does not know
// the table or a column.
std::unique_ptr<RowInserter> openOdbcRowInserter(SQLHDBC dbc, const QString& quotedTable,
                                                 const QStringList& quotedColumns);

} // namespace kx::data
