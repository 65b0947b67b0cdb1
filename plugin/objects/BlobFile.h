// The files that stand for BLOB values: loading a BLOB from a file with its
// tag, and writing its content back to a file.
#pragma once

#include "plugin/base/BlobTag.h"

#include <QString>

namespace kx::dataset {
class Field;
}

namespace kx::plugin {

// Replaces the field's content with the file's bytes followed by its tag.
// The data set must be in edit or insert state. Throws the data layer's error
// when the file cannot be read.
void LoadBlobFromFile(kx::dataset::Field& field, const QString& fileName);

// Writes the field's content without its tag to fileName. An empty name makes
// a new file in BlobFolder() (exclusive, owner-only, extension from the tag or
// the content); a name ending in ".*" gets that extension. The name written is
// returned in fileName. False with error set on failure.
bool ExportBlobToFile(const kx::dataset::Field& field, QString& fileName, QString& error);

// The process's own folder for the files that stand for BLOB values, inside
// the temporary folder and open to its owner only (0700); made on first
// need. Throws the data layer's error when it cannot be made.
QString BlobFolder();
// Removes that folder with whatever is still in it; the next need makes a
// new one. Run when the library unloads, after the tables are closed.
void RemoveBlobFolder();

} // namespace kx::plugin
