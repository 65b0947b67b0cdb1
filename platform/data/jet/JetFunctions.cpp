// The common Jet functions, registered in every embedded connection under
// kx_ names (the translator renames calls), so that they work the same on
// both SQLite engines.
#include "platform/data/jet/JetFunctions.h"

#include "platform/data/DateTimeValue.h"
#include "platform/data/jet/JetFunctionTable.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QLocale>
#include <QVector>
#include <cmath>
#include <sqlite3.h>

namespace kx::data {

namespace {

using namespace jet;

Value dtText(const QDateTime& d) {
    return jetDateTimeText(d);
}

// Interval letters are matched without regard to case; "y" (day of year), "d" and "w" (weekday)
// all add whole days, and "q" adds three months per unit.
QDateTime addInterval(const QString& interval, qint64 n, const QDateTime& d) {
    QString i = interval.toLower();
    if (i == u"yyyy")
        return d.addYears(int(n));
    if (i == u"q")
        return d.addMonths(int(n * 3));
    if (i == u"m")
        return d.addMonths(int(n));
    if (i == u"y" || i == u"d" || i == u"w")
        return d.addDays(n);
    if (i == u"ww")
        return d.addDays(n * 7);
    if (i == u"h")
        return d.addSecs(n * 3600);
    if (i == u"n")
        return d.addSecs(n * 60);
    if (i == u"s")
        return d.addSecs(n);
    // An unknown interval raises a Failure, which dispatch reports as an SQL error.
    throw Failure{
        QStringLiteral("Invalid procedure call or argument: interval '%1'.").arg(interval)};
}

// Counts the boundaries crossed between a and b rather than elapsed time, so b earlier than a
// gives a negative count.
qint64 diffInterval(const QString& interval, const QDateTime& a, const QDateTime& b,
                    int firstDay = 1) {
    QString i = interval.toLower();
    // Whole seconds since a fixed origin, built from the Julian day and the time of day;
    // milliseconds are dropped.
    auto secs = [](const QDateTime& x) {
        return x.date().toJulianDay() * 86400 + x.time().msecsSinceStartOfDay() / 1000;
    };
    if (i == u"yyyy")
        return b.date().year() - a.date().year();
    // Quarters are numbered as year*4 plus a 0-based quarter. For example, 2023-11 to 2024-02
    // gives 8096 - 8095 = 1.
    if (i == u"q")
        return (b.date().year() * 4 + (b.date().month() - 1) / 3) -
               (a.date().year() * 4 + (a.date().month() - 1) / 3);
    // Only the year and month count, so Jan 31 to Feb 1 gives 1.
    if (i == u"m")
        return (b.date().year() * 12 + b.date().month()) -
               (a.date().year() * 12 + a.date().month());
    if (i == u"y" || i == u"d")
        return b.date().toJulianDay() - a.date().toJulianDay();
    // Whole 7-day spans, truncated toward zero, so 13 days gives 1.
    if (i == u"w")
        return (b.date().toJulianDay() - a.date().toJulianDay()) / 7;
    if (i == u"ww") { // first days of the week crossed (1 Sunday ... 7 Saturday)
        // A firstDay of 0 is taken as Sunday; any value outside 0..7 is rejected.
        if (firstDay == 0)
            firstDay = 1;
        if (firstDay < 1 || firstDay > 7)
            throw Failure{QStringLiteral("Invalid procedure call or argument.")};
        // The quotient steps up by one on each day that is firstDay, so the difference counts
        // those days passed. For example, with firstDay 1, a Saturday to the next Sunday gives 1.
        auto week = [&](const QDate& d) { return (d.toJulianDay() + 2 - firstDay) / 7; };
        return week(b.date()) - week(a.date());
    }
    // Rounds toward minus infinity so that boundaries are counted the same way on both sides of
    // the origin. For example, floorDiv(-1, 3600) is -1, not 0.
    auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    // Counts hour boundaries crossed, so 10:59:59 to 11:00:00 gives 1.
    if (i == u"h")
        return floorDiv(secs(b), 3600) - floorDiv(secs(a), 3600);
    if (i == u"n")
        return floorDiv(secs(b), 60) - floorDiv(secs(a), 60);
    if (i == u"s")
        return secs(b) - secs(a);
    throw Failure{
        QStringLiteral("Invalid procedure call or argument: interval '%1'.").arg(interval)};
}

// Each 0 or # after the point adds one fixed decimal, a comma turns on the locale's grouping, and
// a % multiplies by 100 and appends the sign.
QString formatNumber(double v, const QString& pattern) {
    QLocale loc;
    QString p = pattern;
    bool percent = p.contains(u'%');
    if (percent)
        v *= 100;
    // With no point in the pattern, decimals stays 0 and the number is rounded to a whole number.
    int dot = int(p.indexOf(u'.'));
    int decimals = 0;
    if (dot >= 0)
        for (int k = dot + 1; k < p.size() && (p[k] == u'0' || p[k] == u'#'); ++k)
            ++decimals;
    bool group = p.contains(u',');
    QLocale l = loc;
    l.setNumberOptions(group ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString s = l.toString(v, 'f', decimals);
    // Zeros before the point are digits shown even when the number has fewer.
    const qsizetype intEnd = dot >= 0 ? dot : p.size();
    // Example: for value 5 and pattern "000.0", s is "5.0", zeros is 3 and digits is 1, so "00" is
    // prepended to give "005.0".
    const qsizetype zeros = p.left(intEnd).count(u'0');
    // The locale's minus sign is removed before the padding and restored after it, so the zeros go
    // between the sign and the digits.
    const bool negative = s.startsWith(l.negativeSign());
    if (negative)
        s.remove(0, l.negativeSign().size());
    qsizetype digits = 0;
    while (digits < s.size() && s[digits].isDigit())
        ++digits;
    // Padding is done only when grouping is off, because group separators would break the digit
    // count.
    if (!group && digits < zeros)
        s.prepend(QString(zeros - digits, u'0'));
    if (negative)
        s.prepend(l.negativeSign());
    return percent ? s + u'%' : s;
}

// Walks the pattern in runs of the same letter, ignoring case, and maps each run to a Qt or locale
// date format. Characters it does not recognise are copied as they are.
QString formatDate(const QDateTime& d, const QString& pattern) {
    // Jet letters -> Qt letters; "m" after "h" means minutes, "n" always does.
    QString out;
    // Only h sets afterHour, and only n or an m run clears it. So in "hh:mm" the mm means minutes,
    // while in "mm/dd hh" the mm means the month.
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        QChar c = pattern[i].toLower();
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c)
            ++run;
        QString tokenText = pattern.mid(i, run);
        // Three or more y's give a four-digit year; one or two give two digits.
        if (c == u'y')
            out += run >= 3 ? d.toString(QStringLiteral("yyyy")) : d.toString(QStringLiteral("yy"));
        else if (c == u'm' && afterHour && run <= 2)
            out += d.toString(run == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
        else if (c == u'm')
            out += QLocale().toString(d, QString(run, u'M'));
        else if (c == u'd')
            out += QLocale().toString(d, QString(std::min(run, 4), u'd'));
        else if (c == u'h')
            out += d.toString(run == 1 ? QStringLiteral("H") : QStringLiteral("HH"));
        else if (c == u'n')
            out += d.toString(run == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
        else if (c == u's')
            out += d.toString(run == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
        else if (pattern.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            // AM/PM is only tested for characters that are not date letters. It consumes exactly
            // five characters and leaves the hour itself in 24-hour form.
            out += d.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            run = 5;
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            out += pattern[i + 1];
            run = 2;
        } else
            out += tokenText;
        if (c == u'h')
            afterHour = true;
        else if (c != u':' && c != u' ')
            afterHour = c == u'n' ? false : afterHour && c == u'm' ? false : afterHour;
        i += run;
    }
    return out;
}

// Whether pattern is a text format: "@" and "&" stand for characters, "<"
// and ">" change their case, "!" fills from the left.
bool isTextFormat(const QString& pattern) {
    // Text inside double quotes and any character after a backslash are skipped, so "\@" or "@" in
    // quotes does not make a text format.
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\\')
            ++i;
        else if (!quoted && (c == u'@' || c == u'&' || c == u'<' || c == u'>'))
            return true;
    }
    return false;
}

// VBA's text format: placeholders take the text's characters from the right
// ("@" shows a space, "&" nothing, where none is left), or from the left
// after "!"; characters beyond the placeholders stand before (or after) them.
QString formatText(QString s, const QString& pattern) {
    // Each placeholder or literal becomes one token; case marks and "!" change s or the direction
    // at once and produce no token.
    struct Token {
        QChar placeholder; // '@', '&' or null for a literal
        QString literal;
    };
    QList<Token> tokens;
    bool leftToRight = false;
    int places = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'<')
            s = s.toLower();
        else if (c == u'>')
            s = s.toUpper();
        else if (c == u'!')
            leftToRight = true;
        else if (c == u'@' || c == u'&') {
            tokens.append({c, {}});
            ++places;
        } else if (c == u'\\' && i + 1 < pattern.size())
            tokens.append({QChar(), QString(pattern[++i])});
        else if (c == u'"') {
            // A quote that is never closed runs to the end of the pattern.
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            tokens.append({QChar(), pattern.mid(i + 1, stop - i - 1)});
            i = stop;
        } else
            tokens.append({QChar(), QString(c)});
    }
    // With no placeholders, the literals are appended after the whole text.
    if (places == 0)
        return s + [&] {
            QString lit;
            for (const Token& t : tokens)
                lit += t.literal;
            return lit;
        }();
    // Only as many characters as there are placeholders are placed; the rest of the text stays
    // outside them.
    const qsizetype used = std::min<qsizetype>(places, s.size());
    const QString rest = leftToRight ? s.mid(used) : s.left(s.size() - used);
    QString taken = leftToRight ? s.left(used) : s.right(used);
    QString out;
    // Example: "12345" with "!(@@@)" takes "123", fills "(123)" and appends the rest, giving
    // "(123)45".
    if (leftToRight) {
        qsizetype next = 0;
        for (const Token& t : tokens) {
            if (t.placeholder.isNull())
                out += t.literal;
            else if (next < taken.size())
                out += taken[next++];
            else if (t.placeholder == u'@')
                out += u' ';
        }
        return out + rest;
    }
    // Right to left, placeholders are filled from the end of the text. "12345" with "(@@@)" gives
    // "12(345)", and "ab" with "@@@" gives " ab" where "&&&" would give "ab".
    qsizetype next = taken.size();
    for (qsizetype k = tokens.size() - 1; k >= 0; --k) {
        const Token& t = tokens[k];
        if (t.placeholder.isNull())
            out.prepend(t.literal);
        else if (next > 0)
            out.prepend(taken[--next]);
        else if (t.placeholder == u'@')
            out.prepend(u' ');
    }
    return rest + out;
}

Value format(const Args& a) {
    if (a.isEmpty() || a[0].isNull())
        return a.isEmpty() ? Value() : Value();
    // Named formats are matched without regard to case through lp; a missing pattern behaves like
    // an empty one and gives str(v).
    QString p = a.size() > 1 ? a[1].toString() : QString();
    QString lp = p.toLower();
    QLocale loc;
    const Value& v = a[0];
    bool isDate = v.typeId() == QMetaType::QString && jetDateTimeFromValue(v).isValid() &&
                  v.toString().contains(u'-');
    if (p.isEmpty())
        return str(v);
    if (lp == u"general date")
        return loc.toString(dt(v), QLocale::ShortFormat);
    if (lp == u"long date")
        return loc.toString(dt(v).date(), QLocale::LongFormat);
    if (lp == u"short date")
        return loc.toString(dt(v).date(), QLocale::ShortFormat);
    // "Medium date" and "short time" use fixed Qt patterns; the other date and time names follow
    // the locale.
    if (lp == u"medium date")
        return dt(v).toString(QStringLiteral("dd-MMM-yy"));
    if (lp == u"long time")
        return loc.toString(dt(v).time(), QLocale::LongFormat);
    if (lp == u"short time")
        return dt(v).toString(QStringLiteral("HH:mm"));
    if (lp == u"currency")
        return loc.toCurrencyString(num(v));
    if (lp == u"fixed")
        return formatNumber(num(v), QStringLiteral("0.00"));
    if (lp == u"standard")
        return formatNumber(num(v), QStringLiteral("#,##0.00"));
    if (lp == u"percent")
        return formatNumber(num(v), QStringLiteral("0.00%"));
    if (lp == u"general number")
        return str(v);
    if (lp == u"yes/no")
        return truth(v) ? QStringLiteral("Yes") : QStringLiteral("No");
    if (lp == u"true/false")
        return truth(v) ? QStringLiteral("True") : QStringLiteral("False");
    if (lp == u"on/off")
        return truth(v) ? QStringLiteral("On") : QStringLiteral("Off");
    // Text formats are checked before numeric ones, so a pattern with any unquoted @ & < or > is
    // never read as a number pattern.
    if (isTextFormat(p))
        return formatText(str(v), p);
    // A pattern made only of 0 # . , and % goes to formatNumber; any other pattern is read as a
    // date pattern by formatDate.
    bool numeric = !p.isEmpty() && std::all_of(p.begin(), p.end(), [](QChar c) {
        return c == u'0' || c == u'#' || c == u'.' || c == u',' || c == u'%';
    });
    if (numeric)
        return formatNumber(num(v), p);
    if (isDate || v.typeId() != QMetaType::QString)
        return formatDate(dt(v), p);
    return formatDate(dt(v), p);
}

// Takes either (string, search) or (start, string, search[, compare]); only a compare value of 0
// makes the search case-sensitive.
int instr(const Args& a) {
    int start = 1, k = 0;
    if (a.size() >= 3) {
        start = int(num(a[0]));
        k = 1;
    }
    if (start < 1)
        throw Failure{QStringLiteral("Invalid procedure call or argument.")};
    bool binary = a.size() >= 4 && num(a[3]) == 0;
    QString s1 = str(a[k]), s2 = str(a[k + 1]);
    // A start one past the end is still searched, so an empty search string there gives start; any
    // larger start gives 0.
    if (start > s1.size() + 1)
        return 0;
    qsizetype p = s1.indexOf(s2, start - 1, binary ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // indexOf gives -1 when nothing is found, which becomes 0; otherwise it gives the 1-based
    // position. For example, InStr(1, "abcabc", "C") is 3.
    return int(p + 1);
}

// Removes all whitespace first, then keeps the longest leading number: an optional sign, digits,
// an optional fraction, and an exponent only when a digit follows it.
double val(const QString& s) {
    QString t;
    for (QChar c : s)
        if (!c.isSpace())
            t += c;
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    while (i < t.size() && t[i].isDigit())
        ++i;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
    }
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        int j = i + 1;
        if (j < t.size() && (t[j] == u'-' || t[j] == u'+'))
            ++j;
        if (j < t.size() && t[j].isDigit()) {
            i = j;
            while (i < t.size() && t[i].isDigit())
                ++i;
        }
    }
    return t.left(i).toDouble();
}

