// The one error type of the file seam and the staged file: a file could not
// be created, written, synced, renamed or removed.
#pragma once

#include <QString>
#include <stdexcept>

namespace kx::io {

class FileError : public std::runtime_error {
public:
    // message is shown to the user as it is; what() is the same text in UTF-8,
    // so a handler of any std::exception reports it unchanged.
    explicit FileError(const QString& message);

    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace kx::io
