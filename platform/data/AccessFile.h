// Genuine Access database files (Jet 3, Jet 4 and ACE, told by their
// content): read through the ODBC driver for Access files, never written.
#pragma once

#include "platform/data/Session.h"

namespace kx::data {

// Whether path is a file whose header says it is a genuine Access database.
bool isGenuineAccessFile(const QString& path);

// "Jet 3", "Jet 4" or "ACE" from the file's header; empty when path is no
// genuine Access file.
QString accessFileFormat(const QString& path);

// Opens path read-only through the driver (Driver=MDBTools). Throws
// DataError naming the file when the driver is not installed or cannot read
// it (damaged, or encrypted with a password).
std::shared_ptr<Session> openAccessFileSession(const QString& path);

} // namespace kx::data
