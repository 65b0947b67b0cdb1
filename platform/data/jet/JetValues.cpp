// Values as the Jet expression service sees them inside SQLite functions.
#include "platform/data/jet/JetValues.h"

#include "platform/data/DateTimeValue.h"
#include "platform/data/jet/JetSql.h"

#include <QLocale>
#include <cmath>

namespace kx::data::jet {

void mismatch() {
    throw Failure{QStringLiteral("Data type mismatch in criteria expression.")};
}
void invalidCall() {
    throw Failure{QStringLiteral("Invalid procedure call or argument.")};
}
void overflow() {
    throw Failure{QStringLiteral("Overflow")};
}

bool anyNull(const Args& a, int n) {
    // When fewer than n arguments are passed, only the ones present are checked. A missing
    // argument does not count as Null.
    for (int i = 0; i < n && i < a.size(); ++i)
        if (a[i].isNull())
            return true;
    return false;
}

namespace {

const QDate& serialBase() {
    static const QDate base(1899, 12, 30);
    return base;
}

} // namespace

// For example, 1899-12-29 06:00 gives days -1 and time 0.25, so the serial is -1.25. 1900-01-01
// 12:00 gives 2.5.
double serialOf(const QDateTime& d) {
    const qint64 days = serialBase().daysTo(d.date());
    const double time = d.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the base the time still counts forward from midnight, away from zero.
    return days < 0 ? double(days) - time : double(days) + time;
}

QDateTime dateOfSerial(double serial) {
    // The comparison is negated so that NaN also fails with Overflow.
    if (!(serial > -657435.0 && serial < 2958466.0)) // 100-01-01 .. 9999-12-31
        overflow();
    const double day = std::trunc(serial);
    // The whole part picks the day and the absolute fraction the time. So -1.25 gives 1899-12-29
    // with 21600000 ms, which is 06:00.
    qint64 ms = std::llround(std::fabs(serial - day) * 86400000.0);
    QDate date = serialBase().addDays(qint64(day));
    // A fraction within half a millisecond of 1 rounds to a full day. That day is added away from
    // zero: 0.9999999999 gives 1899-12-31 00:00, and -0.9999999999 gives 1899-12-29 00:00.
    if (ms >= 86400000) { // rounded up into the next day
        ms -= 86400000;
        date = date.addDays(serial < 0 ? -1 : 1);
    }
    return makeDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

Value dateValue(double serial) {
    return jetDateTimeText(dateOfSerial(serial));
}

Value dateValue(const QDateTime& d) {
    if (!d.isValid())
        overflow();
    return jetDateTimeText(d);
}

bool isDateValue(const Value& v, double* serial) {
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString();
    const qsizetype n = s.size();
    // Only texts of length 10, 16, 19 or 23 are handed to the parser. Longer texts are rejected
    // here, which keeps the copy within buf.
    if (n != 10 && n != 16 && n != 19 && n != 23)
        return false;
    char buf[24];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        // Any character outside ASCII means the text is not a stored date, so the byte copy never
        // truncates a character.
        if (c > 0x7f)
            return false;
        buf[i] = char(c);
    }
    qint64 julian = 0;
    int msecs = 0;
    if (!parseStoredDateTime(buf, n, &julian, &msecs))
        return false;
    if (serial) {
        // The serial is built from the Julian day with the same sign rule as serialOf.
        const double days = double(julian - serialBase().toJulianDay());
        const double time = msecs / 86400000.0;
        *serial = days < 0 ? days - time : days + time;
    }
    return true;
}

bool tryNum(const Value& v, double* out) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        *out = v.toDouble();
        return true;
    case QMetaType::Bool:
        *out = v.toBool() ? -1 : 0;
        return true;
    case QMetaType::QString: {
        // Stored date texts are tried first, so "2000-01-01" yields its serial instead of failing
        // as a number. Other text is read in the C locale, then in the current locale. On failure
        // *out is left as it was.
        if (isDateValue(v, out))
            return true;
        const QString s = v.toString().trimmed();
        bool ok = false;
        double d = s.toDouble(&ok);
        if (!ok)
            d = QLocale().toDouble(s, &ok);
        if (ok)
            *out = d;
        return ok;
    }
    default:
        return false;
    }
}