// Expands to an early return of Null when anyNull finds a Null among the first n arguments, so
// these functions pass Null through.
#define NULLS(n)                                                                                   \
    if (anyNull(a, n))                                                                             \
        return Value();

// now, date and time are registered as not deterministic, so SQLite does not treat repeated calls
// as one value; all other entries are deterministic.
const Fn functions[] = {
    {"now", 0, false,
     [](const Args&) {
         return dtText(QDateTime::currentDateTime().addMSecs(-QTime::currentTime().msec()));
     }},
    {"date", 0, false,
     [](const Args&) { return dtText(makeDateTime(QDate::currentDate(), QTime(0, 0))); }},
    {"time", 0, false,
     [](const Args&) {
         QTime t = QTime::currentTime();
         // The time is set on 1899-12-30, the day zero of Jet date values, with whole seconds
         // only.
         return dtText(makeDateTime(QDate(1899, 12, 30), QTime(t.hour(), t.minute(), t.second())));
     }},
    {"year", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(dt(a[0]).date().year());
     }},
    {"month", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(dt(a[0]).date().month());
     }},
    {"day", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(dt(a[0]).date().day());
     }},
    {"hour", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(dt(a[0]).time().hour());
     }},
    {"minute", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(dt(a[0]).time().minute());
     }},
    {"second", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(dt(a[0]).time().second());
     }},
    {"dateadd", 3, true,
     [](const Args& a) {
         NULLS(3) return dtText(addInterval(a[0].toString(), toLong(a[1]), dt(a[2])));
     }},
    {"datediff", -1, true,
     [](const Args& a) {
         if (a.size() < 3)
             mismatch();
         // A missing or Null fourth argument means Sunday as the first day of the week.
         NULLS(3) const int firstDay = a.size() > 3 && !a[3].isNull() ? int(toLong(a[3])) : 1;
         return Value(diffInterval(a[0].toString(), dt(a[1]), dt(a[2]), firstDay));
     }},
    {"dateserial", 3, true,
     [](const Args& a) {
         // Starts from January 1 and adds months and days, so out-of-range parts roll over. For
         // example, DateSerial(2024, 3, 0) gives 2024-02-29.
         NULLS(3) QDate d(int(num(a[0])), 1, 1);
         d = d.addMonths(int(num(a[1])) - 1).addDays(qint64(num(a[2])) - 1);
         return dtText(makeDateTime(d, QTime(0, 0)));
     }},
    {"format", -1, true, [](const Args& a) { return format(a); }},
    {"iif", 3, true, [](const Args& a) { return truth(a[0]) ? a[1] : a[2]; }},
    {"nz", -1, true,
     [](const Args& a) {
         if (a.isEmpty())
             mismatch();
         if (!a[0].isNull())
             return a[0];
         // With no second argument, a Null first argument gives an empty string.
         return a.size() > 1 ? a[1] : Value(QString());
     }},
    {"len", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(int(str(a[0]).size()));
     }},
    {"left", 2, true,
     [](const Args& a) {
         // A negative length is clamped to 0 and gives an empty string.
         NULLS(2) return Value(str(a[0]).left(int(std::max<qint64>(0, toLong(a[1])))));
     }},
    {"right", 2, true,
     [](const Args& a) {
         NULLS(2) return Value(str(a[0]).right(int(std::max<qint64>(0, toLong(a[1])))));
     }},
    {"mid", -1, true,
     [](const Args& a) {
         if (a.size() < 2)
             mismatch();
         NULLS(2) qint64 start = toLong(a[1]);
         if (start < 1)
             throw Failure{QStringLiteral("Invalid procedure call or argument.")};
         // A missing, Null or negative length takes the rest of the string, so Mid("abcdef", 2, 3)
         // is "bcd" and Mid("abcdef", 2) is "bcdef".
         qint64 len = a.size() > 2 && !a[2].isNull() ? toLong(a[2]) : -1;
         return Value(str(a[0]).mid(start - 1, len < 0 ? -1 : len));
     }},
    {"instr", -1, true,
     [](const Args& a) {
         if (a.size() < 2)
             mismatch();
         // Only the strings, and the start when it is given, pass Null through; the compare
         // argument is not checked for Null.
         NULLS(a.size() >= 3 ? 3 : 2) return Value(instr(a));
     }},
    {"ucase", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(str(a[0]).toUpper());
     }},
    {"lcase", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(str(a[0]).toLower());
     }},
    {"trim", 1, true,
     [](const Args& a) {
         // Only space characters are stripped; tabs and other whitespace are kept.
         NULLS(1) QString s = str(a[0]);
         while (s.startsWith(u' '))
             s.remove(0, 1);
         while (s.endsWith(u' '))
             s.chop(1);
         return Value(s);
     }},
    {"ltrim", 1, true,
     [](const Args& a) {
         NULLS(1) QString s = str(a[0]);
         while (s.startsWith(u' '))
             s.remove(0, 1);
         return Value(s);
     }},
    {"rtrim", 1, true,
     [](const Args& a) {
         NULLS(1) QString s = str(a[0]);
         while (s.endsWith(u' '))
             s.chop(1);
         return Value(s);
     }},
    {"val", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(val(str(a[0])));
     }},
    {"cstr", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(str(a[0]));
     }},
    {"clng", 1, true,
     [](const Args& a) {
         NULLS(1) qint64 n = toLong(a[0]);
         // The value must fit in 32 bits; it is still returned as a 64-bit integer.
         if (n < INT_MIN || n > INT_MAX)
             throw Failure{QStringLiteral("Overflow")};
         return Value(n);
     }},
    {"cint", 1, true,
     [](const Args& a) {
         NULLS(1) qint64 n = toLong(a[0]);
         if (n < -32768 || n > 32767)
             throw Failure{QStringLiteral("Overflow")};
         return Value(n);
     }},
    {"cdbl", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(num(a[0]));
     }},
    {"ccur", 1, true,
     [](const Args& a) {
         // Rounded to 4 decimal places through roundEven.
         NULLS(1)
         return Value(roundEven(num(a[0]), 4));
     }},
    {"cbool", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(truth(a[0]) ? -1 : 0);
     }},
    {"cdate", 1, true,
     [](const Args& a) {
         NULLS(1)
         return dtText(dt(a[0]));
     }},
    {"int", 1, true,
     [](const Args& a) {
         NULLS(1) double d = std::floor(num(a[0]));
         // Int rounds down and Fix truncates, so Int(-2.5) is -3 and Fix(-2.5) is -2. Results
         // within about ±9e18 fit qint64; anything larger stays a double.
         return d > -9e18 && d < 9e18 ? Value(qint64(d)) : Value(d);
     }},
    {"fix", 1, true,
     [](const Args& a) {
         NULLS(1) double d = std::trunc(num(a[0]));
         return d > -9e18 && d < 9e18 ? Value(qint64(d)) : Value(d);
     }},
    {"round", -1, true,
     [](const Args& a) {
         if (a.isEmpty())
             mismatch();
         NULLS(1) int n = a.size() > 1 && !a[1].isNull() ? int(num(a[1])) : 0;
         // The number of digits must be between 0 and 15, and a missing or Null count means 0.
         if (n < 0 || n > 15)
             throw Failure{QStringLiteral("Invalid procedure call or argument.")};
         return Value(roundEven(num(a[0]), n));
     }},
    {"isnull", 1, true, [](const Args& a) { return Value(a[0].isNull() ? -1 : 0); }},
    {"sgn", 1, true,
     [](const Args& a) {
         NULLS(1) double d = num(a[0]);
         return Value(d > 0 ? 1 : d < 0 ? -1 : 0);
     }},
    {"space", 1, true,
     [](const Args& a) {
         NULLS(1) qint64 n = toLong(a[0]);
         if (n < 0 || n > 65535)
             throw Failure{QStringLiteral("Invalid procedure call or argument.")};
         return Value(QString(int(n), u' '));
     }},
};

