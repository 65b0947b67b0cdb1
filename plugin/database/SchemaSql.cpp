/*
 * Turns user-supplied names and field definitions into SQL fragments, checking every piece byte by
 * byte. A plain name passes as it is; any other name is enclosed by the dialect or refused with
 * SqlTextError. FieldDefinitionToSql parses "name type modifiers…", maps the type word through
 * FindFieldWord and the dialect, and renders defaults by the column's default kind. Keys that
 * cannot sit in the column are collected in TableKeys, whose methods later render them as table
 * constraints or as separate index statements, depending on the dialect flags.
 */
#include "plugin/database/SchemaSql.h"

#include "plugin/base/Tokens.h"
#include "plugin/objects/DBForm.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace kx::plugin {

namespace {

bool IsWordByte(unsigned char c) {
    // Bytes of 0x80 and above count as word bytes, so UTF-8 letters keep a name plain.
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// Empty text passes, so callers test for emptiness themselves.
bool IsWordText(std::string_view text) {
    for (unsigned char c : text) {
        if (!IsWordByte(c)) {
            return false;
        }
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void Refuse(std::string_view what, std::string_view text) {
    throw SqlTextError(std::string(what) + " " + std::string(text) +
                       " cannot be used in an SQL statement.");
}

// "(50)", "(10,2)": digits, letters, blanks and commas in one pair of parentheses.
bool IsSafeSizeSuffix(std::string_view size) {
    // "(10,2)" and "(50)" pass; text outside the parentheses or a semicolon inside fails, while
    // "()" passes.
    if (size.size() < 2 || size.front() != '(' || size.back() != ')') {
        return false;
    }
    for (unsigned char c : size.substr(1, size.size() - 2)) {
        if (!std::isalnum(c) && c != '_' && c != ',' && c != ' ') {
            return false;
        }
    }
    return true;
}

// A type word written out: words separated by single blanks ("DOUBLE PRECISION").
bool IsSafeTypeWord(std::string_view word) {
    for (unsigned char c : word) {
        if (!std::isalnum(c) && c != '_' && c != ' ') {
            return false;
        }
    }
    return true;
}

// A default that is not put in apostrophes: a number, a word (TRUE, NULL,
// CURRENT_TIMESTAMP), a call without arguments (Now()) or a #date# literal.
bool IsSafeBareDefault(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    // A #…# literal may hold only letters, digits, blanks and "/-:.".
    if (value.size() >= 2 && value.front() == '#' && value.back() == '#') {
        for (unsigned char c : value.substr(1, value.size() - 2)) {
            if (!std::isalnum(c) && std::string_view("/-:. ").find(c) == std::string_view::npos) {
                return false;
            }
        }
        return true;
    }
    std::string_view v = value;
    // The call form needs a word before the "()" that does not start with a digit: "Now()" passes,
    // while "()" alone has no word and fails at the '(' check below.
    if (v.size() > 2 && v.substr(v.size() - 2) == "()") {
        v.remove_suffix(2);
        return IsWordText(v) && !std::isdigit(static_cast<unsigned char>(v.front()));
    }
    // One leading sign is allowed: "-1.5e3" passes, but "1e+3" fails because of the inner '+'.
    if (v.front() == '-' || v.front() == '+') {
        v.remove_prefix(1);
    }
    if (v.empty()) {
        return false;
    }
    // Numbers with decimals and exponents; words; nothing else.
    for (unsigned char c : v) {
        if (!std::isalnum(c) && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

// Apostrophes are doubled: O'Brien becomes 'O''Brien'.
std::string QuoteText(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// A date-time default written as a literal ("#2024-01-31#", "2024-01-31
// 12:00:00"): its text without the "#"s; nullopt for a word or call.
std::optional<std::string> DateDefaultText(std::string_view value) {
    std::string_view v = value;
    // The #…# form is unwrapped. A bare literal must start with a digit, so "Now()" gives nullopt
    // and falls to the bare-default check.
    if (v.size() >= 2 && v.front() == '#' && v.back() == '#') {
        v = v.substr(1, v.size() - 2);
    } else if (v.empty() || !std::isdigit(static_cast<unsigned char>(v.front()))) {
        return std::nullopt;
    }
    for (unsigned char c : v) {
        if (!std::isdigit(c) && std::string_view("/-:. ").find(c) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    return std::string(v);
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

} // namespace

// Without OnePrimaryKeyConstraint, each key becomes its own constraint named after its column, as
// in "PRIMARY KEY id (id)". With it, all primary columns share one "PRIMARY KEY (id, code)", and
// plain keys become "KEY (x)" unless KeysAsIndexes leaves them to IndexStatements.
std::vector<std::string> TableKeys::ConstraintList(const ProviderDialect& dialect) const {
    std::vector<std::string> out;
    if (!dialect.OnePrimaryKeyConstraint()) {
        for (const Key& k : keys_) {
            out.push_back((k.primary ? "PRIMARY KEY " : "KEY ") + k.name + " (" + k.name + ")");
        }
        return out;
    }
    std::vector<std::string> primary;
    for (const Key& k : keys_) {
        if (k.primary) {
            primary.push_back(k.name);
        }
    }
    if (!primary.empty()) {
        out.push_back("PRIMARY KEY (" + JoinNames(primary) + ")");
    }
    if (!dialect.KeysAsIndexes()) {
        for (const Key& k : keys_) {
            if (!k.primary) {
                out.push_back("KEY (" + k.name + ")");
            }
        }
    }
    return out;
}

std::string TableKeys::Constraints(const ProviderDialect& dialect) const {
    std::string out;
    for (const std::string& c : ConstraintList(dialect)) {
        // Joined with ",\r" to match the column layout of CREATE TABLE.
        out += (out.empty() ? "" : ",\r") + c;
    }
    return out;
}

std::vector<std::string> TableKeys::IndexStatements(const ProviderDialect& dialect,
                                                    const std::string& table) const {
    std::vector<std::string> out;
    // Only KeysAsIndexes dialects get statements, one unnamed CREATE INDEX for each non-primary
    // key.
    if (!dialect.KeysAsIndexes()) {
        return out;
    }
    for (const Key& k : keys_) {
        if (!k.primary) {
            // The server names the index; index names are shared by a schema.
            out.push_back("CREATE INDEX ON " + table + " (" + k.name + ")");
        }
    }
    return out;
}

bool IsPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    size_t start = 0;
    while (true) {
        // Each dot-separated part must be a non-empty word: "dbo.Orders" is plain, while "a..b",
        // ".a" and "a." are not.
        const size_t dot = name.find('.', start);
        const std::string_view part = name.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || !IsWordText(part)) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

std::string SqlName(const ProviderDialect& dialect, std::string_view name) {
    // The checks run in order: empty throws, plain is returned unchanged, control characters are
    // refused, and a nullopt from the dialect is refused.
    if (name.empty()) {
        throw SqlTextError("A name is missing in an SQL statement.");
    }
    if (IsPlainName(name)) {
        return std::string(name);
    }
    if (HasControlCharacter(name)) {
        Refuse("The name", name);
    }
    std::optional<std::string> enclosed = dialect.EncloseName(name);
    if (!enclosed) {
        Refuse("The name", name);
    }
    return *enclosed;
}

std::string SqlTableName(const TADOForm& db, std::string_view name) {
    // Plain table names go through BracketTableName; others are quoted like any other name.
    if (IsPlainName(name)) {
        return BracketTableName(db, name);
    }
    return SqlName(db.Dialect(), name);
}

std::string FieldDefinitionToSql(std::string_view definition, TableKeys& keys,
                                 const ProviderDialect& dialect) {
    // Leading blanks would take the place of the name ("a Integer; b String").
    const std::string text = Trim(definition);
    if (text.empty()) {
        return {};
    }
    // Only the first six quote-aware, blank-separated tokens are read (the name, the type and up
    // to four modifiers); anything after them is ignored.
    std::array<std::string, 6> parts;
    size_t pos = 0;
    for (std::string& part : parts) {
        std::string token;
        NextQuotedToken(text, pos, ' ', token);
        part = Trim(token);
    }
    const std::string name = SqlName(dialect, Unquote(parts[0], '"'));

    std::string typeWord = parts[1];
    std::string size;
    // The size is split off at the first '(': "VARCHAR(50)" gives "VARCHAR" and "(50)".
    if (const size_t open = typeWord.find('('); open != std::string::npos) {
        size = typeWord.substr(open);
        typeWord.erase(open);
    }
    if (!size.empty() && !IsSafeSizeSuffix(size)) {
        Refuse("The field size", size);
    }
    const std::optional<FieldWord> word = FindFieldWord(typeWord);
    std::optional<ColumnType> column;
    if (word) {
        column = dialect.ColumnTypeOf(*word, size);
    }
    // An unknown word, or a known word that the dialect does not map, is used as written with its
    // size, and its defaults are treated as text.
    if (!column) {
        // A word the provider takes as written, size and all.
        if (!IsSafeTypeWord(typeWord)) {
            Refuse("The field type", typeWord);
        }
        column = ColumnType{typeWord + size, "", dnText};
    }
    std::string extras = column->extras;

    bool keyed = false;
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string& modifier = parts[i];
        if (modifier.empty()) {
            continue;
        }
        if (SameText(modifier, "Required") || SameText(modifier, "NotNull")) {
            extras += " NOT NULL";
        } else if (SameText(modifier, "PrimaryKey")) {
            keyed = true;
            // KeysInColumn dialects mark the key in the column itself; other dialects record it in
            // keys for the table-level constraints.
            if (dialect.KeysInColumn()) {
                extras += " PRIMARY KEY";
            } else {
                keys.AddPrimary(name);
            }
        } else if (SameText(modifier, "Key")) {
            keyed = true;
            if (dialect.KeysInColumn()) {
                extras += " KEY";
            } else {
                keys.AddKey(name);
            }
        } else if (modifier.size() >= 8 && SameText(modifier.substr(0, 8), "DEFAULT=")) {
            std::string value = Unquote(modifier.substr(8), '"');
            std::optional<std::string> date;
            if (column->defaults == dnDate) {
                date = DateDefaultText(value);
            }
            // Text defaults are always quoted. They are refused if they contain control
            // characters, or ';' or '"' when the dialect splits statements.
            if (column->defaults == dnText) {
                // Jet texts are split at ";" and double quotes protect them.
                if (HasControlCharacter(value) ||
                    (dialect.SplitsStatements() &&
                     value.find_first_of(";\"") != std::string::npos)) {
                    Refuse("The default value", value);
                }
                value = QuoteText(value);
            } else if (date) {
                value = QuoteText(*date);
            } else if (!IsSafeBareDefault(value)) {
                Refuse("The default value", value);
            }
            extras += " DEFAULT " + value;
        } else {
            // Any other single word is appended in upper case: "unique" adds " UNIQUE".
            if (!IsWordText(modifier)) {
                Refuse("The field modifier", modifier);
            }
            extras += " " + UpperCase(modifier);
        }
    }
    // An AutoInc field declared without a key gets a plain key when the dialect requires one; a
    // word not found in FindFieldWord never compares equal here.
    if (word == fwAutoInc && !keyed && dialect.AutoIncNeedsKey()) {
        keys.AddKey(name);
    }
    // "Qty Integer Required" yields "Qty", the dialect's integer type and " NOT NULL".
    return name + " " + column->type + extras;
}

} // namespace kx::plugin
