// The locale's formatting conventions in the shape the format rules use them.
// Read from QLocale() (the process locale unless a test set a default).
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace kx::dataset {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString currencyString = QStringLiteral("$");
    int currencyDecimals = 2;
    // Date-time formats written with the format letters of FormatDateTime.
    QString shortDateFormat = QStringLiteral("m/d/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("h:nn ampm");
    QString longTimeFormat = QStringLiteral("h:nn:ss ampm");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames, longMonthNames; // 12 each, January first
    QStringList shortDayNames, longDayNames;     // 7 each, Sunday first
    QLocale locale;

    // The settings of QLocale() as it is now; valid until the default locale changes.
    // Inside a Hold on this thread, the settings of when the Hold began.
    static const FormatSettings& Current();
    // Keeps Current() from asking QLocale on every call while it lives: bulk
    // transfers read the settings for every value, and a locale lookup takes
    // a lock. Holds nest.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const FormatSettings* previous_;
    };
    // The settings of the given locale.
    static FormatSettings FromLocale(const QLocale& locale);
};

// A Qt date/time pattern ("dd.MM.yy", "h:mm:ss AP t") rewritten with the
// format letters of FormatDateTime ("dd.mm.yy", "h:nn:ss ampm").
QString DateTimeFormatFromQt(const QString& qtFormat);

// The other way: a format written with the letters of FormatDateTime as a Qt
// pattern for date-time editors, with the settings' separators, short and
// long formats and AM/PM texts. With fourDigitYears a two-digit year becomes
// four digits, so that an editor can hold any year. Letters that have no
// editor field (day names, "am/pm" written out) become what Qt writes for
// them or literal text.
QString DateTimeFormatToQt(const QString& format, const FormatSettings& fs, bool fourDigitYears);

} // namespace kx::dataset
