/*
 * Turns provider kinds and field words into SQL text: enclosed names, column types, index and
 * delete statements, literals and AutoInc continuation. Every public method branches on kind_
 * alone, with Jet and Excel forming the Jet family and PostgreSQL and MariaDB the servers. Column
 * types come from one of three builders chosen by kind, and the helper SizeOr and DecimalSize
 * shape the size suffixes the servers need.
 */
#include "plugin/objects/ProviderDialect.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kx::plugin {

namespace {

// Indexed by FieldWord value, so the spellings must stay in the enum's order.
constexpr std::array<const char*, fwCount> kFieldWords = {
    "String", "Char", "Memo",  "Boolean",  "Integer",   "BigInt",   "AutoInc",   "Currency",
    "Float",  "Date", "Time",  "DateTime", "Picture",   "SmallInt", "Word",      "BCD",
    "FMTBcd", "Blob", "Bytes", "VarBytes", "FixedChar", "FmtMemo",  "TimeStamp", "Guid"};

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Compared byte by byte after the length check; the unsigned char cast keeps
               // tolower defined for bytes above 0x7F.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The given size, or fallback when none is given.
std::string SizeOr(std::string_view size, const char* fallback) {
    // SizeOr("", "(255)") gives "(255)"; SizeOr("(50)", "(255)") gives "(50)".
    return size.empty() ? std::string(fallback) : std::string(size);
}

// The size of a fixed-point column: "(p,s)" as given; a single number is the
// count of decimal places (as field descriptions report BCD fields), put
// after the 19 digits a currency value needs.
std::string DecimalSize(std::string_view size) {
    if (size.empty()) {
        // "" gives "(19,4)"; "(10,2)" is kept as given; "(2)" gives "(19,2)", since substr(1)
        // drops the "(" and keeps the ")".
        return "(19,4)";
    }
    if (size.find(',') != std::string_view::npos) {
        return std::string(size);
    }
    return "(19," + std::string(size.substr(1));
}

} // namespace

std::optional<FieldWord> FindFieldWord(std::string_view word) {
    // A linear search over the spellings, which yields the enum value by position.
    for (size_t i = 0; i < kFieldWords.size(); ++i) {
        if (SameWord(word, kFieldWords[i])) {
            return static_cast<FieldWord>(i);
        }
    }
    return std::nullopt;
}

const char* FieldWordName(FieldWord word) {
    // fwCount and any larger value give "".
    return word < fwCount ? kFieldWords[word] : "";
}

std::optional<FieldWord> FieldWordOfKind(int fieldKind) {
    // Numbered as kx::dataset::FieldKind; that floor is not below this one.
    switch (fieldKind) {
    // Char and String kinds both map to fwString; kinds not listed give nullopt.
    case 1:  // Char
    case 24: // String
        return fwString;
    case 2:
        return fwSmallInt;
    case 3:
        return fwInteger;
    case 4:
        return fwWord;
    case 5:
        return fwBoolean;
    case 6:
        return fwFloat;
    case 7:
        return fwCurrency;
    case 8:
        return fwBCD;
    case 9:
        return fwDate;
    case 10:
        return fwTime;
    case 11:
        return fwDateTime;
    case 12:
        return fwBytes;
    case 13:
        return fwVarBytes;
    case 14:
        return fwAutoInc;
    case 15:
        return fwBlob;
    case 16:
        return fwMemo;
    case 17:
        return fwPicture;
    case 18:
        return fwFmtMemo;
    case 23:
        return fwFixedChar;
    case 25:
        return fwBigInt;
    case 35:
        return fwGuid;
    case 36:
        return fwTimeStamp;
    case 37:
        return fwFMTBcd;
    default:
        return std::nullopt;
    }
}

bool ProviderDialect::IsJet() const {
    return kind_ == pkJet || kind_ == pkJetExcel;
}

bool ProviderDialect::IsServer() const {
    return kind_ == pkOdbcPostgres || kind_ == pkOdbcMariaDb;
}

