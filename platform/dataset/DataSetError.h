// Errors of the data-set layer.
//
// Database errors (a failed post, an empty required field, a value out of a
// field's range, an operation in the wrong state) are kx::data::DataError,
// the same type the record sets throw, so one handler sees them all.
// A text that cannot be converted to a field's type is a ConvertError.
// AbortError is the silent end of an operation (a post error handler that
// chose abort); callers let it pass without a message.
#pragma once

#include <QString>
#include <stdexcept>

#include "platform/data/DataError.h"

namespace kx::dataset {

using DatabaseError = kx::data::DataError;

class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

class AbortError : public std::runtime_error {
public:
    AbortError() : std::runtime_error("Operation aborted") {}
};

// Throws DatabaseError with the text.
[[noreturn]] void DatabaseErrorRaise(const QString& message);

} // namespace kx::dataset
