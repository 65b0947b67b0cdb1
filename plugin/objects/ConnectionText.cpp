/*
 * Works out connection texts from what a user supplies. It tells whether a text is already a
 * connection string, builds the connection string a database file needs from its extension,
 * removes CursorLocation items while reporting their value, and decides the provider kind. Names
 * and extensions are compared through SameText and UpperCase, so they match in any case.
 * ConnectionValue quotes every path inserted into a string, so a path holding ';' cannot add
 * items.
 */
#include "plugin/objects/ConnectionText.h"

#include "plugin/base/Tokens.h"

#include <array>

namespace kx::plugin {

namespace {

// Every file-based string starts with this Jet provider prefix and its Data Source item.
constexpr std::string_view kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool OneOf(const std::string& ext, std::initializer_list<std::string_view> list) {
    for (std::string_view e : list) {
        if (SameText(ext, e)) {
            return true;
        }
    }
    return false;
}

// The folder part of a path with its closing separator; "" without one.
std::string FolderOf(std::string_view file) {
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

} // namespace

// The connection text is upper-cased once so that its searches ignore case. Only the Jet and
// MSDASQL provider prefixes are told apart; any other provider is pkOther.
ProviderKind DetectProviderKind(std::string_view provider, std::string_view connectionText) {
    const std::string upper = UpperCase(connectionText);
    if (StartsWithNoCase(provider, "Microsoft.Jet")) {
        return upper.find("EXTENDED PROPERTIES=\"EXCEL") != std::string::npos ? pkJetExcel : pkJet;
    }
    if (StartsWithNoCase(provider, "MSDASQL")) {
        return upper.find("SQLITE") != std::string::npos ? pkOdbcSqlite : pkOdbc;
    }
    return pkOther;
}

ProviderKind DetectProviderKind(std::string_view provider, std::string_view connectionText,
                                std::string_view dbms) {
    const ProviderKind kind = DetectProviderKind(provider, connectionText);
    // Only the ODBC kinds are refined by the DBMS name; Jet and other kinds are returned
    // unchanged.
    if (kind != pkOdbc && kind != pkOdbcSqlite) {
        return kind;
    }
    const std::string name = UpperCase(dbms);
    // PostgreSQL is tested first, then MariaDB or MySQL, then SQLite. A name matching none of them
    // keeps the kind found from the text, so an ODBC text that names SQLite stays pkOdbcSqlite.
    if (name.find("POSTGRESQL") != std::string::npos) {
        return pkOdbcPostgres;
    }
    if (name.find("MARIADB") != std::string::npos || name.find("MYSQL") != std::string::npos) {
        return pkOdbcMariaDb;
    }
    if (name.find("SQLITE") != std::string::npos) {
        return pkOdbcSqlite;
    }
    return kind;
}

bool IsConnectionString(std::string_view text) {
    static constexpr std::array<std::string_view, 21> kNames = {
        "DRIVER=",        "PROVIDER=",   "FILE NAME=", "DSN=",      "SOURCE=",  "DRIVERID=",
        "DBQ=",           "SOURCETYPE=", "SOURCEDB=",  "UID=",      "PWD=",     "USER ID=",
        "PASSWORD=",      "SYSTEMDB=",   "SERVER=",    "DATABASE=", "NETWORK=", "ADDRESS=",
        "CONNECTSTRING=", "SYSTEM=",     "CATALOG=",
    };
    // This is a plain substring search. "SOURCE=" also matches "DATA SOURCE=", and a name such as
    // "DSN=" counts anywhere in the text, not only at the start of an item.
    const std::string upper = UpperCase(text);
    for (std::string_view name : kNames) {
        if (upper.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string FileExtension(std::string_view file) {
    // A dot counts only after the last '/', '\\' or ':'. "C:\\a.b\\file" has no extension and
    // gives "", while "x.CSV" gives ".CSV" with its case kept.
    const size_t dot = file.find_last_of('.');
    const size_t slash = file.find_last_of("/\\:");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return std::string(file.substr(dot));
}

std::string ConnectionValue(std::string_view value) {
    // A value is left alone when it holds no ';', '"' or '\'' and neither starts nor ends with a
    // blank; an empty value also counts as plain.
    const bool plain = value.find_first_of(";\"'") == std::string_view::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain) {
        return std::string(value);
    }
    // Quotes inside the value are doubled: He said "x" becomes "He said ""x""".
    return '"' + ReplaceAll(value, "\"", "\"\"") + '"';
}

std::string ConnectionStringForFile(std::string_view file) {
    const std::string ext = FileExtension(file);
    const std::string source = ConnectionValue(file);
    const std::string folder = ConnectionValue(FolderOf(file));
    // OneOf compares whole extensions, so ".db3" never falls through to the ".db" case below.
    if (OneOf(ext, {".mdb", ".accdb", ".sqlite", ".sqlite3", ".db3"})) {
        // Plain SQLite files open through the embedded engine like its own
        // files; a genuine Access file is told by its content there.
        return std::string(kJet) + source + ";";
    }
    if (OneOf(ext, {".udl", ".dsn"})) {
        return "FILE NAME=" + source;
    }
    // dBase, Paradox and text files use their folder as the data source, since each file in it is
    // a table; spreadsheets and single-file databases use the file itself.
    if (OneOf(ext, {".dbf"})) {
        return std::string(kJet) + folder + ";Extended Properties=dBase IV;" +
               "Persist Security Info=False;";
    }
    if (OneOf(ext, {".db"})) {
        return std::string(kJet) + folder + ";Extended Properties=Paradox 5.x;";
    }
    if (OneOf(ext, {".xls", ".xlr"})) {
        return std::string(kJet) + source + ";Extended Properties=\"Excel 8.0;HDR=Yes;\";";
    }
    if (OneOf(ext, {".asc", ".csv", ".tab", ".txt"})) {
        return std::string(kJet) + folder + ";Extended Properties=\"text;HDR=Yes;FMT=Delimited;\";";
    }
    return {};
}

// Splits the text on ';'. For each item, the name is the part before the first '=' and the value
// runs up to the next '='. Every CursorLocation item is dropped whatever its value, and the other
// items are rejoined verbatim. For example, "Provider=X;CursorLocation=Server;Data Source=y" gives
// "Provider=X;Data Source=y" with server set to true.
std::string StripCursorLocation(std::string_view connectionText, bool& server) {
    server = false;
    std::string out;
    bool first = true;
    size_t pos = 0;
    std::string item;
    while (NextToken(connectionText, pos, ';', item)) {
        size_t eq = 0;
        std::string name;
        std::string value;
        NextToken(item, eq, '=', name);
        NextToken(item, eq, '=', value);
        if (SameText(Trim(name), "CursorLocation")) {
            if (SameText(Trim(value), "Server")) {
                server = true;
            }
            continue;
        }
        // first keeps a ';' from leading the result when the first item was the one dropped.
        if (!first) {
            out += ';';
        }
        out += item;
        first = false;
    }
    return out;
}

} // namespace kx::plugin