double num(const Value& v) {
    double d = 0;
    if (!tryNum(v, &d))
        mismatch();
    return d;
}

bool truth(const Value& v) {
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Only the words True and False are read as words, in any case and after trimming. Any
        // other text must be numeric, or num throws a type mismatch, so "yes" fails.
        QString s = v.toString().trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    return num(v) != 0;
}

QDateTime dt(const Value& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
        v.typeId() == QMetaType::LongLong)
        return dateOfSerial(v.toDouble());
    QDateTime d = jetDateTimeFromValue(v);
    if (!d.isValid() && v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        QLocale loc;
        // The formats are tried in order, each in the current locale and then in the C locale, and
        // the first that parses wins.
        for (const QString& f :
             {loc.dateTimeFormat(QLocale::ShortFormat), loc.dateFormat(QLocale::ShortFormat),
              QStringLiteral("M/d/yyyy h:mm:ss AP"), QStringLiteral("M/d/yyyy"),
              QStringLiteral("MMMM d, yyyy"), QStringLiteral("d MMMM yyyy"),
              QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mm AP"), QStringLiteral("H:mm")}) {
            d = loc.toDateTime(s, f);
            if (!d.isValid())
                d = QLocale::c().toDateTime(s, f);
            if (d.isValid()) {
                // Qt gives a time-only parse the date 1900-01-01. That date is moved to the serial
                // base, so "6:00 PM" becomes 1899-12-30 18:00, serial 0.75.
                if (d.date() == QDate(1900, 1, 1) && !f.contains(u'y'))
                    d.setDate(serialBase());
                return makeDateTime(d.date(), d.time());
            }
        }
    }
    if (!d.isValid())
        mismatch();
    return d;
}

double roundEven(double x, int decimals) {
    const double f = std::pow(10.0, decimals);
    // For example, roundEven(2.5) is 2, roundEven(3.5) is 4, and roundEven(-2.5) is -2.
    return std::nearbyint(x * f) / f; // the default rounding mode: ties to even
}

qint64 toLong(const Value& v) {
    double d = std::nearbyint(num(v));
    // The bounds stay inside the qint64 range, so the cast below cannot overflow. NaN fails the
    // test too.
    if (!(d > -9.2e18 && d < 9.2e18))
        overflow();
    return qint64(d);
}

Value numberValue(double d) {
    if (std::isnan(d) || std::isinf(d))
        overflow();
    // Whole values inside ±9e15 are held exactly by a double and become integers, so 3.0 gives 3
    // while 2.5 stays a double.
    if (d == std::trunc(d) && d > -9e15 && d < 9e15)
        return qlonglong(d);
    return d;
}

QString numberText(double d) {
    // For example, 1e20 becomes "1E+20". Qt's number formatting adds no group separators, and the
    // decimal point is swapped for the locale's afterwards, so 1.5 can read "1,5".
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e')) {
        s = s.toUpper();
        if (!s.contains(u"E-") && !s.contains(u"E+"))
            s.replace(QStringLiteral("E"), QStringLiteral("E+"));
    }
    const QString point = QLocale().decimalPoint();
    if (point != u".")
        s.replace(u'.', point);
    return s;
}

