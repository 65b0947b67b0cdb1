// Creating and compacting embedded database files (ADOX Catalog.Create and
// JRO JetEngine.CompactDatabase), from Jet connection strings.
#pragma once

#include <QString>

namespace kx::data {

// Creates the file named by Data Source; "Jet OLEDB:New Database Password"
// (or "Jet OLEDB:Database Password") makes it encrypted. Fails when the file
// exists ("Database already exists.").
void createDatabase(const QString& connectionString);

// Copies the source database into the destination file, compacted; the
// destination has the source's password unless it names its own ("Jet
// OLEDB:Database Password" of the destination; "Jet OLEDB:Encrypt
// Database=False" with no password writes a plain file). The destination
// must not exist. The destination appears complete or not at all.
void compactDatabase(const QString& sourceConnection, const QString& destinationConnection);

} // namespace kx::data