std::string ProviderDialect::TableName(std::string_view name) const {
    // Anything but a plain word is enclosed, and the closing character inside
    // is doubled, so that no name (a result table's, say) can end the name
    // and go on as SQL.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 upward count as plain, so names in non-ASCII letters pass unenclosed.
        return u >= 0x80 || std::isalnum(u) || c == '_' || c == '.' || c == '$';
    });
    // An Excel sheet name is bracketed even when plain.
    if (plain && kind_ != pkJetExcel) {
        return std::string(name);
    }
    if (IsServer()) {
        // EncloseName yields a value for every non-Jet kind, so the dereference holds here.
        return *EncloseName(name);
    }
    std::string out = "[";
    for (char c : name) {
        out += c;
        // "Order]Lines" becomes "[Order]]Lines]".
        if (c == ']') {
            out += ']';
        }
    }
    return out + "]";
}

std::string ProviderDialect::TableCommand(std::string_view name) const {
    return kind_ == pkJetExcel ? "[" + std::string(name) + "]" : std::string(name);
}

std::optional<std::string> ProviderDialect::EncloseName(std::string_view name) const {
    if (IsJet()) {
        // Jet has no escape inside brackets, so such names are refused rather than enclosed.
        if (name.find_first_of("[];\"") != std::string_view::npos) {
            return std::nullopt;
        }
        return "[" + std::string(name) + "]";
    }
    // MariaDB takes "..." as a text literal unless the session runs with
    // ANSI_QUOTES, which would change what publications' own SQL means.
    const char quote = kind_ == pkOdbcMariaDb ? '`' : '"';
    std::string out(1, quote);
    for (char c : name) {
        out += c;
        // On PostgreSQL a"b becomes "a""b"; on MariaDB a`b becomes `a``b`.
        if (c == quote) {
            out += quote;
        }
    }
    return out + quote;
}

bool ProviderDialect::SplitsStatements() const {
    return IsJet();
}

std::optional<ColumnType> ProviderDialect::ColumnTypeOf(FieldWord word,
                                                        std::string_view size) const {
    // Every kind is listed; Jet, Excel, generic ODBC, SQLite and other all share JetOrOdbcColumn.
    switch (kind_) {
    case pkOdbcPostgres:
        return PostgresColumn(word, size);
    case pkOdbcMariaDb:
        return MariaDbColumn(word, size);
    case pkOther:
    case pkJet:
    case pkOdbc:
    case pkJetExcel:
    case pkOdbcSqlite:
        break;
    }
    return JetOrOdbcColumn(word, size);
}

std::optional<ColumnType> ProviderDialect::JetOrOdbcColumn(FieldWord word,
                                                           std::string_view size) const {
    // The field-definition language's own table; other words go as written.
    static constexpr std::array<const char*, fwPicture + 1> kWords = {
        "VARCHAR",  "CHAR",  "TEXT", "BIT",  "INT",      "BIGINT",    "AUTOINC",
        "CURRENCY", "FLOAT", "DATE", "TIME", "DATETIME", "LONGBINARY"};
    // Words after fwPicture have no entry in kWords and are left to the caller as written.
    if (word > fwPicture) {
        return std::nullopt;
    }
    // Generic ODBC and SQLite both count as ODBC here.
    const bool odbc = kind_ == pkOdbc || kind_ == pkOdbcSqlite;
    // Only String, Char and Memo defaults are written as text literals in this table.
    ColumnType c{kWords[word], "",
                 word == fwString || word == fwChar || word == fwMemo ? dnText : dnBare};
    std::string sized(size);
    switch (word) {
    case fwAutoInc:
        if (IsJet()) {
            c.type = "COUNTER";
        } else {
            c.type = "INT";
            // ODBC kinds add KEY to AUTO_INCREMENT; pkOther gets AUTO_INCREMENT without it.
            c.extras = odbc ? " AUTO_INCREMENT KEY" : " AUTO_INCREMENT";
        }
        break;
    case fwBigInt:
        if (IsJet()) {
            c.type = "LONG";
        }
        break;
    case fwCurrency:
        if (odbc) {
            c.type = "FLOAT";
            // The given size is replaced, so Currency on ODBC is always FLOAT(18,2).
            sized = "(18,2)";
        }
        break;
    case fwPicture:
        c.type = kind_ == pkOdbc ? "LONGBLOB" : kind_ == pkOdbcSqlite ? "BLOB" : "LONGBINARY";
        break;
    default:
        break;
    }
    // Jet takes no size on these words: Integer with "(10)" gives INT on Jet, INT(10) on ODBC.
    if (IsJet() && (word == fwInteger || word == fwBigInt || word == fwAutoInc ||
                    word == fwCurrency || word == fwFloat)) {
        sized.clear();
    }
    // Appended after the type is settled, so AutoInc with "(5)" on ODBC gives INT(5) with extras "
    // AUTO_INCREMENT KEY", and COUNTER on Jet.
    c.type += sized;
    return c;
}