namespace {

// Jet's General Date: the short date with four-digit years, the long time;
// either alone when the other is zero.
QString generalDate(const QDateTime& d, double serial) {
    QLocale loc;
    QString dateFormat = loc.dateFormat(QLocale::ShortFormat);
    // A short format such as "M/d/yy" is widened to "M/d/yyyy". The time-zone letter "t" is
    // removed from the long time format.
    if (!dateFormat.contains(QStringLiteral("yyyy")))
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QStringLiteral(" t")).remove(u't');
    const QString date = loc.toString(d.date(), dateFormat);
    const QString time = loc.toString(d.time(), timeFormat.trimmed());
    // A whole serial shows only the date, including 0, which gives 1899-12-30. A fraction with a
    // magnitude below 1 shows only the time.
    if (serial == std::trunc(serial))
        return date;
    if (std::fabs(serial) < 1)
        return time;
    return date + u' ' + time;
}

} // namespace

QString str(const Value& v) {
    switch (v.typeId()) {
    // Int and LongLong fall to the default case and print as plain integers, with no locale step.
    case QMetaType::Double:
        return numberText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString: {
        double serial = 0;
        if (!isDateValue(v, &serial))
            return v.toString();
        return generalDate(dateOfSerial(serial), serial);
    }
    default:
        return v.toString();
    }
}

namespace {

// Matches one bracketed list at p[i] == '['; advances i past ']'.
bool matchList(const QList<uint>& p, qsizetype& i, uint c) {
    // The first character after "[" (or after "[!") is taken literally even when it is "]", so
    // "[]a]" matches "]" or "a". A "-" right before "]" is literal. A list with no closing "]"
    // throws.
    qsizetype j = i + 1;
    bool negate = j < p.size() && p[j] == u'!';
    if (negate)
        ++j;
    bool hit = false;
    bool first = true;
    for (; j < p.size() && (p[j] != u']' || first); ++j) {
        first = false;
        if (j + 2 < p.size() && p[j + 1] == u'-' && p[j + 2] != u']') {
            // Ranges compare case-folded code points. For example, "[!0-9]" against "x" misses the
            // range, and the negation makes it match.
            if (c >= p[j] && c <= p[j + 2])
                hit = true;
            j += 2;
        } else if (p[j] == c) {
            hit = true;
        }
    }
    if (j >= p.size())
        throw Failure{QStringLiteral("Invalid pattern string.")};
    i = j + 1;
    return hit != negate;
}

} // namespace

bool likeMatch(const QString& text, const QString& pattern) {
    const QList<uint> s = text.toCaseFolded().toUcs4();
    const QList<uint> p = pattern.toCaseFolded().toUcs4();
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        // On a mismatch the pattern goes back to just after the last "%" seen, and the text
        // resumes one character later than the previous try. With no "%" seen, a mismatch fails
        // the whole match.
        if (pi < p.size() && p[pi] == u'%') {
            starP = ++pi;
            starS = si;
            continue;
        }
        // Only "%", "_" and "[" are special in the pattern. "*", "?" and "#" match only
        // themselves.
        if (pi < p.size()) {
            qsizetype next = pi;
            bool ok;
            if (p[pi] == u'[')
                ok = matchList(p, next, s[si]);
            else {
                ok = p[pi] == u'_' || p[pi] == s[si];
                ++next;
            }
            if (ok) {
                pi = next;
                ++si;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    // Trailing "%" may match nothing, so "ab" matches "ab%".
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

int compareNoCase(const char* a, int na, const char* b, int nb) {
    const int n = na < nb ? na : nb;
    int i = 0;
    for (; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // The fast loop lowers only A–Z. It stops at the first byte with the high bit set in
        // either text, and the rest is compared below. For example, "abc" against "ABD" gives -1
        // at the third byte.
        if ((x | y) & 0x80)
            break;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i == n)
        return na - nb;
    // Past the common ASCII start: by the case-folded code points of the rest.
    const QList<uint> x = QString::fromUtf8(a + i, na - i).toCaseFolded().toUcs4();
    const QList<uint> y = QString::fromUtf8(b + i, nb - i).toCaseFolded().toUcs4();
    const qsizetype m = std::min(x.size(), y.size());
    for (qsizetype k = 0; k < m; ++k)
        if (x[k] != y[k])
            return x[k] < y[k] ? -1 : 1;
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

} // namespace kx::data::jet
