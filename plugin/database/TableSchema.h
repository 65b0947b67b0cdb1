// What the schema actions offer other parts: whether a table or view exists,
// and the field list of a table object as names or as field definitions.
//
//   if (TableExistsIn(db, "Orders", false, false)) ...
//   std::string header = DescribeFields(t, false, true, ",", true, false, true);
#pragma once

#include <string>
#include <string_view>

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// Whether name (any case) is a table or view of db (system tables left out)
// or, with includeResultOnly, the name of one of db's result-only table
// objects. With useCache the names are read once and kept in
// db.CachedTableNames() until their owner clears it. A failure is reported
// and answers false.
bool TableExistsIn(TADOForm& db, std::string_view name, bool useCache, bool includeResultOnly);

// The grid's columns of t in display order, separated by delimiter: the
// title caption (useTitles) or field name, in double quotes when it holds a
// blank; withTypes appends the field kind with its size, " Required",
// " PrimaryKey" and " Default=<value>" as the field definition language
// writes them; quoteEach encloses every entry in double quotes. Skips
// fields that cannot travel as text (skipNonTransferable) and hidden
// columns (skipHidden).
std::string DescribeFields(TADOTableForm& t, bool withTypes, bool quoteEach,
                           std::string_view delimiter, bool skipNonTransferable, bool useTitles,
                           bool skipHidden);

} // namespace kx::plugin
