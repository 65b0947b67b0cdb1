// Converting a genuine Access file into an embedded database file, on
// request only: the Access file is read through its driver and never written.
#pragma once

#include <QString>

namespace kx::data {

// Writes an embedded-format copy of the genuine Access file source to the
// new file named by destinationConnection's Data Source (a password as for
// createDatabase): every table with its columns, their types, the primary
// keys, indexes and AutoInc columns the driver reports, and every row. The
// destination must not exist; it appears complete or not at all. Throws
// DataError.
void convertAccessFile(const QString& source, const QString& destinationConnection);

} // namespace kx::data
