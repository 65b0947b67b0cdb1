/*
 * Formats doubles as text and reads numbers back, with the separators and currency form of a
 * FormatSettings. Every formatter goes through Decimal: ToDecimal gives at most 15 significant
 * digits, RoundDigits and RoundDecimals round that digit string half away from zero, and IntDigits
 * and FracDigits split it at the point. FormatFloat splits a format into sections, chooses one by
 * how the positive section rounds the value, and WriteSection analyses that section and walks its
 * characters to place digits, sign, separators and exponent. TextToFloat maps locale text to C
 * notation and parses it with from_chars.
 */
#include "platform/dataset/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kx::dataset {

namespace {

// |value| = 0.d1d2d3... x 10^exponent; no digits means zero.
struct Decimal {
    QString digits;
    int exponent = 0;

    bool IsZero() const { return digits.isEmpty(); }
};

// The sign is dropped here, so callers handle it themselves. Zero, NaN and infinities all give the
// empty digit string. Example: 0.125 prints as "1.25e-01", giving digits "125" and exponent 0.
Decimal ToDecimal(double value) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0 || !std::isfinite(value))
        return d;
    // The shortest digits that read back as value are what rounding to 15
    // digits gives whenever they are 15 or fewer, and much cheaper to find.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* e = std::find(buf, r.ptr, 'e');
    // More than 16 characters before the 'e' means 16 or more digits, so the value is printed
    // again with 14 digits after the point, which is 15 significant digits.
    if (e - buf > 16) // d.dddddddddddddd: more than 15 digits
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    e = std::find(buf, r.ptr, 'e');
    d.digits.reserve(16);
    for (const char* p = buf; p < e; ++p)
        if (*p != '.')
            d.digits += QLatin1Char(*p);
    int exponent = 0;
    // from_chars rejects a leading '+', so it is skipped; a '-' is left for from_chars to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
    // d.ddd x 10^x equals 0.dddd x 10^(x+1).
    d.exponent = exponent + 1;
    // Trailing zeros, for example from the 14-place print "1.20000000000000e+00", are chopped so
    // that the digit count is the count of significant digits.
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

// Keeps `keep` leading digits, rounding the rest half away from zero.
void RoundDigits(Decimal& d, int keep) {
    if (d.IsZero() || keep >= d.digits.size())
        return;
    // A negative keep puts the rounding place left of a digit position that the value reaches, so
    // the result is zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // With keep 0 an up-rounding leaves no digits and falls into the carry below. Example: 0.6 to
    // 0 decimals becomes digits "1", exponent 1, which is 1.
    const bool up = d.digits[keep] >= QLatin1Char('5');
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        // The carry runs through the nines. Example: 995 (digits "995", exponent 3) kept to 2
        // digits becomes "100" with exponent 4, which is 1000, and the trailing zeros are then
        // chopped to "1".
        while (i >= 0 && d.digits[i] == QLatin1Char('9')) {
            d.digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            d.exponent += 1;
        } else {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        }
    }
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
}

// keep counts the digits left of the wanted place. Example: 12.345 (exponent 2) with 2 decimals
// keeps 4 digits and gives 12.35.
void RoundDecimals(Decimal& d, int decimals) {
    RoundDigits(d, d.exponent + decimals);
}

// Integer and fraction digit strings of a rounded decimal.
QString IntDigits(const Decimal& d) {
    // An exponent above the digit count pads with zeros, e.g. digits "15" with exponent 4 gives
    // "1500".
    if (d.IsZero() || d.exponent <= 0)
        return QString();
    QString s = d.digits.left(d.exponent);
    while (s.size() < d.exponent)
        s += QLatin1Char('0');
    return s;
}

QString FracDigits(const Decimal& d) {
    if (d.IsZero())
        return QString();
    if (d.exponent >= 0)
        return d.digits.mid(d.exponent);
    // A negative exponent puts zeros between point and digits, e.g. digits "5" with exponent -2
    // gives "005", i.e. 0.005.
    return QString(-d.exponent, QLatin1Char('0')) + d.digits;
}

