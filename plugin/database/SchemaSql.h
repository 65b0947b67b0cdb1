// SQL texts of the schema actions: names made safe for the provider, and the
// field-definition language ("Name String(50) Required DEFAULT=abc")
// translated into a column definition.
//
//   std::string constraints;
//   std::string col = FieldDefinitionToSql("ID AutoInc PrimaryKey", constraints, pkOdbc);
//   // col == "ID INT AUTO_INCREMENT KEY", constraints == "PRIMARY KEY ID (ID)"
#pragma once

#include "plugin/objects/ProviderDialect.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::plugin {

class TADOForm;

// A name or value that cannot be put into an SQL text safely.
class SqlTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether name can stand in SQL as it is: parts of letters, digits, "_", "$"
// and non-ASCII characters, joined by single "." (a qualified name).
bool IsPlainName(std::string_view name);

// A field or index name for SQL in dialect: a plain name as it is; any
// other name enclosed for the provider ("[...]" under Jet, "\"...\"" with
// inner quotes doubled elsewhere). Throws SqlTextError for an empty name, one
// with control characters, and under Jet one holding "[", "]", ";" or a
// double quote (Jet has no escape for them and splits its texts at ";").
std::string SqlName(const ProviderDialect& dialect, std::string_view name);

// A table or view name for SQL on db: BracketTableName for a plain name,
// otherwise as SqlName. Throws SqlTextError as SqlName.
std::string SqlTableName(const TADOForm& db, std::string_view name);

// Translates one field definition into a column definition for dialect. Table
// constraints (PRIMARY KEY / KEY outside Jet) are appended to constraints,
// after "," CR when it is not empty. An empty (or blank) definition gives "".
// Throws SqlTextError for a name, type word, size, modifier or default value
// that could change the statement.
std::string FieldDefinitionToSql(std::string_view definition, std::string& constraints,
                                 const ProviderDialect& dialect);

} // namespace kx::plugin
