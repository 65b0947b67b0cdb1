// The VBA functions that Jet's expression service gives SQL beyond the common
// ones of JetFunctions.cpp: characters, text search and replacement,
// conversions, type tests, date parts and names, math and choice.
#include "platform/data/jet/JetFunctionTable.h"

#include <QLocale>
#include <QRandomGenerator>
#include <cmath>

namespace kx::data::jet {

namespace {

// The macro returns SQL Null from the enclosing function when one of the first n arguments is
// Null, so Null propagates through these functions.
#define NULLS(n)                                                                                   \
    if (anyNull(a, n))                                                                             \
        return Value();

// Compare mode argument at index i: true when texts compare by code (0).
bool binaryCompare(const Args& a, int i) {
    // A missing or Null compare argument, or any value other than 0, compares as text without
    // regard to case. Only 0 (after rounding) compares by code.
    return a.size() > i && !a[i].isNull() && toLong(a[i]) == 0;
}

Qt::CaseSensitivity caseOf(const Args& a, int i) {
    return binaryCompare(a, i) ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

int intArg(const Args& a, int i, int fallback) {
    if (a.size() <= i || a[i].isNull())
        return fallback;
    // The value is rounded half to even before the range check, so 2.5 gives 2.
    const qint64 v = toLong(a[i]);
    if (v < INT_MIN || v > INT_MAX)
        overflow();
    return int(v);
}

Value checkedInteger(const Value& v, qint64 lo, qint64 hi) {
    // Rounding comes first, then the range check. CByte(255.4) is 255, and CByte(255.6) rounds to
    // 256 and fails with Overflow.
    const qint64 n = toLong(v);
    if (n < lo || n > hi)
        overflow();
    return qlonglong(n);
}

// Hex and Oct: negative Integers take 16 bits, negative Longs 32.
QString radixText(const Value& v, int radix) {
    qint64 n = toLong(v);
    if (n < -2147483648LL || n > 4294967295LL)
        overflow();
    // For example, Hex(-1) becomes 65535, which is "FFFF". Hex(-40000) is below -32768, takes 32
    // bits and becomes "FFFF63C0".
    if (n < 0)
        n += n >= -32768 ? 0x10000 : 0x100000000LL;
    return QString::number(n, radix).toUpper();
}

// VBA's Weekday: 1 for firstDay (1 = Sunday ... 7 = Saturday; 0 = Sunday).
int weekday(const QDate& d, int firstDay) {
    if (firstDay == 0)
        firstDay = 1;
    if (firstDay < 1 || firstDay > 7)
        invalidCall();
    // Qt numbers Monday 1 to Sunday 7. For a Monday with firstDay 2 this gives sundayBased 2 and a
    // result of 1.
    const int sundayBased = d.dayOfWeek() % 7 + 1; // Sunday 1 ... Saturday 7
    return (sundayBased - firstDay + 7) % 7 + 1;
}

// VBA's week of the year: firstWeek 1 = the week of January 1, 2 = the first
// with four days, 3 = the first full week.
int weekOfYear(const QDate& d, int firstDay, int firstWeek) {
    if (firstWeek == 0)
        firstWeek = 1;
    if (firstWeek < 1 || firstWeek > 3)
        invalidCall();
    auto firstWeekStart = [&](int year) {
        const QDate jan1(year, 1, 1);
        QDate start = jan1.addDays(1 - weekday(jan1, firstDay));
        // This counts the days of that week that fall before January 1. For firstWeek 2, week 1
        // moves a week later when fewer than four of its days are in the new year. For firstWeek 3
        // it moves when any day falls before January 1.
        const int daysInYear = int(start.daysTo(jan1)); // days of week 1 before Jan 1
        if ((firstWeek == 2 && 7 - daysInYear < 4) || (firstWeek == 3 && daysInYear > 0))
            start = start.addDays(7);
        return start;
    };
    QDate start = firstWeekStart(d.year());
    // A date before its year's week 1 counts in the previous year's weeks. For example, 2021-01-01
    // with Sunday first and firstWeek 2 is week 53, counted from 2019-12-29. With firstWeek 2 or
    // 3, a date on or after next year's week 1 is week 1.
    if (d < start)
        start = firstWeekStart(d.year() - 1);
    else if (firstWeek != 1 && d >= firstWeekStart(d.year() + 1))
        return 1;
    return int(start.daysTo(d) / 7) + 1;
}

Value datePart(const Args& a) {
    if (a.size() < 2)
        invalidCall();
    NULLS(2)
    const QString i = a[0].toString().toLower();
    const QDateTime d = dt(a[1]);
    const int firstDay = intArg(a, 2, 1), firstWeek = intArg(a, 3, 1);
    if (i == u"yyyy")
        return d.date().year();
    if (i == u"q")
        return (d.date().month() - 1) / 3 + 1;
    if (i == u"m")
        return d.date().month();
    if (i == u"y")
        return d.date().dayOfYear();
    if (i == u"d")
        return d.date().day();
    if (i == u"w")
        return weekday(d.date(), firstDay);
    if (i == u"ww")
        return weekOfYear(d.date(), firstDay, firstWeek);
    if (i == u"h")
        return d.time().hour();
    if (i == u"n")
        return d.time().minute();
    if (i == u"s")
        return d.time().second();
    invalidCall();
}

Value replace(const Args& a) {
    if (a.size() < 3)
        invalidCall();
    NULLS(3)
    QString s = str(a[0]);
    const QString find = str(a[1]), with = str(a[2]);
    const int start = intArg(a, 3, 1);
    int count = intArg(a, 4, -1);
    if (start < 1 || count < -1)
        invalidCall();
    // VBA gives the text from start on.
    s = s.mid(start - 1);
    // An empty find or a count of 0 still returns the cut text, not the whole input.
    if (find.isEmpty() || count == 0)
        return s;
    const Qt::CaseSensitivity cs = caseOf(a, 5);
    QString out;
    qsizetype at = 0;
    while (count != 0) {
        const qsizetype hit = s.indexOf(find, at, cs);
        if (hit < 0)
            break;
        out += s.mid(at, hit - at) + with;
        // The search resumes after the match, so inserted text is never searched again. A count of
        // -1 never reaches 0, so every match is replaced.
        at = hit + find.size();
        if (count > 0)
            --count;
    }
    return out + s.mid(at);
}

Value strConv(const Args& a) {
    NULLS(2)
    const QString s = str(a[0]);
    switch (toLong(a[1])) {
    case 1:
        return s.toUpper();
    case 2:
        return s.toLower();
    case 3: {
        QString out = s.toLower();
        bool start = true;
        for (QChar& c : out) {
            if (start && c.isLetter())
                c = c.toUpper();
            // The next letter is raised only after whitespace, so "hello-world" gives
            // "Hello-world" and "o'neil" gives "O'neil".
            start = c.isSpace();
        }
        return out;
    }
    case 64:  // vbUnicode
    case 128: // vbFromUnicode
        return s;
    default:
        invalidCall();
    }
}

Value isNumeric(const Args& a) {
    // Stored date texts are not numeric here even though tryNum would read them. A Bool is
    // numeric. The result is -1 for true, as Jet gives it.
    if (a[0].isNull() || isDateValue(a[0]))
        return qlonglong(0);
    double d;
    return qlonglong(tryNum(a[0], &d) ? -1 : 0);
}

Value isDate(const Args& a) {
    if (a[0].isNull())
        return qlonglong(0);
    if (isDateValue(a[0]))
        return qlonglong(-1);
    if (a[0].typeId() != QMetaType::QString)
        return qlonglong(0);
    try {
        // Other strings count as dates when dt can read them. Numbers and other types are not
        // dates here.
        dt(a[0]);
        return qlonglong(-1);
    } catch (const Failure&) {
        return qlonglong(0);
    }
}

// VarType's number and TypeName's name of a value.
std::pair<int, const char*> typeOf(const Value& v) {
    if (v.isNull())
        return {1, "Null"};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 n = v.toLongLong();
        // Integers that fit 32 bits report Long (3), and larger ones report Double (5).
        return n >= INT_MIN && n <= INT_MAX ? std::pair{3, "Long"} : std::pair{5, "Double"};
    }
    case QMetaType::Double:
        return {5, "Double"};
    case QMetaType::QByteArray:
        return {8209, "Byte()"};
    default:
        return isDateValue(v) ? std::pair{7, "Date"} : std::pair{8, "String"};
    }
}

Value choose(const Args& a) {
    if (a.size() < 2)
        invalidCall();
    NULLS(1)
    const qint64 i = toLong(a[0]);
    // Choose counts its choices from 1, so Choose(2, "a", "b") gives "b". The index is rounded
    // half to even. An index outside the choices gives Null. Only the index is checked for Null,
    // so a chosen Null is returned as it is.
    if (i < 1 || i >= a.size())
        return {};
    return a[int(i)];
}

Value switchOf(const Args& a) {
    if (a.isEmpty() || a.size() % 2 != 0)
        invalidCall();
    // The first pair whose condition is true wins. A Null condition counts as false, and when none
    // is true the result is Null.
    for (int i = 0; i + 1 < a.size(); i += 2)
        if (truth(a[i]))
            return a[i + 1];
    return {};
}

Value math(const Args& a, double (*f)(double), bool positive, bool nonNegative) {
    NULLS(1)
    const double x = num(a[0]);
    if ((positive && x <= 0) || (nonNegative && x < 0))
        invalidCall();
    // The result goes through numberValue, so a whole result such as Sqr(4) comes back as the
    // integer 2, and a non-finite result fails with Overflow.
    return numberValue(f(x));
}

// Each entry gives the name, the argument count (-1 for any count) and a flag, then the
// implementation.
const Fn functions[] = {
    {"asc", 1, true,
     [](const Args& a) {
         NULLS(1)
         const QString s = str(a[0]);
         if (s.isEmpty())
             invalidCall();
         const char16_t c = s[0].unicode();
         // Only the first UTF-16 unit counts. Units above 255 give the code of "?".
         return Value(qlonglong(c < 256 ? c : u'?'));
     }},
    {"ascw", 1, true,
     [](const Args& a) {
         NULLS(1)
         const QString s = str(a[0]);
         if (s.isEmpty())
             invalidCall();
         return Value(qlonglong(s[0].unicode()));
     }},
    {"chr", 1, true,
     [](const Args& a) {
         NULLS(1)
         const qint64 n = toLong(a[0]);
         if (n < 0 || n > 255)
             invalidCall();
         return Value(QString(QChar(char16_t(n))));
     }},
    {"chrw", 1, true,
     [](const Args& a) {
         NULLS(1)
         qint64 n = toLong(a[0]);
         if (n < -32768 || n > 65535)
             invalidCall();
         // Negative codes wrap into 16 bits: ChrW(-1) is U+FFFF.
         return Value(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
     }},
    {"instrrev", -1, true,
     [](const Args& a) {
         if (a.size() < 2)
             invalidCall();
         NULLS(2)
         const QString s = str(a[0]), find = str(a[1]);
         const int start = intArg(a, 2, -1);
         if (start == 0 || start < -1)
             invalidCall();
         // A start past the end gives 0. Start -1 means the whole text. An empty find returns the
         // start position itself.
         if (start > s.size())
             return Value(qlonglong(0));
         const qsizetype from = start == -1 ? s.size() : start;
         if (find.isEmpty())
             return Value(qlonglong(from));
         // Searching only the first from characters keeps any match ending at or before start. The
         // result is 1-based, and a miss gives 0.
         const qsizetype hit = s.left(from).lastIndexOf(find, -1, caseOf(a, 3));
         return Value(qlonglong(hit + 1));
     }},
    {"strcomp", -1, true,
     [](const Args& a) {
         if (a.size() < 2)
             invalidCall();
         NULLS(2)
         const int r = QString::compare(str(a[0]), str(a[1]), caseOf(a, 2));
         return Value(qlonglong(r < 0 ? -1 : r > 0 ? 1 : 0));
     }},
    {"strconv", -1, true,
     [](const Args& a) { return a.size() < 2 ? invalidCall(), Value() : strConv(a); }},
    {"strreverse", 1, true,
     [](const Args& a) {
         NULLS(1)
         QString s = str(a[0]);
         std::reverse(s.begin(), s.end());
         return Value(s);
     }},
    {"replace", -1, true, replace},
    {"string", 2, true,
     [](const Args& a) {
         NULLS(2)
         const qint64 n = toLong(a[0]);
         if (n < 0 || n > 65535)
             invalidCall();
         QChar c;
         if (a[1].typeId() == QMetaType::QString) {
             const QString s = a[1].toString();
             if (s.isEmpty())
                 invalidCall();
             c = s[0];
         } else {
             // A numeric character code is taken modulo 256. String(3, 321) gives "AAA", and -1
             // wraps to 255.
             const qint64 code = toLong(a[1]) % 256;
             c = QChar(char16_t(code < 0 ? code + 256 : code));
         }
         return Value(QString(int(n), c));
     }},
    {"cbyte", 1, true,
     [](const Args& a) {
         NULLS(1)
         return checkedInteger(a[0], 0, 255);
     }},
    {"csng", 1, true,
     [](const Args& a) {
         NULLS(1)
         const double d = num(a[0]);
         if (std::fabs(d) > 3.402823466e38)
             overflow();
         // The value passes through float and then 7 significant digits, so CSng(0.1) returns the
         // double 0.1 and not the float's longer binary value.
         return Value(double(QString::number(double(float(d)), 'g', 7).toDouble()));
     }},
    {"cdec", 1, true,
     [](const Args& a) {
         NULLS(1)
         return numberValue(num(a[0]));
     }},
    {"cvar", 1, true, [](const Args& a) { return a[0]; }},
    {"str", 1, true,
     [](const Args& a) {
         NULLS(1)
         const double d = num(a[0]);
         QString s = QString::number(d, 'g', 15);
         // QString::number always writes "." whatever the locale. Zero and positive numbers get a
         // leading space for the sign: Str(5) is " 5".
         return Value(d >= 0 ? u' ' + s : s);
     }},
    {"hex", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(radixText(a[0], 16));
     }},
    {"oct", 1, true,
     [](const Args& a) {
         NULLS(1)
         return Value(radixText(a[0], 8));
     }},
    {"isnumeric", 1, true, isNumeric},
    {"isdate", 1, true, isDate},
    {"vartype", 1, true, [](const Args& a) { return Value(qlonglong(typeOf(a[0]).first)); }},
    {"typename", 1, true,
     [](const Args& a) { return Value(QString::fromLatin1(typeOf(a[0]).second)); }},
    {"timeserial", 3, true,
     [](const Args& a) {
         NULLS(3)
         const double secs =
             double(toLong(a[0])) * 3600 + double(toLong(a[1])) * 60 + double(toLong(a[2]));
         // The parts are summed as seconds before dividing, so they may overflow into other days.
         // TimeSerial(25, 0, 0) gives serial about 1.0417, which is 1899-12-31 01:00.
         return dateValue(secs / 86400.0);
     }},
    {"datevalue", 1, true,
     [](const Args& a) {
         NULLS(1)
         return dateValue(makeDateTime(dt(a[0]).date(), QTime(0, 0)));
     }},
    {"timevalue", 1, true,
     [](const Args& a) {
         NULLS(1)
         return dateValue(makeDateTime(QDate(1899, 12, 30), dt(a[0]).time()));
     }},
    {"datepart", -1, true, datePart},
    {"weekday", -1, true,
     [](const Args& a) {
         if (a.isEmpty())
             invalidCall();
         NULLS(1)
         return Value(qlonglong(weekday(dt(a[0]).date(), intArg(a, 1, 1))));
     }},
    {"weekdayname", -1, true,
     [](const Args& a) {
         if (a.isEmpty())
             invalidCall();
         NULLS(1)
         const int n = intArg(a, 0, 0);
         const bool shortName = a.size() > 1 && truth(a[1]);
         int first = intArg(a, 2, 1);
         if (n < 1 || n > 7 || first < 0 || first > 7)
             invalidCall();
         if (first == 0)
             first = 1;
         // For example, n 1 with first 2 (Monday) gives 1, which is Qt's Monday. n 1 with first 1
         // gives 0, Sunday, which is Qt's day 7.
         const int sundayBased = (n - 1 + first - 1) % 7; // 0 = Sunday
         const int qtDay = sundayBased == 0 ? 7 : sundayBased;
         return Value(
             QLocale().dayName(qtDay, shortName ? QLocale::ShortFormat : QLocale::LongFormat));
     }},
    {"monthname", -1, true,
     [](const Args& a) {
         if (a.isEmpty())
             invalidCall();
         NULLS(1)
         const int n = intArg(a, 0, 0);
         if (n < 1 || n > 12)
             invalidCall();
         const bool shortName = a.size() > 1 && truth(a[1]);
         return Value(
             QLocale().monthName(n, shortName ? QLocale::ShortFormat : QLocale::LongFormat));
     }},
    {"abs", 1, true,
     [](const Args& a) {
         NULLS(1)
         if (isDateValue(a[0]))
             return a[0];
         return numberValue(std::fabs(num(a[0])));
     }},
    {"atn", 1, true, [](const Args& a) { return math(a, std::atan, false, false); }},
    {"cos", 1, true, [](const Args& a) { return math(a, std::cos, false, false); }},
    {"sin", 1, true, [](const Args& a) { return math(a, std::sin, false, false); }},
    {"tan", 1, true, [](const Args& a) { return math(a, std::tan, false, false); }},
    {"exp", 1, true,
     [](const Args& a) {
         NULLS(1)
         const double x = num(a[0]);
         if (x > 709.782712893)
             overflow();
         return numberValue(std::exp(x));
     }},
    {"log", 1, true, [](const Args& a) { return math(a, std::log, true, false); }},
    {"sqr", 1, true, [](const Args& a) { return math(a, std::sqrt, false, true); }},
    {"rnd", -1, false,
     [](const Args&) { return Value(QRandomGenerator::global()->generateDouble()); }},
    {"choose", -1, true, choose},
    {"switch", -1, true, switchOf},
};

} // namespace

std::span<const Fn> vbaFunctions() {
    // The span views the static table, so it stays valid for the whole run of the program.
    return functions;
}

} // namespace kx::data::jet
