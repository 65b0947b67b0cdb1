#include "platform/data/OdbcSession.h"

#include "platform/data/DataError.h"

namespace kx::data {

std::shared_ptr<Session> openOdbcSession(const ConnectionString&) {
    throw DataError(QString::fromUtf8(messages::providerNotFound));
}

} // namespace kx::data
