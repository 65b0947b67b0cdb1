/*
 * Converts date-time formats between Qt's syntax and the data sets' own syntax, and builds format
 * settings from a QLocale. FromLocale reads the locale's Qt formats through DateTimeFormatFromQt.
 * DateTimeFormatToQt goes the other way and expands c, ddddd, dddddd and t from those settings.
 * Current returns the innermost Hold's settings on this thread; otherwise it returns a
 * thread-local copy that is rebuilt only when the default locale changes.
 */
#include "platform/dataset/FormatSettings.h"

namespace kx::dataset {

// Walks the Qt format in runs of one repeated character. Qt's M (month) becomes m, Qt's m (minute)
// becomes n, AM/PM markers become ampm, and other letters are quoted so they print as text. For
// example, "dd.MM.yyyy HH:mm" gives "dd.mm.yyyy hh:nn".
QString DateTimeFormatFromQt(const QString& qt) {
    QString out;
    const int n = qt.size();
    for (int i = 0; i < n;) {
        const QChar c = qt[i];
        int run = 1;
        while (i + run < n && qt[i + run] == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' is one quote character.
            int j = i + 1;
            QString lit;
            while (j < n) {
                if (qt[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && qt[j + 1] == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += qt[j++];
            }
            out += QLatin1Char('"') + lit + QLatin1Char('"');
            // Skips the closing quote; when it is missing, j is n, so i becomes n + 1 and the loop
            // ends.
            i = j + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'M':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'm':
            out += QString(qMin(run, 2), QLatin1Char('n'));
            break;
        case 'H':
        case 'h':
            out += QString(qMin(run, 2), QLatin1Char('h'));
            break;
        case 'A':
        case 'a':
            // AP, ap, A, a: the locale's AM/PM texts.
            if (i + 1 < n && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p')))
                run = 2;
            // For "AP", run was set to 2 above, so both letters are consumed; a lone "A" gives the
            // same ampm.
            out += QStringLiteral("ampm");
            break;
        case 't':
            // Time zone: not shown; drop the blank before it too.
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            break;
        case 'd':
        case 'y':
        case 's':
        case 'z':
            out += QString(run, c);
            break;
        default:
            if (c.isLetter())
                out += QLatin1Char('"') + QString(run, c) + QLatin1Char('"');
            else
                out += QString(run, c);
        }
        i += run;
    }
    return out.trimmed();
}

namespace {

// A run of literal text as a Qt quoted literal; quoted only when it holds a
// letter or a quote, which Qt would read as a field.
QString QtLiteral(const QString& text) {
    // For example, "/" stays as it is, " de " becomes "' de '", and "o'clock" becomes
    // "'o''clock'".
    bool plain = true;
    for (QChar c : text)
        plain = plain && !c.isLetter() && c != QLatin1Char('\'');
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One level of DateTimeFormatToQt; depth stops "ddddd" inside a short date
// format from recursing for ever.
QString ToQt(const QString& f, const FormatSettings& fs, bool fourDigitYears, int depth) {
    // Level 0 is the caller's format and each shorthand expansion adds one, so a self-referring
    // short date format stops expanding at level 3 with empty text.
    if (depth > 2)
        return QString();
    QString out;
    bool afterHour = false; // "m" after "h" means minutes
    const int n = f.size();
    for (int i = 0; i < n;) {
        const QChar c = f[i];
        const QChar lower = c.toLower();
        int run = 1;
        while (i + run < n && f[i + run].toLower() == lower)
            ++run;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = f.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += QtLiteral(f.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 4;
            continue;
        }
        // ampm in any case becomes Qt's AP; am/pm and a/p become AP or ap after the case of their
        // first letter.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
            f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += c.isUpper() ? QLatin1String("AP") : QLatin1String("ap");
            i += f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0 ? 3 : 5;
            continue;
        }
        switch (lower.unicode()) {
        case 'c':
            // Short date and long time joined by a blank; run is forced to 1, so "cc" expands the
            // pair twice.
            out += ToQt(fs.shortDateFormat, fs, fourDigitYears, depth + 1) + QLatin1Char(' ') +
                   ToQt(fs.longTimeFormat, fs, fourDigitYears, depth + 1);
            run = 1;
            break;
        case 'd':
            // Six or more d's give the long date and five give the short date; fewer pass through
            // as Qt d codes.
            if (run >= 6)
                out += ToQt(fs.longDateFormat, fs, fourDigitYears, depth + 1);
            else if (run == 5)
                out += ToQt(fs.shortDateFormat, fs, fourDigitYears, depth + 1);
            else
                out += QString(run, QLatin1Char('d'));
            break;
        case 'm':
            if (afterHour)
                out += QString(qMin(run, 2), QLatin1Char('m'));
            else
                out += QString(qMin(run, 4), QLatin1Char('M'));
            // Cleared after every m run, so in "h:mm:ss mm" only the first mm means minutes and
            // the second means month.
            afterHour = false;
            break;
        case 'n':
            out += QString(qMin(run, 2), QLatin1Char('m'));
            break;
        case 'y':
            // One or two y's give yy unless fourDigitYears is set; three or more always give yyyy.
            out += QLatin1String(run <= 2 && !fourDigitYears ? "yy" : "yyyy");
            break;
        case 'h':
            out += QString(qMin(run, 2), QLatin1Char('h'));
            afterHour = true;
            break;
        case 's':
            out += QString(qMin(run, 2), QLatin1Char('s'));
            break;
        case 'z':
            out += QLatin1String(run >= 3 ? "zzz" : "z");
            break;
        case 't':
            // t gives the short time and tt or longer the long time; afterHour is cleared because
            // the expansion's own h does not carry over to this level.
            out += ToQt(run >= 2 ? fs.longTimeFormat : fs.shortTimeFormat, fs, fourDigitYears,
                        depth + 1);
            afterHour = false;
            break;
        case '/':
            // / and : stand for the locale's separators, which are quoted when they are a letter
            // or a quote.
            out += QtLiteral(QString(run, fs.dateSeparator));
            break;
        case ':':
            out += QtLiteral(QString(run, fs.timeSeparator));
            break;
        default:
            out += c.isLetter() ? QtLiteral(QString(run, c)) : QString(run, c);
        }
        i += run;
    }
    return out;
}

} // namespace

QString DateTimeFormatToQt(const QString& format, const FormatSettings& fs, bool fourDigitYears) {
    return ToQt(format.isEmpty() ? QStringLiteral("c") : format, fs, fourDigitYears, 0).trimmed();
}

namespace {
// Returns the first character that is not a letter, blank or quote: "dd.MM.yyyy" gives '.', while
// "d MMMM yyyy" gives the fallback.
QChar FirstSeparator(const QString& format, QChar fallback) {
    for (QChar c : format)
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return c;
    return fallback;
}
} // namespace

FormatSettings FormatSettings::FromLocale(const QLocale& loc) {
    FormatSettings s;
    s.locale = loc;
    // Only the first character of a longer separator is kept; an empty one falls back to '.' (','
    // for groups).
    s.decimalSeparator = loc.decimalPoint().isEmpty() ? QLatin1Char('.') : loc.decimalPoint()[0];
    s.thousandSeparator =
        loc.groupSeparator().isEmpty() ? QLatin1Char(',') : loc.groupSeparator()[0];
    const QString qtShortDate = loc.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = loc.timeFormat(QLocale::LongFormat);
    s.dateSeparator = FirstSeparator(qtShortDate, QLatin1Char('/'));
    s.timeSeparator = FirstSeparator(qtLongTime, QLatin1Char(':'));
    s.shortDateFormat = DateTimeFormatFromQt(qtShortDate);
    s.longDateFormat = DateTimeFormatFromQt(loc.dateFormat(QLocale::LongFormat));
    s.shortTimeFormat = DateTimeFormatFromQt(loc.timeFormat(QLocale::ShortFormat));
    s.longTimeFormat = DateTimeFormatFromQt(qtLongTime);
    s.timeAMString = loc.amText();
    s.timePMString = loc.pmText();
    s.currencyString = loc.currencySymbol();
    // The locale's currency decimals: count the digits after the separator.
    const QString one = loc.toCurrencyString(1.0);
    // For example, "$1.00" with '.' gives 2; a text without the separator gives 0.
    const int sep = one.lastIndexOf(s.decimalSeparator);
    int decimals = 0;
    if (sep >= 0)
        for (int i = sep + 1; i < one.size() && one[i].isDigit(); ++i)
            ++decimals;
    s.currencyDecimals = decimals;
    s.shortMonthNames.clear();
    s.longMonthNames.clear();
    for (int m = 1; m <= 12; ++m) {
        s.shortMonthNames << loc.monthName(m, QLocale::ShortFormat);
        s.longMonthNames << loc.monthName(m, QLocale::LongFormat);
    }
    s.shortDayNames.clear();
    s.longDayNames.clear();
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday as 1, Sunday as 7
        s.shortDayNames << loc.dayName(qtDay, QLocale::ShortFormat);
        s.longDayNames << loc.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

namespace {
thread_local const FormatSettings* t_held = nullptr;
} // namespace

// Pins the settings Current returns now. While held, Current returns before its rebuild step, so
// the cached object pointed to is not reassigned. Holds nest and must end in reverse order,
// because each one restores its predecessor.
FormatSettings::Hold::Hold() : previous_(t_held) {
    t_held = &Current();
}

FormatSettings::Hold::~Hold() {
    t_held = previous_;
}

const FormatSettings& FormatSettings::Current() {
    if (t_held)
        return *t_held;
    // Building the name lists costs; keep the last locale's settings.
    thread_local FormatSettings cached = FromLocale(QLocale());
    // Compared with the default locale on every call, so a changed default rebuilds the settings
    // on the next call.
    const QLocale now;
    if (cached.locale != now)
        cached = FromLocale(now);
    return cached;
}

} // namespace kx::dataset