// What a section asks for, read once before the value is written.
struct SectionInfo {
    int intPlaces = 0;  // digit placeholders before the decimal point
    int minInt = 0;     // from the first "0" before the point
    int fracPlaces = 0; // placeholders after the point
    int minFrac = 0;    // up to the last "0" after the point
    bool thousands = false;
    bool scientific = false;
    int minExpDigits = 0;
};

bool IsExponentAt(const QString& f, int i) {
    return (f[i] == QLatin1Char('E') || f[i] == QLatin1Char('e')) && i + 1 < f.size() &&
           (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'));
}

// minInt counts the placeholders from the first "0" to the point, e.g. "#,#00.##" gives intPlaces
// 4, minInt 2. In "0.0##", minFrac is 1 and fracPlaces is 3. An unclosed quote hides the rest of
// the section. Once the exponent is found, later characters count for nothing.
SectionInfo Analyse(const QString& f) {
    SectionInfo info;
    bool afterPoint = false;
    int firstZero = -1;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = f.indexOf(c, i + 1);
            i = end < 0 ? f.size() : end;
            continue;
        }
        if (info.scientific)
            continue;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++info.fracPlaces;
                if (c == QLatin1Char('0'))
                    info.minFrac = info.fracPlaces;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = info.intPlaces;
                ++info.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            info.thousands = true;
        } else if (IsExponentAt(f, i)) {
            info.scientific = true;
            // Only the zeros right after the exponent sign set the minimum exponent digit count.
            int j = i + 2;
            while (j < f.size() && f[j] == QLatin1Char('0')) {
                ++info.minExpDigits;
                ++j;
            }
            i = j - 1;
        }
    }
    info.minInt = firstZero < 0 ? 0 : info.intPlaces - firstZero;
    return info;
}

// Writes |value| by one section; `minus` puts a sign before the first digit.
QString WriteSection(const QString& f, double value, bool minus, const FormatSettings& fs) {
    const SectionInfo info = Analyse(f);
    Decimal d = ToDecimal(value);
    QString intStr, fracStr, expStr;
    // The value is rounded to all placeholders, and the exponent is chosen so that intPlaces
    // digits stand before the point. Example: 1234.5 with "0.00E+00" gives digits "123", exp10 = 4
    // - 1 = 3, and "1.23E+03".
    if (info.scientific) {
        const int places = info.intPlaces + info.fracPlaces;
        RoundDigits(d, qMax(places, 1));
        int exp10 = 0;
        QString digits = d.digits;
        if (!d.IsZero())
            exp10 = d.exponent - info.intPlaces;
        // A zero value has no digits, so the integer placeholders are filled with zeros.
        while (digits.size() < info.intPlaces)
            digits += QLatin1Char('0');
        intStr = digits.left(info.intPlaces);
        fracStr = digits.mid(info.intPlaces);
        while (fracStr.size() < info.minFrac)
            fracStr += QLatin1Char('0');
        QString n = QString::number(std::abs(exp10));
        while (n.size() < info.minExpDigits)
            n.prepend(QLatin1Char('0'));
        expStr = n;
        if (exp10 < 0)
            expStr.prepend(QLatin1Char('-'));
    } else {
        RoundDecimals(d, info.fracPlaces);
        intStr = IntDigits(d);
        fracStr = FracDigits(d);
        while (fracStr.size() < info.minFrac)
            fracStr += QLatin1Char('0');
    }
    while (intStr.size() < info.minInt)
        intStr.prepend(QLatin1Char('0'));

    QString out;
    bool signDone = !minus;
    auto sign = [&] {
        if (!signDone) {
            out += QLatin1Char('-');
            signDone = true;
        }
    };
    // L can exceed intPlaces. Then the digits beyond the placeholders are all written at the first
    // integer placeholder. When L is shorter, j is negative and the leading '#' places write
    // nothing.
    const int L = intStr.size();
    int intIndex = 0, fracIndex = 0;
    bool afterPoint = false, expDone = false;
    // A separator follows each digit that has a positive multiple of three digits after it.
    // Example: "12345" under "#,##0" gives "12,345".
    auto emitIntDigit = [&](int j) {
        out += intStr[j];
        const int left = L - 1 - j;
        if (info.thousands && left > 0 && left % 3 == 0)
            out += fs.thousandSeparator;
    };
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = f.indexOf(c, i + 1);
            if (end < 0)
                end = f.size();
            out += f.mid(i + 1, end - i - 1);
            i = end;
            continue;
        }
        // After the exponent, every character is copied as text, including zeros.
        if (expDone) {
            out += c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            sign();
            if (!afterPoint) {
                const int j = L - info.intPlaces + intIndex;
                if (intIndex == 0)
                    for (int k = 0; k < j; ++k)
                        emitIntDigit(k);
                if (j >= 0)
                    emitIntDigit(j);
                ++intIndex;
            } else {
                // Fraction places beyond the rounded digits write nothing. fracStr was padded up
                // to minFrac, so the "0" places still show zeros.
                if (fracIndex < fracStr.size())
                    out += fracStr[fracIndex];
                ++fracIndex;
            }
        } else if (c == QLatin1Char('.')) {
            if (!afterPoint) {
                sign();
                // A section with no integer placeholders writes the integer digits at the point,
                // so ".00" with 3.5 gives "3.50".
                if (info.intPlaces == 0)
                    for (int k = 0; k < L; ++k)
                        emitIntDigit(k);
                afterPoint = true;
                // The separator is written only when fraction digits follow, so "0.##" with 3
                // gives "3".
                if (!fracStr.isEmpty())
                    out += fs.decimalSeparator;
            }
        } else if (c == QLatin1Char(',')) {
            // Only switches grouping on.
        } else if (info.scientific && IsExponentAt(f, i)) {
            out += c;
            const bool negative = expStr.startsWith(QLatin1Char('-'));
            // "E+" always writes the exponent's sign; "E-" writes only a minus.
            if (f[i + 1] == QLatin1Char('+'))
                out += negative ? QLatin1Char('-') : QLatin1Char('+');
            else if (negative)
                out += QLatin1Char('-');
            out += negative ? expStr.mid(1) : expStr;
            int j = i + 2;
            while (j < f.size() && f[j] == QLatin1Char('0'))
                ++j;
            i = j - 1;
            expDone = true;
        } else {
            out += c;
        }
    }
    // A section with neither placeholder nor point never called sign(), so the minus goes in
    // front.
    if (!signDone)
        out.prepend(QLatin1Char('-'));
    return out;
}

