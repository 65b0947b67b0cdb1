// Number formatting and parsing with the locale's separators.
//
// FormatFloat sections: "positive;negative;zero". An empty or missing
// negative section means the positive one with a minus sign; an empty or
// missing zero section means the positive one. Inside a section: "0" digit or
// zero, "#" digit or nothing, "." decimal separator, "," thousands groups,
// "E+", "E-", "e+", "e-" exponent (the zeros after it give the minimum digit
// count), '...' and "..." literal text; every other character is copied.
// Rounding is decimal, halves away from zero, on 15 significant digits.
#pragma once

#include <QString>

#include "platform/dataset/FormatSettings.h"

namespace kx::dataset {

// The value formatted by a section format. An empty format gives FormatGeneral(value, 15).
QString FormatFloat(const QString& format, double value, const FormatSettings& fs);
QString FormatFloat(const QString& format, double value);

// Shortest text with at most `precision` significant digits; scientific
// ("1.5E20", "1E-5") when the integer part is longer than `precision` or the
// value is below 0.0001.
QString FormatGeneral(double value, int precision, const FormatSettings& fs);
QString FormatGeneral(double value, int precision = 15);

// Fixed notation with exactly `decimals` decimals, no thousands separators.
QString FormatFixed(double value, int decimals, const FormatSettings& fs);

// The locale's currency form: symbol, thousands separators and `decimals`
// decimals (the locale's currency decimals when negative).
QString FormatCurrency(double value, int decimals, const FormatSettings& fs);

// Parses a number written with the locale's decimal separator (blanks around
// it, a sign and an exponent allowed; thousands separators are not).
// Returns false and leaves *value alone when the text is no number.
bool TextToFloat(const QString& text, double* value, const FormatSettings& fs);

// Parses a whole number with an optional sign and blanks around it.
bool TextToInteger(const QString& text, qint64* value);

} // namespace kx::dataset
