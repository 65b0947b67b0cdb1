// Display formats of report texts.
#pragma once

#include <QString>
#include <QVariant>

namespace kx::report {

// Turns a value into the text a report prints, in the default locale.
// Without a format, values print as they are (dates in the short date form).
// Numbers take a pattern such as "#,##0.00" or "$0.0##": "," groups
// thousands, "0" is a digit always shown, "#" one shown when needed; text
// before and after the pattern is kept. Dates and times take a Qt date-time
// pattern such as "dd.MM.yyyy". Texts that hold a number in C form format as
// numbers; other texts print unchanged.
QString formatValue(const QVariant& value, const QString& format);

} // namespace kx::report
