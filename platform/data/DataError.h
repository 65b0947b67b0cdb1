// The one error type of the data access layer: every failure of a provider,
// a connection string, a statement or a record set operation arrives as a
// DataError carrying the provider's own message text.
#pragma once

#include <QString>
#include <stdexcept>

namespace kx::data {

class DataError : public std::runtime_error {
public:
    // message is shown to the user as it is; sqlState and nativeCode are the
    // provider's diagnostic codes when it has them.
    explicit DataError(const QString& message, const QString& sqlState = {}, int nativeCode = 0);

    QString message() const { return message_; }
    QString sqlState() const { return sqlState_; }
    int nativeCode() const { return nativeCode_; }
    // Whether the provider's SQLSTATE says the connection is gone: class 08
    // (connection exception), or PostgreSQL's server shutdowns (57P01 an
    // administrator ended the session or stopped the server, 57P02 a crash).
    bool connectionLost() const;

private:
    QString message_;
    QString sqlState_;
    int nativeCode_;
};

// The texts that callers may need to recognise.
namespace messages {
inline constexpr const char* providerNotFound =
    "Provider cannot be found. It may not be properly installed.";
inline constexpr const char* notValidPassword = "Not a valid password.";
inline constexpr const char* rowNotLocated =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";
inline constexpr const char* rowDeleted =
    "Key value for this row was changed or deleted at the data store. The local row is now "
    "deleted.";
// A new record that was given no value: defaults alone make no row.
inline constexpr const char* emptyRow =
    "Empty row cannot be inserted. Row must have at least one column value set";
// Added to the provider's text when the connection is gone.
inline constexpr const char* connectionLost =
    "The connection to the database was lost; open the database again.";
inline constexpr const char* noCurrentRecord =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.";
} // namespace messages

// "Could not find file '<path>'."
QString couldNotFindFileMessage(const QString& path);

} // namespace kx::data
