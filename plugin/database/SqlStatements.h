// SQL statements of a database: running any statement text (rows go to a
// table object), the first table a SELECT names, and the requery actions.
#pragma once

#include <string>
#include <string_view>

namespace kx::plugin {

class TADOForm;

// Runs statement text sql on db. A query that names a table (or any text
// with a result table) loads its rows into the table object of that name,
// made when needed (result-only when resultTable is no table of db). Other
// texts run without rows: split at ";" outside double quotes under Jet, as one
// text elsewhere. DROP TABLE closes the table objects it left stale. Errors
// are reported; pieces run before a failing one stay run.
void ExecuteSql(TADOForm& db, std::string_view sql, std::string_view resultTable);

// The first table named after FROM (brackets, quotes and backquotes removed,
// qualified names kept whole), or "" when there is none.
std::string TableNameFromSql(std::string_view sql);

// vrnQuery: reloads the open table object with the rows that match the
// condition (all rows when it is empty).
void QueryTable(TADOForm& db, const std::string& table, const std::string& condition);

// vrnShowAll: reloads the open table object with all rows.
void ShowAllRows(TADOForm& db, const std::string& table);

} // namespace kx::plugin