ColumnType ProviderDialect::PostgresColumn(FieldWord word, std::string_view size) const {
    switch (word) {
    case fwString:
        return {"VARCHAR" + SizeOr(size, "(255)"), "", dnText};
    case fwChar:
    case fwFixedChar:
        return {"CHAR" + SizeOr(size, "(255)"), "", dnText};
    case fwMemo:
    case fwFmtMemo:
        return {"TEXT", "", dnText};
    case fwBoolean:
        return {"BOOLEAN", "", dnBare};
    case fwSmallInt:
        return {"SMALLINT", "", dnBare};
    case fwInteger:
    case fwWord: // no unsigned types: 0 to 65535 needs more than SMALLINT
        return {"INTEGER", "", dnBare};
    case fwBigInt:
        return {"BIGINT", "", dnBare};
    case fwAutoInc:
        // BY DEFAULT: rows copied with their numbers keep them.
        return {"INTEGER", " GENERATED BY DEFAULT AS IDENTITY", dnBare};
    case fwCurrency:
        return {"NUMERIC(19,4)", "", dnBare};
    case fwBCD:
    case fwFMTBcd:
        // NUMERIC with "(2)" gives NUMERIC(19,2); with no size, NUMERIC(19,4).
        return {"NUMERIC" + DecimalSize(size), "", dnBare};
    case fwFloat:
        return {"DOUBLE PRECISION", "", dnBare};
    case fwDate:
        return {"DATE", "", dnDate};
    case fwTime:
        return {"TIME", "", dnDate};
    case fwDateTime:
    case fwTimeStamp:
        return {"TIMESTAMP", "", dnDate};
    case fwPicture:
    case fwBlob:
    case fwBytes:
    case fwVarBytes:
        return {"BYTEA", "", dnBare};
    case fwGuid:
        return {"UUID", "", dnText};
    case fwCount:
        break;
    }
    // fwCount and any value outside the enum fall back to TEXT.
    return {"TEXT", "", dnText};
}

ColumnType ProviderDialect::MariaDbColumn(FieldWord word, std::string_view size) const {
    switch (word) {
    case fwString:
        return {"VARCHAR" + SizeOr(size, "(255)"), "", dnText};
    case fwChar:
    case fwFixedChar:
        return {"CHAR" + SizeOr(size, "(255)"), "", dnText};
    case fwMemo:
    case fwFmtMemo:
        return {"LONGTEXT", "", dnText};
    case fwBoolean:
        // BIT(1) reads back as a boolean; BOOLEAN is a TINYINT, a number.
        return {"BIT", "", dnBare};
    case fwSmallInt:
        return {"SMALLINT", "", dnBare};
    case fwWord:
        // MariaDB has unsigned types, so the whole Word range fits in two bytes.
        return {"SMALLINT UNSIGNED", "", dnBare};
    case fwInteger:
        return {"INT", "", dnBare};
    case fwBigInt:
        return {"BIGINT", "", dnBare};
    case fwAutoInc:
        return {"INT", " AUTO_INCREMENT", dnBare};
    case fwCurrency:
        return {"DECIMAL(19,4)", "", dnBare};
    case fwBCD:
    case fwFMTBcd:
        return {"DECIMAL" + DecimalSize(size), "", dnBare};
    case fwFloat:
        // FLOAT is single precision here.
        return {"DOUBLE", "", dnBare};
    case fwDate:
        return {"DATE", "", dnDate};
    case fwTime:
        return {"TIME", "", dnDate};
    case fwDateTime:
    case fwTimeStamp:
        return {"DATETIME", "", dnDate};
    case fwPicture:
    case fwBlob:
    case fwBytes:
    case fwVarBytes:
        return {"LONGBLOB", "", dnBare};
    case fwGuid:
        return {"CHAR(38)", "", dnText};
    case fwCount:
        break;
    }
    // fwCount and any value outside the enum fall back to LONGTEXT.
    return {"LONGTEXT", "", dnText};
}

