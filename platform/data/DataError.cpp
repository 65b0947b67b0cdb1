/*
 * Builds the data layer's one exception type, keeping the provider's text, SQLSTATE and native
 * code, and tells from the SQLSTATE alone whether the connection is gone.
 */
#include "platform/data/DataError.h"

namespace kx::data {

DataError::DataError(const QString& message, const QString& sqlState, int nativeCode)
    : std::runtime_error(message.toStdString()), message_(message), sqlState_(sqlState),
      nativeCode_(nativeCode) {}

bool DataError::connectionLost() const {
    return sqlState_.startsWith(u"08") || sqlState_ == u"57P01" || sqlState_ == u"57P02";
}

QString couldNotFindFileMessage(const QString& path) {
    return QStringLiteral("Could not find file '%1'.").arg(path);
}

} // namespace kx::data
