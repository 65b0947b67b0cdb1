/*
 * Turns date-time values into text with format letters (d, m, y, h, n, s, z, t, c, am/pm markers)
 * and the names and separators of FormatSettings, and parses such text back. Format walks the
 * format once and reads each run of one letter by its length. c, ddddd, dddddd, t and tt expand
 * into the settings' own formats by recursion, which stops below depth three. TextToDateTime
 * strips an am/pm suffix, splits the date from the time at the first blank and orders the date
 * numbers by ShortDateOrder.
 */
#include "platform/dataset/DateTimeFormat.h"

#include <QRegularExpression>

namespace kx::dataset {

namespace {

QString Pad(int v, int width) {
    // Never truncates: Pad(7, 2) gives "07", Pad(123, 2) gives "123".
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

int RunLength(const QString& f, int i, QChar lower) {
    // Counts the letter regardless of case, so "dDd" is a run of three.
    int n = 0;
    while (i + n < f.size() && f[i + n].toLower() == lower)
        ++n;
    return n;
}

// True when an am/pm marker appears at or after position i (outside quotes).
bool HasAmPmAfter(const QString& f, int i) {
    for (; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is skipped; an unclosed quote ends the search with false.
            const int end = f.indexOf(c, i + 1);
            if (end < 0)
                return false;
            i = end;
            continue;
        }
        if (c.toLower() == QLatin1Char('a')) {
            const QString rest = f.mid(i, 5).toLower();
            if (rest.startsWith(QLatin1String("am/pm")) || rest.startsWith(QLatin1String("a/p")) ||
                rest.startsWith(QLatin1String("ampm")))
                return true;
        }
    }
    return false;
}

void Format(QString& out, const QString& f, const QDate& date, const QTime& time,
            const FormatSettings& fs, int depth) {
    // Bounds the recursion when a settings format contains c or t that would expand into itself
    // again.
    if (depth > 2)
        return;
    QChar lastToken;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
            // format.
            int end = f.indexOf(c, i + 1);
            if (end < 0)
                end = f.size();
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        QChar token = lc;
        // In "hh:mm", lastToken is still 'h' at the m, because ':' is not a letter and never
        // updates it. So that m means minutes, while the m in "dd/mm" stays the month.
        if (token == QLatin1Char('m') && lastToken == QLatin1Char('h'))
            token = QLatin1Char('n');
        if (c.isLetter())
            lastToken = token;
        switch (token.unicode()) {
        case 'c': {
            Format(out, fs.shortDateFormat, date, time, fs, depth + 1);
            // A value at exactly midnight shows only the date.
            if (time.isValid() && time.msecsSinceStartOfDay() != 0) {
                out += QLatin1Char(' ');
                Format(out, fs.longTimeFormat, date, time, fs, depth + 1);
            }
            i += 1;
            break;
        }
        case 'd': {
            // Runs are capped at six, so "ddddddd" prints the long date for six d's and then the
            // day number for the seventh.
            const int n = qMin(RunLength(f, i, lc), 6);
            // dayOfWeek gives Monday 1 through Sunday 7; the modulo makes Sunday 0 to index the
            // day-name lists.
            const int dow = date.dayOfWeek() % 7; // Sunday 0
            switch (n) {
            case 1:
                out += QString::number(date.day());
                break;
            case 2:
                out += Pad(date.day(), 2);
                break;
            case 3:
                out += fs.shortDayNames.value(dow);
                break;
            case 4:
                out += fs.longDayNames.value(dow);
                break;
            case 5:
                Format(out, fs.shortDateFormat, date, time, fs, depth + 1);
                break;
            default:
                Format(out, fs.longDateFormat, date, time, fs, depth + 1);
            }
            i += n;
            break;
        }
        case 'm': {
            const int n = qMin(RunLength(f, i, lc), 4);
            switch (n) {
            case 1:
                out += QString::number(date.month());
                break;
            case 2:
                out += Pad(date.month(), 2);
                break;
            case 3:
                // The month-name lists are zero-based; value() yields an empty text for a missing
                // entry.
                out += fs.shortMonthNames.value(date.month() - 1);
                break;
            default:
                out += fs.longMonthNames.value(date.month() - 1);
            }
            i += n;
            break;
        }
        case 'y': {
            const int n = RunLength(f, i, lc);
            // The run is not capped. y or yy prints two digits (2024 gives "24"); three or more
            // prints four and consumes the whole run.
            out += n <= 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4);
            i += n;
            break;
        }
        case 'h': {
            const int n = qMin(RunLength(f, i, lc), 2);
            int hour = time.hour();
            // With a marker later in the format, the hour becomes 12-hour: 0 gives 12 and 13 gives
            // 1.
            if (HasAmPmAfter(f, i)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : Pad(hour, 2);
            i += n;
            break;
        }
        case 'n': {
            // "m" after "h" arrives here with the letters of the format.
            const int n = qMin(RunLength(f, i, lc), 2);
            out += n == 1 ? QString::number(time.minute()) : Pad(time.minute(), 2);
            i += n;
            break;
        }
        case 's': {
            const int n = qMin(RunLength(f, i, lc), 2);
            out += n == 1 ? QString::number(time.second()) : Pad(time.second(), 2);
            i += n;
            break;
        }
        case 'z': {
            // A run of three or more prints three padded digits and consumes three letters. One or
            // two z consume a single letter each, so "zz" prints the unpadded milliseconds twice.
            const int n = RunLength(f, i, lc) >= 3 ? 3 : 1;
            out += n == 1 ? QString::number(time.msec()) : Pad(time.msec(), 3);
            i += n;
            break;
        }
        case 't': {
            const int n = qMin(RunLength(f, i, lc), 2);
            Format(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, date, time, fs, depth + 1);
            i += n;
            break;
        }
        case 'a': {
            const QString rest = f.mid(i, 5).toLower();
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(QLatin1String("am/pm"))) {
                // The marker's own letters are copied, keeping their case: "AM/PM" at 14:00 prints
                // "PM" and "am/pm" prints "pm".
                out += f.mid(pm ? i + 3 : i, 2);
                i += 5;
            } else if (rest.startsWith(QLatin1String("a/p"))) {
                out += f.mid(pm ? i + 2 : i, 1);
                i += 3;
            } else if (rest.startsWith(QLatin1String("ampm"))) {
                // "ampm" uses the locale texts instead of the format's letters.
                out += pm ? fs.timePMString : fs.timeAMString;
                i += 4;
            } else {
                out += c;
                i += 1;
            }
            break;
        }
        case '/':
            // Slash and colon always become the locale separators, so a literal one must be
            // quoted.
            out += fs.dateSeparator;
            i += 1;
            break;
        case ':':
            out += fs.timeSeparator;
            i += 1;
            break;
        default:
            out += c;
            i += 1;
        }
    }
}

} // namespace

