#include "plugin/database/SchemaSql.h"

#include "plugin/base/Tokens.h"
#include "plugin/objects/DBForm.h"

#include <array>
#include <cctype>

namespace kx::plugin {

namespace {

bool IsWordByte(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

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

enum TypeIndex {
    tiString,
    tiChar,
    tiMemo,
    tiBoolean,
    tiInteger,
    tiBigInt,
    tiAutoInc,
    tiCurrency,
    tiFloat,
    tiDate,
    tiTime,
    tiDateTime,
    tiPicture,
    tiCount
};

struct TypeWord {
    const char* word;
    const char* sql;
};

constexpr std::array<TypeWord, tiCount> kTypeWords = {{{"String", "VARCHAR"},
                                                       {"Char", "CHAR"},
                                                       {"Memo", "TEXT"},
                                                       {"Boolean", "BIT"},
                                                       {"Integer", "INT"},
                                                       {"BigInt", "BIGINT"},
                                                       {"AutoInc", "AUTOINC"},
                                                       {"Currency", "CURRENCY"},
                                                       {"Float", "FLOAT"},
                                                       {"Date", "DATE"},
                                                       {"Time", "TIME"},
                                                       {"DateTime", "DATETIME"},
                                                       {"Picture", "LONGBINARY"}}};

// The index of a type word, or -1.
int FindTypeWord(std::string_view word) {
    for (size_t i = 0; i < kTypeWords.size(); ++i) {
        if (SameText(word, kTypeWords[i].word)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// "(50)", "(10,2)": digits, letters, blanks and commas in one pair of parentheses.
bool IsSafeSizeSuffix(std::string_view size) {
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
    if (value.size() >= 2 && value.front() == '#' && value.back() == '#') {
        for (unsigned char c : value.substr(1, value.size() - 2)) {
            if (!std::isalnum(c) && std::string_view("/-:. ").find(c) == std::string_view::npos) {
                return false;
            }
        }
        return true;
    }
    std::string_view v = value;
    if (v.size() > 2 && v.substr(v.size() - 2) == "()") {
        v.remove_suffix(2);
        return IsWordText(v) && !std::isdigit(static_cast<unsigned char>(v.front()));
    }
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

} // namespace

bool IsPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    size_t start = 0;
    while (true) {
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
    if (IsPlainName(name)) {
        return BracketTableName(db, name);
    }
    return SqlName(db.Dialect(), name);
}

std::string FieldDefinitionToSql(std::string_view definition, std::string& constraints,
                                 const ProviderDialect& dialect) {
    // Leading blanks would take the place of the name ("a Integer; b String").
    const std::string text = Trim(definition);
    if (text.empty()) {
        return {};
    }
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
    if (const size_t open = typeWord.find('('); open != std::string::npos) {
        size = typeWord.substr(open);
        typeWord.erase(open);
    }
    if (!size.empty() && !IsSafeSizeSuffix(size)) {
        Refuse("The field size", size);
    }
    const int found = FindTypeWord(typeWord);
    const int index = found < 0 ? tiString : found;

    std::string type;
    std::string extras;
    auto useWords = [&](const ColumnTypeWords& words) {
        type = words.type;
        extras = words.extras;
        if (words.size) {
            size = words.size;
        }
    };
    switch (found) {
    case tiAutoInc:
        useWords(dialect.AutoIncType());
        break;
    case tiBigInt:
        useWords(dialect.BigIntType());
        break;
    case tiCurrency:
        useWords(dialect.CurrencyType());
        break;
    case tiPicture:
        useWords(dialect.PictureType());
        break;
    case -1:
        if (!IsSafeTypeWord(typeWord)) {
            Refuse("The field type", typeWord);
        }
        type = typeWord;
        break;
    default:
        type = kTypeWords[static_cast<size_t>(found)].sql;
        break;
    }
    if (dialect.DropsNumericSizes() &&
        (found == tiInteger || found == tiBigInt || found == tiAutoInc || found == tiCurrency ||
         found == tiFloat)) {
        size.clear();
    }

    auto addConstraint = [&](const std::string& constraint) {
        if (!constraints.empty()) {
            constraints += ",\r";
        }
        constraints += constraint;
    };
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string& word = parts[i];
        if (word.empty()) {
            continue;
        }
        if (SameText(word, "Required") || SameText(word, "NotNull")) {
            extras += " NOT NULL";
        } else if (SameText(word, "PrimaryKey")) {
            if (dialect.KeysInColumn()) {
                extras += " PRIMARY KEY";
            } else {
                addConstraint("PRIMARY KEY " + name + " (" + name + ")");
            }
        } else if (SameText(word, "Key")) {
            if (dialect.KeysInColumn()) {
                extras += " KEY";
            } else {
                addConstraint("KEY " + name + " (" + name + ")");
            }
        } else if (word.size() >= 8 && SameText(word.substr(0, 8), "DEFAULT=")) {
            std::string value = Unquote(word.substr(8), '"');
            if (index == tiString || index == tiChar || index == tiMemo) {
                // Jet texts are split at ";" and double quotes protect them.
                if (HasControlCharacter(value) ||
                    (dialect.SplitsStatements() &&
                     value.find_first_of(";\"") != std::string::npos)) {
                    Refuse("The default value", value);
                }
                value = QuoteText(value);
            } else if (!IsSafeBareDefault(value)) {
                Refuse("The default value", value);
            }
            extras += " DEFAULT " + value;
        } else {
            if (!IsWordText(word)) {
                Refuse("The field modifier", word);
            }
            extras += " " + UpperCase(word);
        }
    }
    return name + " " + type + size + extras;
}

} // namespace kx::plugin
