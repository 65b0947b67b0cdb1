// The keys of a genuine Access file that its ODBC driver does not report:
// primary keys, indexes and AutoInc columns, read from the file's table
// definitions with libmdb in a child process of its own.
#pragma once

#include "platform/data/Schema.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::data {

using AccessIndex = TableIndex;

struct AccessTableKeys {
    QStringList autoIncrement;  // long-integer AutoNumber columns
    QList<AccessIndex> indexes; // relationship references left out
};

// Table name -> its keys.
using AccessKeys = QHash<QString, AccessTableKeys>;

// The keys of every user table of the Access file at path; nothing when the
// file's table definitions cannot be read (damaged, encrypted), or the reader
// crashes or takes more than timeoutMs. The file is only read.
std::optional<AccessKeys> readAccessKeys(const QString& path, int timeoutMs = 10000);

// The same for a whole file held in memory (for fuzzing the reader).
std::optional<AccessKeys> readAccessKeys(const QByteArray& file, int timeoutMs);

// The keys as the child sends them, and back; decoding takes any bytes and
// gives nothing for a message that is not well formed.
QByteArray encodeAccessKeys(const AccessKeys& keys);
std::optional<AccessKeys> decodeAccessKeys(const QByteArray& message);

} // namespace kx::data
