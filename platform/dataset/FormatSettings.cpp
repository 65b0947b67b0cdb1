#include "platform/dataset/FormatSettings.h"

namespace kx::dataset {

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
    const QLocale now;
    if (cached.locale != now)
        cached = FromLocale(now);
    return cached;
}

} // namespace kx::dataset