// One instantiation exists per SQLite API, so the callback knows its API table without any stored
// state; user_data is the Fn entry given at registration.
template <const KxSqliteApi* (*Api)()>
void dispatch(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const KxSqliteApi* api = Api();
    const Fn* fn = static_cast<const Fn*>(api->user_data(ctx));
    Args args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.push_back(argumentValue(api, argv[i]));
    try {
        // A Failure becomes an SQL error carrying its message; a normal result goes through
        // setResult.
        setResult(api, ctx, fn->call(args));
    } catch (const Failure& f) {
        setError(api, ctx, f.message);
    }
}

// SQLite passes texts that are not null-terminated, with their lengths in bytes.
int noCase(void*, int na, const void* a, int nb, const void* b) {
    return compareNoCase(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

} // namespace

namespace jet {

Value argumentValue(const KxSqliteApi* api, sqlite3_value* v) {
    switch (api->value_type(v)) {
    case SQLITE_INTEGER:
        return qlonglong(api->value_int64(v));
    case SQLITE_FLOAT:
        return api->value_double(v);
    case SQLITE_TEXT:
        // value_text is called before value_bytes so that the byte count matches the UTF-8 text
        // just produced.
        return QString::fromUtf8(reinterpret_cast<const char*>(api->value_text(v)),
                                 api->value_bytes(v));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(api->value_blob(v)), api->value_bytes(v));
    default:
        return {};
    }
}

void setResult(const KxSqliteApi* api, sqlite3_context* ctx, const Value& r) {
    switch (r.typeId()) {
    case QMetaType::UnknownType:
        api->result_null(ctx);
        break;
    case QMetaType::Bool:
        // Jet stores True as -1, so a bool result becomes -1 or 0.
        api->result_int64(ctx, r.toBool() ? -1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        api->result_int64(ctx, r.toLongLong());
        break;
    case QMetaType::Double:
        api->result_double(ctx, r.toDouble());
        break;
    case QMetaType::QByteArray: {
        QByteArray b = r.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is destroyed when this function
        // returns.
        api->result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // A Null value of any other type gives NULL; everything else is returned as its UTF-8
        // text.
        if (r.isNull()) {
            api->result_null(ctx);
            break;
        }
        QByteArray t = r.toString().toUtf8();
        api->result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

void setError(const KxSqliteApi* api, sqlite3_context* ctx, const QString& message) {
    QByteArray m = message.toUtf8();
    api->result_error(ctx, m.constData(), int(m.size()));
}

} // namespace jet

void registerJetFunctions(SqliteDb& db) {
    const KxSqliteApi* api = db.api();
    // The callback instantiation must match the library that owns db's handle.
    KxSqliteFunc f =
        api == systemSqliteApi() ? &dispatch<systemSqliteApi> : &dispatch<sqlcipherApi>;
    for (std::span<const Fn> table :
         {std::span<const Fn>(functions), operatorFunctions(), vbaFunctions()}) {
        for (const Fn& fn : table) {
            // Entries from all three tables share the kx_ prefix, so a name used in two tables
            // replaces the earlier registration.
            QByteArray name = QByteArray("kx_") + fn.name;
            int flags = SQLITE_UTF8 | (fn.deterministic ? SQLITE_DETERMINISTIC : 0);
            // user_data points into the Fn table, and no destructor is given, so the entries must
            // outlive the connection; dispatch only reads them.
            int rc = api->create_function_v2(db.handle(), name.constData(), fn.args, flags,
                                             const_cast<Fn*>(&fn), f, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                db.fail(rc);
        }
    }
    registerJetAggregates(db);
    // Text columns are declared NOCASE; Jet ignores case beyond ASCII too.
    int rc = api->create_collation_v2(db.handle(), "NOCASE", SQLITE_UTF8, nullptr, noCase, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc);
}

} // namespace kx::data
