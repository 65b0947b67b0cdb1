// The ODBC provider ("MSDASQL") on unixODBC.
#ifndef KX_PLATFORM_DATA_ODBCSESSION_H
#define KX_PLATFORM_DATA_ODBCSESSION_H

#include "platform/data/Session.h"

namespace kx::data {

// Connects with the ODBC items of cs (DSN, Driver, FILEDSN, UID, PWD, ...;
// Provider and CursorLocation are not passed on). Throws DataError with the
// driver's diagnostic text.
std::shared_ptr<Session> openOdbcSession(const ConnectionString& cs);

} // namespace kx::data

#endif