bool ProviderDialect::KeysInColumn() const {
    return IsJet();
}

bool ProviderDialect::OnePrimaryKeyConstraint() const {
    return IsServer();
}

bool ProviderDialect::KeysAsIndexes() const {
    return kind_ == pkOdbcPostgres;
}

bool ProviderDialect::AutoIncNeedsKey() const {
    return kind_ == pkOdbcMariaDb;
}

std::string ProviderDialect::CreateIndexStatement(const std::string& index,
                                                  const std::string& table,
                                                  const std::string& columns, bool unique,
                                                  bool primary) const {
    if (primary && IsServer()) {
        // Neither server knows WITH PRIMARY; a primary key is a constraint.
        return "ALTER TABLE " + table + " ADD CONSTRAINT " + index + " PRIMARY KEY (" + columns +
               ")";
    }
    std::string sql = unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    // For example CREATE UNIQUE INDEX ix ON t (a, b).
    sql += index + " ON " + table + " (" + columns + ")";
    if (primary) {
        sql += " WITH PRIMARY";
    }
    return sql;
}

std::string ProviderDialect::DropIndexStatement(const std::string& index,
                                                const std::string& table) const {
    if (kind_ == pkOdbcPostgres) {
        return "DROP INDEX " + index;
    }
    return "DROP INDEX " + index + " ON " + table;
}

std::string ProviderDialect::DeleteAllStatement(const std::string& table) const {
    // Jet gives DELETE * FROM t, the servers DELETE FROM t.
    return (IsServer() ? "DELETE FROM " : "DELETE * FROM ") + table;
}

QChar ProviderDialect::TextQuote() const {
    return IsJet() ? QChar('"') : QChar('\'');
}

std::string ProviderDialect::DateTimeLiteral(std::string_view iso) const {
    const char quote = IsJet() ? '#' : '\'';
    // Jet encloses the text in "#", other kinds in apostrophes; the text is not checked.
    return quote + std::string(iso) + quote;
}

std::string ProviderDialect::BooleanLiteral(bool value) const {
    if (IsJet()) {
        return value ? "True" : "False";
    }
    if (IsServer()) {
        // PostgreSQL compares no boolean with a number.
        return value ? "TRUE" : "FALSE";
    }
    // Kinds that are neither Jet nor a server get 1 and 0.
    return value ? "1" : "0";
}

bool ProviderDialect::OneDateTimeType() const {
    return IsJet();
}

std::string ProviderDialect::AutoIncContinueStatement(std::string_view table,
                                                      std::string_view column,
                                                      std::int64_t next) const {
    if (kind_ != pkOdbcPostgres && kind_ != pkOdbcMariaDb) {
        // Kinds with no statement get an empty string, which callers take as nothing to run.
        return {};
    }
    // Both servers can enclose any name.
    const std::string quotedTable = *EncloseName(table);
    if (kind_ == pkOdbcMariaDb) {
        // MariaDB takes next itself as the following number.
        return "ALTER TABLE " + quotedTable + " AUTO_INCREMENT = " + std::to_string(next);
    }
    // The table name is read as SQL (quoted, case kept), the column name as
    // it is; both travel as text literals.
    auto literal = [](std::string_view text) {
        std::string out = "'";
        for (char c : text) {
            out += c;
            if (c == '\'') {
                out += c;
            }
        }
        return out + "'";
    };
    return "SELECT setval(pg_get_serial_sequence(" + literal(quotedTable) + ", " + literal(column) +
           "), " + std::to_string(next - 1) + ")";
}

bool ProviderDialect::TakesCopiedTables() const {
    return kind_ == pkOdbcPostgres || kind_ == pkOdbcMariaDb;
}

int ProviderDialect::RowTextCharacters() const {
    // 65,535 bytes, four a character in utf8mb4, less two length bytes a
    // column and room for the row's other columns.
    return kind_ == pkOdbcMariaDb ? 15000 : 0;
}

} // namespace kx::plugin
