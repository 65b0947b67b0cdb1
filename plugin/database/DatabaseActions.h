// The database actions: opening by connection string or file, opening,
// creating and compacting embedded database files, closing. Failures are
// reported (ReportError); none of these throws.
#pragma once

#include <string>

namespace kx::plugin {

class TADOForm;

// vrnOpenDatabase: connects id through a connection string or a database file
// (found by ResolveFileName, kind by extension) and registers it. The caller
// has checked that id is not registered yet.
void OpenDatabase(const std::string& id, const std::string& connection);

// vrnOpenAccessDatabase: connects id to an embedded database file, with the
// password when it is not blank.
void OpenAccessDatabase(const std::string& id, const std::string& file,
                        const std::string& password);

// vrnCreateAccessDatabase: creates an empty database file (relative names
// from the current folder); options "Password" and "Encrypted".
void CreateAccessDatabase(const std::string& file, const std::string& options);

// vrnCompactAccessDatabase: rewrites a database file compacted, keeping its
// password; refuses a file that an open database uses. The file is replaced
// in one step or left as it was. Option "ConvertTo=<file>" writes the copy
// to that new file instead and leaves the file as it is; it is the only way
// a genuine Access file is compacted (converted to the embedded format),
// "Password" and "Encrypted" then applying to the new file.
void CompactAccessDatabase(const std::string& file, const std::string& options);

// vrnCloseDatabase: unregisters, closes and frees the database.
void CloseDatabase(TADOForm& db);

} // namespace kx::plugin
