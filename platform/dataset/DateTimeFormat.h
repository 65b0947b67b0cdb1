// Date-time formatting and parsing with the locale's names and separators.
//
// Format letters (case does not matter except in am/pm and a/p):
//   c        short date, then a blank and the long time unless the time is midnight
//   d dd     day;  ddd dddd  short and long day name;  ddddd dddddd  short and long date
//   m mm     month; mmm mmmm short and long month name; after h or hh: minutes
//   yy yyyy  two- and four-digit year
//   h hh     hour (12-hour clock when am/pm, a/p or ampm follows)
//   n nn     minutes;  s ss  seconds;  z zzz  milliseconds
//   t tt     short and long time format
//   am/pm a/p  the letters written in the format;  ampm  the locale's AM/PM texts
//   /  :     the locale's date and time separators
//   "..." '...'  literal text; every other character is copied.
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/dataset/FormatSettings.h"

namespace kx::dataset {

// The value written by the format; an empty format means "c".
QString FormatDateTime(const QString& format, const QDateTime& value, const FormatSettings& fs);
QString FormatDateTime(const QString& format, const QDateTime& value);

// The order of day, month and year in the short date format.
enum DateOrder { doMDY, doDMY, doYMD };
DateOrder ShortDateOrder(const FormatSettings& fs);

// Parses a date, a time, or a date and a time, written in the locale's short
// date order with its date separator (also "-", "." and "/"), a time with
// hours, optional minutes, seconds and milliseconds and an optional AM/PM
// text. A two-digit year means 1950..2049. The date part is 1899-12-30 when
// only a time is given. The value is a wall-clock date-time in Qt::UTC
// (no time-zone rules), as the record sets hold them. Returns false when the
// text is no date or time.
bool TextToDateTime(const QString& text, QDateTime* value, const FormatSettings& fs);

// The day zero of date-time values held as day counts (1899-12-30).
QDate DateTimeEpoch();

} // namespace kx::dataset
