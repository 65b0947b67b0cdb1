// Date-times read from values as Jet gives them: the stored texts
// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]", ISO texts, and serial day numbers.
// Shared by the providers and by value conversion.
#pragma once

#include "platform/data/DataType.h"

#include <QDateTime>

namespace kx::data {

// Parses a stored date-time (text or Jet serial day number).
QDateTime jetDateTimeFromValue(const Value& v);
// The stored text "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" or
// "yyyy-MM-dd HH:mm:ss.zzz" exactly (no blanks), as the parts of the
// date-time jetDateTimeFromValue gives for it; false for anything else.
bool parseStoredDateTime(const char* p, qsizetype n, qint64* julianDay, int* msecs);

} // namespace kx::data
