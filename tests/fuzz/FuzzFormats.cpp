// libFuzzer target: number and date-time format strings and the texts read as
// numbers and dates never crash the formatters and parsers of fields and
// reports.
#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/FormatSettings.h"
#include "platform/dataset/NumberFormat.h"
#include "platform/report/ValueFormat.h"
#include "tests/fuzz/FuzzInput.h"

#include <QDateTime>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kx::dataset;
    // Fourteen values cover signed zero, ordinary fractions, the double range limits, the smallest
    // denormal, both infinities and NaN, so each formatter meets every special floating case; the
    // selector picks one, e.g. choice 13 gives NaN because 13 % 14 is 13.
    static const double kValues[] = {0.0,
                                     -0.0,
                                     1.5,
                                     -2.5,
                                     1234567.891,
                                     1e-300,
                                     1e300,
                                     -9.99999999999999e14,
                                     std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::lowest(),
                                     std::numeric_limits<double>::denorm_min(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
    kx::fuzz::FuzzInput in(data, size);
    // One selector byte drives the value, the digit counts and the moment; an empty input gives 0,
    // which picks 0.0, the first moment and zero digits.
    const uint8_t choice = in.byte();
    const QString format = in.text();
    const QString text = in.text();
    const FormatSettings& fs = FormatSettings::Current();
    const double value = kValues[choice % std::size(kValues)];
    FormatFloat(format, value, fs);
    FormatGeneral(value, choice % 20, fs);
    FormatFixed(value, choice % 20, fs);
    // Subtracting 2 lets the digit count run from -2 to 17, so negative counts reach the currency
    // formatter too; choice 0 gives -2.
    FormatCurrency(value, int(choice % 20) - 2, fs);
    double parsed = 0;
    qint64 whole = 0;
    // Only a number the parser accepted is formatted again, so the formatter also meets values the
    // parser can produce, not just the fixed table.
    if (TextToFloat(text, &parsed, fs))
        FormatFloat(format, parsed, fs);
    TextToInteger(text, &whole);

    // The moments are a day at midnight, a leap day at its last millisecond, year 1, and a default
    // QDateTime, which Qt treats as invalid; the same choice % 4 selects one for both formatters.
    const QDateTime moments[] = {
        QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1, 1, 1), QTime(12, 0), Qt::UTC),
        QDateTime(),
    };
    FormatDateTime(format, moments[choice % 4], fs);
    QDateTime read;
    if (TextToDateTime(text, &read, fs))
        FormatDateTime(format, read, fs);

    // The report formatter gets the same format text with a number, a string and a date-time.
    kx::report::formatValue(QVariant(value), format);
    kx::report::formatValue(QVariant(text), format);
    kx::report::formatValue(QVariant(moments[choice % 4]), format);
    return 0;
}
