// Internal to the embedded engine: values as the Jet expression service sees
// them inside SQLite functions. SQLite has no date type, so a date is the
// stored text "yyyy-MM-dd HH:mm:ss"; Jet's arithmetic works on its serial day
// number (days since 1899-12-30, the time of day as the fraction).
#pragma once

#include "platform/data/DataType.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace kx::data::jet {

using Args = QVector<Value>;

// An error the function reports to SQLite, which fails the statement.
struct Failure {
    QString message;
};

[[noreturn]] void mismatch();    // "Data type mismatch in criteria expression."
[[noreturn]] void invalidCall(); // "Invalid procedure call or argument."
[[noreturn]] void overflow();    // "Overflow"

// True when one of the first n arguments is Null.
bool anyNull(const Args& a, int n);

// True for the stored text of a date-time; *serial gets its day number.
bool isDateValue(const Value& v, double* serial = nullptr);

// The number v stands for: numbers as they are, a date's serial, a numeric
// text; anything else fails with a type mismatch.
double num(const Value& v);
// num() when v holds a number, false (and *out untouched) otherwise.
bool tryNum(const Value& v, double* out);

// Jet's truth of a value: non-zero numbers and "True"; Null is false.
bool truth(const Value& v);

// The date-time v stands for (stored text, serial, date text); fails with a
// type mismatch otherwise.
QDateTime dt(const Value& v);

// Serial day number <-> date-time, with Jet's rule for days before 1899-12-30
// (-1.25 is 1899-12-29 06:00: the fraction is always the time of day).
double serialOf(const QDateTime& d);
QDateTime dateOfSerial(double serial);
// The stored text of the date-time a serial stands for.
Value dateValue(double serial);
Value dateValue(const QDateTime& d);

// Rounds half to even at decimals places, as Jet's Round, CInt and CLng.
double roundEven(double x, int decimals = 0);
// v rounded half to even to a 64-bit integer; Overflow when it does not fit.
qint64 toLong(const Value& v);
// A number as an SQLite value: an integer when it is whole and fits.
Value numberValue(double d);

// Text of a number as CStr gives it: up to 15 significant digits, the
// locale's decimal separator, no grouping.
QString numberText(double d);
// Text of any value as CStr and & give it: numbers by numberText, dates in
// the locale's short date with the time when there is one.
QString str(const Value& v);

// Jet's Like: % any run, _ one character, [abc] [a-z] [!abc] one character of
// (or not of) a list; without regard to case.
bool likeMatch(const QString& text, const QString& pattern);

// Compares without regard to case over all of Unicode; for ASCII texts the
// same order as SQLite's NOCASE.
int compareNoCase(const char* a, int na, const char* b, int nb);

} // namespace kx::data::jet
