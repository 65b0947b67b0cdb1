/*
 * Reads Jet-style date-times into this layer's UTC-tagged QDateTime. jetDateTimeFromValue
 * dispatches on the value's type. It reads numbers as serial days and text first with the fast
 * parseStored, then as an ISO time, then as an ISO date-time. parseStoredDateTime is a stricter
 * fixed-length parser over raw bytes that gives a Julian day and milliseconds instead of a
 * QDateTime.
 */
#include "platform/data/DateTimeValue.h"

#include <cmath>

namespace kx::data {

namespace {

// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" read by hand: the general parsers are far
// too slow for a million rows.
bool parseStored(const QString& s, QDateTime* out) {
    // Each field is read with a bounds check, so a short text fails instead of reading past its
    // end.
    auto digits = [&](int at, int n, int* v) {
        if (at + n > s.size())
            return false;
        int r = 0;
        for (int i = at; i < at + n; ++i) {
            char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            r = r * 10 + (c - u'0');
        }
        *v = r;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, &y) || s.size() < 10 || s[4] != u'-' || !digits(5, 2, &mo) || s[7] != u'-' ||
        !digits(8, 2, &d))
        return false;
    if (s.size() > 10) {
        if ((s[10] != u' ' && s[10] != u'T') || !digits(11, 2, &h) || s.size() < 16 ||
            s[13] != u':' || !digits(14, 2, &mi))
            return false;
        if (s.size() > 16 && (s[16] != u':' || !digits(17, 2, &sec)))
            return false;
        if (s.size() > 19) {
            if (s[19] != u'.')
                return false;
            // Up to three fraction digits are read and padded on the right: ".5" gives 500 ms,
            // ".1234" gives 123 ms and a bare "." gives 0.
            QString frac = s.mid(20, 3).leftJustified(3, u'0');
            bool ok = false;
            ms = frac.toInt(&ok);
            if (!ok)
                return false;
        }
    }
    QDate date(y, mo, d);
    QTime time(h, mi, sec, ms);
    // Field ranges are checked only here, by QDate and QTime: a month of 13 or an hour of 24 makes
    // the text unreadable.
    if (!date.isValid() || !time.isValid())
        return false;
    *out = makeDateTime(date, time);
    return true;
}

} // namespace

QDateTime jetDateTimeFromValue(const Value& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        // UTC date-times are already in this layer's form; others keep their wall-clock parts.
        return dt.timeSpec() == Qt::UTC ? dt : makeDateTime(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return makeDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // Jet's serial: days since 1899-12-30, the fraction is the time of day.
        double days = v.toDouble();
        // Serials out of this range, and NaN through the negated test, give an invalid date-time.
        if (!(days > -700000 && days < 3000000))
            return {};
        // Rounded to whole milliseconds: 1.5 is 129,600,000 ms after midnight of day zero, i.e.
        // noon of the next day; negative serials count back before day zero.
        qint64 ms = qint64(std::llround(days * 86400000.0));
        return makeDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
    }
    default:
        break;
    }
    QString s = v.toString().trimmed();
    QDateTime dt;
    if (parseStored(s, &dt))
        return dt;
    // A text holding only a time, such as "13:45", lands on day zero.
    QTime t = QTime::fromString(s, Qt::ISODate);
    if (t.isValid())
        return makeDateTime(QDate(1899, 12, 30), t);
    // An ISO date-time with an offset keeps the wall-clock parts written in it and drops the
    // offset.
    dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt.isValid() ? makeDateTime(dt.date(), dt.time()) : QDateTime();
}

bool parseStoredDateTime(const char* p, qsizetype n, qint64* julianDay, int* msecs) {
    // Only the four exact lengths pass, so the digit reads below never run past the end; no
    // trimming is done.
    if (n != 10 && n != 16 && n != 19 && n != 23)
        return false;
    auto digits = [&](int at, int count) {
        int r = 0;
        for (int k = at; k < at + count; ++k) {
            if (p[k] < '0' || p[k] > '9')
                return -1;
            r = r * 10 + (p[k] - '0');
        }
        return r;
    };
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    if (y < 0 || mo < 0 || d < 0 || p[4] != '-' || p[7] != '-')
        return false;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (n > 10) {
        h = digits(11, 2);
        mi = digits(14, 2);
        if ((p[10] != ' ' && p[10] != 'T') || p[13] != ':' || h < 0 || mi < 0)
            return false;
    }
    if (n > 16) {
        sec = digits(17, 2);
        if (p[16] != ':' || sec < 0)
            return false;
    }
    if (n > 19) {
        ms = digits(20, 3);
        if (p[19] != '.' || ms < 0)
            return false;
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid())
        return false;
    *julianDay = date.toJulianDay();
    *msecs = time.msecsSinceStartOfDay();
    return true;
}

} // namespace kx::data
