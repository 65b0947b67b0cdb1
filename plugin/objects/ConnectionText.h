// Connection texts: telling a connection string from a file name, the
// connection string for a database file, the CursorLocation item, and the
// provider kind that decides the SQL dialect.
#pragma once

#include "plugin/objects/ProviderDialect.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::plugin {

// pkJet / pkJetExcel for a provider beginning "Microsoft.Jet" (Excel when the
// upper-cased connection text holds EXTENDED PROPERTIES="EXCEL), pkOdbc /
// pkOdbcSqlite for one beginning "MSDASQL" (SQLite when the text holds
// SQLITE), else pkOther. Provider prefixes compare without regard to case.
ProviderKind DetectProviderKind(std::string_view provider, std::string_view connectionText);
// As above; an ODBC data store that names itself (dbms, the driver's
// SQL_DBMS_NAME) PostgreSQL gives pkOdbcPostgres, MariaDB or MySQL
// pkOdbcMariaDb, SQLite pkOdbcSqlite, whatever the connection text holds.
ProviderKind DetectProviderKind(std::string_view provider, std::string_view connectionText,
                                std::string_view dbms);

// Whether the text holds one of the connection string item names
// ("DRIVER=", "PROVIDER=", "DATA SOURCE=" through "SOURCE=", ...), any case.
bool IsConnectionString(std::string_view text);

// The connection text for a database file, chosen by its extension (any
// case); "" for an extension without one. file is a full path.
std::string ConnectionStringForFile(std::string_view file);

// The connection text without its CursorLocation items (name in any case);
// server is set when such an item says "Server" (any case); without one it
// is cleared.
std::string StripCursorLocation(std::string_view connectionText, bool& server);

// A value for a connection string item: as it is, or in double quotes
// (doubled inside) when it holds ";", a quote or leading or trailing blanks,
// so that it cannot add items of its own.
std::string ConnectionValue(std::string_view value);

// The extension of a file name, dot included ("" when it has none).
std::string FileExtension(std::string_view file);

} // namespace kx::plugin