QDate DateTimeEpoch() {
    return QDate(1899, 12, 30);
}

QString FormatDateTime(const QString& format, const QDateTime& value, const FormatSettings& fs) {
    QString out;
    // An empty format behaves as "c", the short date plus the time unless it is midnight.
    Format(out, format.isEmpty() ? QStringLiteral("c") : format, value.date(), value.time(), fs, 0);
    return out;
}

QString FormatDateTime(const QString& format, const QDateTime& value) {
    return FormatDateTime(format, value, FormatSettings::Current());
}

DateOrder ShortDateOrder(const FormatSettings& fs) {
    // Uses the first d, m and y in the format. "yyyy-mm-dd" gives doYMD and "dd.mm.yyyy" gives
    // doDMY. Anything else, including a format without d or m, falls to doMDY.
    const QString f = fs.shortDateFormat.toLower();
    const int d = f.indexOf(QLatin1Char('d'));
    const int m = f.indexOf(QLatin1Char('m'));
    const int y = f.indexOf(QLatin1Char('y'));
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return doYMD;
    if (d >= 0 && m >= 0 && d < m)
        return doDMY;
    return doMDY;
}

bool TextToDateTime(const QString& text, QDateTime* value, const FormatSettings& fs) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // AM/PM marker at the end (locale texts or the plain letters).
    int ampm = 0; // 0 none, 1 am, 2 pm
    const QStringList amWords = {fs.timeAMString, QStringLiteral("AM"), QStringLiteral("A")};
    const QStringList pmWords = {fs.timePMString, QStringLiteral("PM"), QStringLiteral("P")};
    auto stripSuffix = [&](const QStringList& words, int code) {
        for (const QString& w : words) {
            // The word must follow a digit or a blank and be shorter than the text. "3pm" becomes
            // "3" with pm, but "PM" alone is left as it is.
            if (!w.isEmpty() && t.size() > w.size() && t.endsWith(w, Qt::CaseInsensitive) &&
                (t[t.size() - w.size() - 1].isDigit() || t[t.size() - w.size() - 1].isSpace())) {
                t.chop(w.size());
                t = t.trimmed();
                ampm = code;
                return true;
            }
        }
        return false;
    };
    // PM words are tried first; AM words only when none matched.
    if (!stripSuffix(pmWords, 2))
        stripSuffix(amWords, 1);

    QString datePart, timePart;
    // "5/3/2024 14:30" splits into "5/3/2024" and "14:30". A single token counts as a time when it
    // has a separator or carried a marker.
    const int blank = t.indexOf(QLatin1Char(' '));
    auto looksLikeTime = [&](const QString& s) {
        return s.contains(fs.timeSeparator) || s.contains(QLatin1Char(':'));
    };
    if (blank >= 0) {
        datePart = t.left(blank);
        timePart = t.mid(blank + 1).trimmed();
    } else if (looksLikeTime(t) || ampm != 0) {
        timePart = t;
    } else {
        datePart = t;
    }
    // A time-only text gets the epoch date; a date-only text gets midnight.
    QDate date = DateTimeEpoch();
    QTime time(0, 0);
    if (!datePart.isEmpty()) {
        static const QRegularExpression sep(QStringLiteral("[/.\\-]"));
        QString normal = datePart;
        // The locale separator is turned into '/', so the locale separator, '/', '.' and '-' all
        // divide the numbers.
        normal.replace(fs.dateSeparator, QLatin1Char('/'));
        const QStringList parts = normal.split(sep);
        if (parts.size() < 2 || parts.size() > 3)
            return false;
        QList<int> nums;
        QList<int> widths;
        for (const QString& p : parts) {
            bool ok = false;
            const int n = p.toInt(&ok);
            if (!ok || p.isEmpty())
                return false;
            nums << n;
            widths << p.size();
        }
        int d = 0, m = 0, y = 0, yWidth = 4;
        const DateOrder order = ShortDateOrder(fs);
        // With two numbers, day-first is used only for doDMY; doYMD and doMDY both read month
        // first.
        if (nums.size() == 2) { // no year: the current year
            y = QDate::currentDate().year();
            if (order == doDMY) {
                d = nums[0];
                m = nums[1];
            } else {
                m = nums[0];
                d = nums[1];
            }
        } else if (order == doYMD) {
            y = nums[0], m = nums[1], d = nums[2], yWidth = widths[0];
        } else if (order == doDMY) {
            d = nums[0], m = nums[1], y = nums[2], yWidth = widths[2];
        } else {
            m = nums[0], d = nums[1], y = nums[2], yWidth = widths[2];
        }
        // Width counts characters: "24" gives 2024, "75" gives 1975, but "024" stays year 24.
        if (yWidth <= 2)
            y += y < 50 ? 2000 : 1900;
        date = QDate(y, m, d);
        if (!date.isValid())
            return false;
    }
    if (!timePart.isEmpty()) {
        QString normal = timePart;
        normal.replace(fs.timeSeparator, QLatin1Char(':'));
        const QStringList parts = normal.split(QLatin1Char(':'));
        if (parts.size() > 3)
            return false;
        int h = 0, n = 0, s = 0, ms = 0;
        bool ok = false;
        h = parts[0].toInt(&ok);
        if (!ok)
            return false;
        if (parts.size() > 1 && (n = parts[1].toInt(&ok), !ok))
            return false;
        if (parts.size() > 2) {
            QString sec = parts[2];
            sec.replace(fs.decimalSeparator, QLatin1Char('.'));
            const int dot = sec.indexOf(QLatin1Char('.'));
            if (dot >= 0) {
                // Keeps the first three fraction digits and pads them on the right: ".5" gives 500
                // ms and ".1234" gives 123.
                QString frac = sec.mid(dot + 1).left(3);
                while (frac.size() < 3)
                    frac += QLatin1Char('0');
                ms = frac.toInt(&ok);
                if (!ok)
                    return false;
                sec.truncate(dot);
            }
            s = sec.toInt(&ok);
            if (!ok)
                return false;
        }
        if (ampm != 0) {
            // A marker needs an hour from 1 to 12: 12 am gives 0, 12 pm stays 12 and 3 pm gives
            // 15.
            if (h < 1 || h > 12)
                return false;
            h %= 12;
            if (ampm == 2)
                h += 12;
        }
        time = QTime(h, n, s, ms);
        if (!time.isValid())
            return false;
    } else if (ampm != 0) {
        // A marker without any time part is rejected.
        return false;
    }
    // Wall-clock values, as the record sets hold them: no time-zone rules.
    *value = QDateTime(date, time, Qt::UTC);
    return true;
}

} // namespace kx::dataset
