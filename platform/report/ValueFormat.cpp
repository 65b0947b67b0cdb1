/*
 * Formats a variant for report output in the default QLocale. Dates and times go through QLocale,
 * with the given pattern or the short format. Numbers go through a small pattern engine. Any other
 * value prints as its text, unless that text parses as a finite number and a format is given.
 * formatNumber splits the format into prefix, numeric core and suffix, counts the 0 and # digits
 * on each side of the dot, rounds once with QString::number, and then trims, pads and groups the
 * digits.
 */
#include "platform/report/ValueFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace kx::report {

namespace {

bool isPatternChar(QChar c) {
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

// Example: 1234.5 with "$#,##0.0#": prefix "$", intPart "#,##0", fracPart "0#", so max 2 and min 1
// decimals and 1 integer digit. The digits "1234.50" become "1234" and "5", and the result is
// "$1,234.5" with the locale's separators.
QString formatNumber(double v, const QString& format) {
    qsizetype start = 0;
    // The prefix is everything before the first of # 0 , . and the suffix everything after the
    // last one.
    while (start < format.size() && !isPatternChar(format[start])) {
        ++start;
    }
    qsizetype end = format.size();
    while (end > start && !isPatternChar(format[end - 1])) {
        --end;
    }
    const QString prefix = format.left(start);
    const QString suffix = format.mid(end);
    const QString core = format.mid(start, end - start);
    const qsizetype dot = core.indexOf(u'.');
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    const bool grouping = intPart.contains(u',');
    const int maxDecimals = static_cast<int>(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minDecimals = static_cast<int>(fracPart.count(u'0'));
    const int minIntDigits = static_cast<int>(intPart.count(u'0'));

    const QLocale locale;
    // The sign is dropped here and added back at the end, in front of the prefix.
    QString digits = QString::number(std::fabs(v), 'f', maxDecimals);
    QString ip = digits.section(u'.', 0, 0);
    QString fp = digits.section(u'.', 1, 1);
    // Trailing zeros are cut only down to the count of '0' places; the '#' places disappear when
    // zero.
    while (fp.size() > minDecimals && fp.endsWith(u'0')) {
        fp.chop(1);
    }
    // With no '0' before the dot, 0.5 with "#.##" prints ".5". A value with no fraction keeps its
    // "0" so it never prints empty.
    if (ip == u"0" && minIntDigits == 0 && !fp.isEmpty()) {
        ip.clear();
    }
    while (ip.size() < minIntDigits) {
        ip.prepend(u'0');
    }
    if (grouping) {
        const QString sep = locale.groupSeparator();
        // Separators are inserted from the right: "1234567" gets one at 4 and then at 1, giving
        // "1,234,567".
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3) {
            ip.insert(i, sep);
        }
    }
    QString out = ip;
    if (!fp.isEmpty()) {
        out += locale.decimalPoint() + fp;
    }
    bool nonZero = false;
    for (QChar c : out) {
        nonZero = nonZero || (c >= u'1' && c <= u'9');
    }
    // A minus is shown only if a nonzero digit survives rounding, so -0.001 with "0.00" prints
    // "0.00".
    const bool negative = v < 0 && nonZero;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace

QString formatValue(const QVariant& value, const QString& format) {
    // Invalid and null variants print as an empty string, whatever the format.
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    const QLocale locale;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return format.isEmpty() ? locale.toString(value.toDate(), QLocale::ShortFormat)
                                : locale.toString(value.toDate(), format);
    case QMetaType::QDateTime:
        return format.isEmpty() ? locale.toString(value.toDateTime(), QLocale::ShortFormat)
                                : locale.toString(value.toDateTime(), format);
    case QMetaType::QTime:
        return format.isEmpty() ? locale.toString(value.toTime(), QLocale::ShortFormat)
                                : locale.toString(value.toTime(), format);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return format.isEmpty() ? value.toString() : formatNumber(value.toDouble(), format);
    default:
        break;
    }
    const QString text = value.toString();
    if (!format.isEmpty()) {
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(v)) {
            return formatNumber(v, format);
        }
    }
    return text;
}

} // namespace kx::report
