// SQL texts of the schema actions: names made safe for the provider, and the
// field-definition language ("Name String(50) Required DEFAULT=abc")
// translated into a column definition.
//
//   TableKeys keys;
//   std::string col = FieldDefinitionToSql("ID AutoInc PrimaryKey", keys, pkOdbc);
//   // col == "ID INT AUTO_INCREMENT KEY", keys.Constraints(pkOdbc) == "PRIMARY KEY ID (ID)"
#pragma once

#include "plugin/objects/ProviderDialect.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
// other name enclosed for the provider (ProviderDialect::EncloseName).
// Throws SqlTextError for an empty name, one with control characters, and
// under Jet one holding "[", "]", ";" or a double quote (Jet has no escape
// for them and splits its texts at ";").
std::string SqlName(const ProviderDialect& dialect, std::string_view name);

// A table or view name for SQL on db: BracketTableName for a plain name,
// otherwise as SqlName. Throws SqlTextError as SqlName.
std::string SqlTableName(const TADOForm& db, std::string_view name);

// The PrimaryKey and Key fields of one table where they do not stand in the
// column definitions (outside Jet), in the order they were given.
class TableKeys {
public:
    void AddPrimary(std::string name) { keys_.push_back({true, std::move(name)}); }
    void AddKey(std::string name) { keys_.push_back({false, std::move(name)}); }

    // The table constraints: "PRIMARY KEY n (n)" and "KEY n (n)" for each
    // field in order, or, where dialect makes one primary key of them all,
    // "PRIMARY KEY (a, b)" first and then "KEY (n)" for each Key field that
    // is not indexed apart.
    std::vector<std::string> ConstraintList(const ProviderDialect& dialect) const;
    // ConstraintList joined with "," CR between them; "" without any.
    std::string Constraints(const ProviderDialect& dialect) const;
    // The statements that index Key fields after table is made, where dialect
    // declares no index in a table ("CREATE INDEX ON t (n)"); none elsewhere.
    std::vector<std::string> IndexStatements(const ProviderDialect& dialect,
                                             const std::string& table) const;

private:
    struct Key {
        bool primary;
        std::string name;
    };
    std::vector<Key> keys_;
};

// Translates one field definition into a column definition for dialect. Its
// PrimaryKey and Key words outside Jet, and a key for an AutoInc field where
// the dialect needs one, are added to keys. An empty (or blank) definition
// gives "". Throws SqlTextError for a name, type word, size, modifier or
// default value that could change the statement.
std::string FieldDefinitionToSql(std::string_view definition, TableKeys& keys,
                                 const ProviderDialect& dialect);

} // namespace kx::plugin
