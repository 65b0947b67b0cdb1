// The ODBC provider ("MSDASQL") on unixODBC.
#pragma once

#include "platform/data/Session.h"

namespace kx::data {

// Connects with the ODBC items of cs (DSN, Driver, FILEDSN, UID, PWD, ...;
// Provider and CursorLocation are not passed on). Throws DataError with the
// driver's diagnostic text.
std::shared_ptr<Session> openOdbcSession(const ConnectionString& cs);

} // namespace kx::data
