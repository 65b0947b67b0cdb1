/*
 * Builds the error so that message() returns the QString given and what() returns it converted to
 * UTF-8.
 */
#include "platform/io/FileError.h"

namespace kx::io {

FileError::FileError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

} // namespace kx::io