// Splits at ";" outside quotes.
QStringList SplitSections(const QString& format) {
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

} // namespace

QString FormatFloat(const QString& format, double value, const FormatSettings& fs) {
    if (format.isEmpty())
        return FormatGeneral(value, 15, fs);
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    const QStringList sections = SplitSections(format);
    const QString& positive = sections[0];
    // Decide the section on the value as the positive section rounds it.
    Decimal rounded = ToDecimal(value);
    const SectionInfo info = Analyse(positive);
    if (info.scientific)
        RoundDigits(rounded, qMax(info.intPlaces + info.fracPlaces, 1));
    else
        RoundDecimals(rounded, info.fracPlaces);
    // A value that the positive section rounds to zero takes the zero section without a minus.
    // Example: -0.004 with "0.00;(0.00);zero" gives "zero".
    if (rounded.IsZero()) {
        if (sections.size() > 2 && !sections[2].isEmpty())
            return WriteSection(sections[2], 0, false, fs);
        return WriteSection(positive, 0, false, fs);
    }
    if (value < 0) {
        // A negative section gets no minus, and ToDecimal drops the sign, so the section's own
        // text shows that the value is negative.
        if (sections.size() > 1 && !sections[1].isEmpty())
            return WriteSection(sections[1], value, false, fs);
        return WriteSection(positive, value, true, fs);
    }
    return WriteSection(positive, value, false, fs);
}

QString FormatFloat(const QString& format, double value) {
    return FormatFloat(format, value, FormatSettings::Current());
}

