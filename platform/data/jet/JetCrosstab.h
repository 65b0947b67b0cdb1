// TRANSFORM ... PIVOT as Jet has it: a query with a column for each value of
// the pivot expression, made into one SQLite SELECT.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kx::data {

class SqliteDb;

// The SELECT for a crosstab whose translated parts are those of
// JetStatement::parts: the select list, then one column per pivot value (the
// IN list's, else every value the rows give, in ascending order; Null is
// named "<>"), each the aggregate over the rows with that value. Throws
// DataError; parameters are not supported.
QString jetCrosstabSql(const std::shared_ptr<SqliteDb>& db, const QStringList& parts);

} // namespace kx::data
