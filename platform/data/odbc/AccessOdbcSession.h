// Reading a genuine Access file through the MDBTools ODBC driver. The driver
// implements a small part of ODBC: no further results, no conversions of its
// own beyond text, no key or index catalogue; this session asks only what it
// answers and reads every value as text or bytes.
#pragma once

#include "platform/data/Session.h"

namespace kx::data {

// Connects to the file at path (absolute) with the driver called driver;
// wideText for Jet 4 and ACE files, whose text sizes the driver gives in
// bytes of UTF-16.
// The session's record sets are client-side and cannot be changed; it runs
// no procedures and keeps no transactions. Throws DataError with the
// driver's text (IM002 when the driver is not installed).
std::shared_ptr<Session> openAccessOdbcSession(const QString& driver, const QString& path,
                                               bool wideText);

} // namespace kx::data