QString FormatGeneral(double value, int precision, const FormatSettings& fs) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    Decimal d = ToDecimal(value);
    RoundDigits(d, precision);
    if (d.IsZero())
        return QStringLiteral("0");
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // The Decimal exponent is one above the scientific one. Example: 0.0001 (exponent -3) stays
    // fixed, while 0.00001 (exponent -4) gives "1E-5". Rounding comes before this test, so
    // 999999999999999.9 becomes digits "1" with exponent 16 and is written "1E15".
    if (d.exponent > precision || d.exponent < -3) {
        out += d.digits[0];
        if (d.digits.size() > 1)
            out += fs.decimalSeparator + d.digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exponent - 1);
        return out;
    }
    const QString intStr = IntDigits(d);
    const QString frac = FracDigits(d);
    out += intStr.isEmpty() ? QStringLiteral("0") : intStr;
    if (!frac.isEmpty())
        out += fs.decimalSeparator + frac;
    return out;
}

QString FormatGeneral(double value, int precision) {
    return FormatGeneral(value, precision, FormatSettings::Current());
}

QString FormatFixed(double value, int decimals, const FormatSettings& fs) {
    Decimal d = ToDecimal(value);
    RoundDecimals(d, decimals);
    QString intStr = IntDigits(d);
    QString frac = FracDigits(d);
    while (frac.size() < decimals)
        frac += QLatin1Char('0');
    // A value that rounds to zero gets no minus, so -0.004 with 2 decimals gives "0.00".
    QString out = (value < 0 && !d.IsZero()) ? QStringLiteral("-") : QString();
    out += intStr.isEmpty() ? QStringLiteral("0") : intStr;
    if (decimals > 0)
        out += fs.decimalSeparator + frac;
    return out;
}

QString FormatCurrency(double value, int decimals, const FormatSettings& fs) {
    if (decimals < 0)
        decimals = fs.currencyDecimals;
    // Round in decimal first so that 2.675 shows as 2.68, then let the locale
    // place the symbol and the sign.
    Decimal d = ToDecimal(value);
    RoundDecimals(d, decimals);
    double rounded = 0;
    if (!d.IsZero()) {
        // Builds a double back from the rounded digits, e.g. 2.675 becomes digits "268" with
        // exponent 1, i.e. "0.268e1", which reads as 2.68. toCurrencyString then receives a value
        // that already has the wanted decimals.
        const QString text =
            QStringLiteral("0.") + d.digits + QStringLiteral("e") + QString::number(d.exponent);
        rounded = text.toDouble();
        if (value < 0)
            rounded = -rounded;
    }
    return fs.locale.toCurrencyString(rounded, fs.currencyString, decimals);
}

bool TextToFloat(const QString& text, double* value, const FormatSettings& fs) {
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return false;
    // The number in C notation; a file's numbers come by the million, so no
    // string is built for them.
    std::string plain;
    plain.reserve(size_t(t.size()));
    bool digits = false, point = false, exponent = false;
    // Each accepted character is written in C notation. A sign is allowed only first or right
    // after e/E, and only ASCII digits count. The separator may appear once and only before the
    // exponent. An 'e' needs a digit before it. Example: "1,5e-3" with ',' gives "1.5e-3".
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
            plain += char(c.unicode());
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
                   (i == 0 || t[i - 1] == QLatin1Char('e') || t[i - 1] == QLatin1Char('E'))) {
            plain += char(c.unicode());
        } else if (c == fs.decimalSeparator && !point && !exponent) {
            point = true;
            plain += '.';
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && !exponent) {
            exponent = true;
            plain += 'e';
        } else {
            // Thousands separators, inner blanks and any other character end the parse with false.
            return false;
        }
    }
    if (!digits)
        return false;
    const char* first = plain.data();
    const char* last = first + plain.size();
    if (first != last && *first == '+')
        ++first; // from_chars takes no plus sign
    double v = 0;
    // The whole text must be used up, so a lone sign or a trailing 'e' fails here.
    const auto [end, error] = std::from_chars(first, last, v);
    if (error == std::errc::result_out_of_range) {
        // Qt's verdict on numbers beyond a double's range, as before.
        bool ok = false;
        v = QString::fromLatin1(plain).toDouble(&ok);
        if (!ok)
            return false;
    } else if (error != std::errc() || end != last) {
        return false;
    }
    *value = v;
    return true;
}

bool TextToInteger(const QString& text, qint64* value) {
    bool ok = false;
    // Qt reads the trimmed text in base 10; on failure *value stays as it was.
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

} // namespace kx::dataset
