// Number and date-time format rules in an English and a comma-decimal locale.
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/NumberFormat.h"

using namespace kx::dataset;

namespace {

// Sets the default QLocale for its scope. The destructor resets it to the C locale, not to
// whatever was default before, so once an inner guard ends the outer guard's locale is gone too.
struct LocaleGuard {
    explicit LocaleGuard(const char* name) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

// One row of the FormatFloat table: the format, the value, and the expected text under en_US and
// under de_DE, where the group and decimal separators swap.
struct NumberCase {
    const char* format;
    double value;
    const char* english;
    const char* german;
};

// 2.675 and 1.005 are stored as doubles just below the half, yet must print 2.68 and 1.01. A value
// that rounds to zero drops its minus (-0.004 gives 0.00) and takes a zero section (-0.4 gives
// Zero). An empty negative section falls back to the first section with a minus. Percent does not
// scale (12.5 gives 12.50%), and an empty format gives fifteen significant digits.
const NumberCase kNumberCases[] = {
    {"#,##0.00", 1234.5, "1,234.50", "1.234,50"},
    {"#,##0.00", -1234.5, "-1,234.50", "-1.234,50"},
    {"#,##0", 1234567.891, "1,234,568", "1.234.568"},
    {"0.00", 2.675, "2.68", "2,68"},
    {"0.00", 1.005, "1.01", "1,01"},
    {"0.00", -0.004, "0.00", "0,00"},
    {"#", 0, "", ""},
    {"0", 0, "0", "0"},
    {"#.##", 0.5, ".5", ",5"},
    {"0.0#", 1.5, "1.5", "1,5"},
    {"0.0#", 1.256, "1.26", "1,26"},
    {"0.0#", 1, "1.0", "1,0"},
    {"00000", 42, "00042", "00042"},
    {"00-00", 1234, "12-34", "12-34"},
    {"0", 123456, "123456", "123456"},
    {"#,##0;(#,##0);Zero", -1234, "(1,234)", "(1.234)"},
    {"#,##0;(#,##0);Zero", 0, "Zero", "Zero"},
    {"#,##0;(#,##0);Zero", -0.4, "Zero", "Zero"},
    {"#,##0.00;;Zero", -5, "-5.00", "-5,00"},
    {"#,##0.00;;Zero", 0, "Zero", "Zero"},
    {"0.00E+00", 1234.5, "1.23E+03", "1,23E+03"},
    {"0.00E+00", 0.000123, "1.23E-04", "1,23E-04"},
    {"0.0e-0", 1234.5, "1.2e3", "1,2e3"},
    {"0.0e-0", 0.05, "5.0e-2", "5,0e-2"},
    {"##0.0E+0", 12345, "123.5E+2", "123,5E+2"},
    {"0.00E+00", 9.999, "1.00E+01", "1,00E+01"},
    {"'Total: '0.00", -5, "Total: -5.00", "Total: -5,00"},
    {"\"#\"0 \"items;\"", 3, "#3 items;", "#3 items;"},
    {"0.00%", 12.5, "12.50%", "12,50%"},
    {"", 1.0 / 3, "0.333333333333333", "0,333333333333333"},
    {"", 1e20, "1E20", "1E20"},
};

// FormatGeneral keeps fifteen significant digits. So 0.1 + 0.2, stored as 0.30000000000000004,
// prints 0.3, and a 15-digit integer stays plain while 1e15, with sixteen digits, becomes 1E15.
// Small values switch to an exponent at 1E-5, and exponents carry no plus sign or padding.
struct GeneralCase {
    double value;
    const char* english;
};

const GeneralCase kGeneralCases[] = {
    {0, "0"},           {0.1 + 0.2, "0.3"},
    {-2.5, "-2.5"},     {1e20, "1E20"},
    {1.5e-7, "1.5E-7"}, {0.0001, "0.0001"},
    {0.00001, "1E-5"},  {999999999999999.0, "999999999999999"},
    {1e15, "1E15"},     {123456789012345678.0, "1.23456789012346E17"},
};

} // namespace

TEST(NumberFormat, SectionsAndPlaceholdersInBothLocales) {
    for (const char* loc : {"en_US", "de_DE"}) {
        LocaleGuard guard(loc);
        const bool english = QLatin1String(loc) == QLatin1String("en_US");
        // FormatFloat takes no settings, so it reads the default locale the guard has just set.
        for (const NumberCase& c : kNumberCases)
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value),
                      QString::fromUtf8(english ? c.english : c.german))
                << loc << " format " << c.format << " value " << c.value;
    }
}

// The second guard switches to de_DE while the first still lives. German general format uses a
// decimal comma with no digit grouping (-1234,25).
TEST(NumberFormat, GeneralFifteenDigits) {
    LocaleGuard guard("en_US");
    for (const GeneralCase& c : kGeneralCases)
        EXPECT_EQ(FormatGeneral(c.value), QString::fromUtf8(c.english)) << c.value;
    LocaleGuard german("de_DE");
    EXPECT_EQ(FormatGeneral(1.5e-7), QStringLiteral("1,5E-7"));
    EXPECT_EQ(FormatGeneral(-1234.25), QStringLiteral("-1234,25"));
}

// Each block takes FormatSettings::Current() after its guard, because it reads the locale at that
// moment. A digit count of -1 gives currencyDecimals (two here). An en_US negative amount goes in
// parentheses. FormatFixed neither groups digits nor keeps the minus of a value that rounds to
// 0.00.
TEST(NumberFormat, CurrencyAndFixed) {
    {
        LocaleGuard guard("en_US");
        const FormatSettings fs = FormatSettings::Current();
        EXPECT_EQ(fs.currencyDecimals, 2);
        EXPECT_EQ(FormatCurrency(1234.5, -1, fs), QStringLiteral("$1,234.50"));
        EXPECT_EQ(FormatCurrency(2.675, 2, fs), QStringLiteral("$2.68"));
        EXPECT_EQ(FormatCurrency(-1234.5, -1, fs), QStringLiteral("($1,234.50)"));
        EXPECT_EQ(FormatFixed(1234.5, 2, fs), QStringLiteral("1234.50"));
        EXPECT_EQ(FormatFixed(-0.001, 2, fs), QStringLiteral("0.00"));
    }
    {
        LocaleGuard guard("de_DE");
        const FormatSettings fs = FormatSettings::Current();
        // The euro sign follows the amount after a non-breaking space (U+00A0), not a plain one.
        EXPECT_EQ(FormatCurrency(1234.5, -1, fs), QStringLiteral("1.234,50\u00a0€"));
        EXPECT_EQ(FormatFixed(1234.5, 2, fs), QStringLiteral("1234,50"));
    }
}

// Only the locale's decimal separator is accepted. Group separators, trailing text, an exponent
// missing digits on either side, a doubled sign and an overflowing 1e999 all fail, while
// surrounding spaces, a leading plus, "-.25" and "5." pass.
TEST(NumberFormat, ParsingFollowsTheDecimalSeparator) {
    struct Case {
        const char* text;
        bool englishOk;
        bool germanOk;
        double value;
    };
    const Case cases[] = {
        {"1.5", true, false, 1.5},    {"1,5", false, true, 1.5},    {" -3e2 ", true, true, -300},
        {"+42", true, true, 42},      {"", false, false, 0},        {"abc", false, false, 0},
        {"1.2.3", false, false, 0},   {"1,234.5", false, false, 0}, {"12 EUR", false, false, 0},
        {"e5", false, false, 0},      {"5e", false, false, 0},      {"5e+3", true, true, 5000},
        {"-.25", true, false, -0.25}, {"5.", true, false, 5},       {"1e999", false, false, 0},
        {"--1", false, false, 0},
    };
    for (const char* loc : {"en_US", "de_DE"}) {
        LocaleGuard guard(loc);
        const bool english = QLatin1String(loc) == QLatin1String("en_US");
        const FormatSettings fs = FormatSettings::Current();
        for (const Case& c : cases) {
            // -999 is a sentinel: on failure TextToFloat must leave the output untouched, as the
            // else branch checks.
            double v = -999;
            const bool ok = TextToFloat(QString::fromUtf8(c.text), &v, fs);
            EXPECT_EQ(ok, english ? c.englishOk : c.germanOk) << loc << " '" << c.text << "'";
            if (ok) {
                EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            } else {
                EXPECT_EQ(v, -999) << "value changed on failure: " << c.text;
            }
        }
    }
}

// While a Hold lives, Current() returns the settings from when it began, so the de_DE switch
// inside the block still reads '.'. Only after the block does a new de_DE guard yield ','.
TEST(FormatSettings, AHoldKeepsTheSettingsOfWhenItBegan) {
    LocaleGuard english("en_US");
    {
        const FormatSettings::Hold hold;
        LocaleGuard german("de_DE");
        EXPECT_EQ(FormatSettings::Current().decimalSeparator, QLatin1Char('.'));
    }
    LocaleGuard german("de_DE");
    EXPECT_EQ(FormatSettings::Current().decimalSeparator, QLatin1Char(','));
}

namespace {

// A FormatDateTime row: the format, then the expected en_US and de_DE text for 7 March 2026,
// 14:05:09.045.
struct DateCase {
    const char* format;
    const char* english;
    const char* german;
};

// 2026-03-07 (a Saturday) 14:05:09.045
const DateCase kDateCases[] = {
    {"c", "3/7/26 2:05:09 PM", "07.03.26 14:05:09"},
    {"", "3/7/26 2:05:09 PM", "07.03.26 14:05:09"},
    {"d/m/yyyy", "7/3/2026", "7.3.2026"},
    {"dd.mm.yy", "07.03.26", "07.03.26"},
    {"dddd", "Saturday", "Samstag"},
    {"mmm mmmm", "Mar March", "März März"},
    {"ddddd", "3/7/26", "07.03.26"},
    {"dddddd", "Saturday, March 7, 2026", "Samstag, 7. März 2026"},
    {"hh:nn:ss.zzz", "14:05:09.045", "14:05:09.045"},
    {"h:mm", "14:05", "14:05"},
    {"h:m:s z", "14:5:9 45", "14:5:9 45"},
    {"h:nn am/pm", "2:05 pm", "2:05 pm"},
    {"h:nn AM/PM", "2:05 PM", "2:05 PM"},
    {"h a/p", "2 p", "2 p"},
    {"hh ampm", "02 PM", "02 PM"},
    {"t", "2:05 PM", "14:05"},
    {"tt", "2:05:09 PM", "14:05:09"},
    {"yyyy-mm-dd 'at' hh:nn", "2026-03-07 at 14:05", "2026-03-07 at 14:05"},
    {"\"Day\" d", "Day 7", "Day 7"},
    {"YYYY/MM/DD", "2026/03/07", "2026.03.07"},
    {"y", "26", "26"},
};

} // namespace

// The table shows m as minutes right after an hour and months otherwise, and z as unpadded and zzz
// as padded milliseconds. An am/pm marker keeps the format's case and puts h on 12 hours, /
// becomes the locale's date separator, and an empty format acts like c.
TEST(DateTimeFormat, LettersInBothLocales) {
    const QDateTime dt(QDate(2026, 3, 7), QTime(14, 5, 9, 45));
    for (const char* loc : {"en_US", "de_DE"}) {
        LocaleGuard guard(loc);
        const bool english = QLatin1String(loc) == QLatin1String("en_US");
        for (const DateCase& c : kDateCases)
            EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), dt),
                      QString::fromUtf8(english ? c.english : c.german))
                << loc << " format " << c.format;
    }
}

// At exactly midnight c drops its time part. With am/pm, hour 0 shows as 12 am and hour 12 as 12
// pm.
TEST(DateTimeFormat, MidnightAndNoonEdges) {
    LocaleGuard guard("en_US");
    EXPECT_EQ(FormatDateTime("c", QDateTime(QDate(2026, 3, 7), QTime(0, 0))), "3/7/26");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", QDateTime(QDate(2026, 3, 7), QTime(0, 30))), "12:30 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", QDateTime(QDate(2026, 3, 7), QTime(12, 0))), "12:00 pm");
    // Without am/pm the hour stays on the 24-hour clock.
    EXPECT_EQ(FormatDateTime("h", QDateTime(QDate(2026, 3, 7), QTime(0, 30))), "0");
}

// Results come back in UTC, and time-only text lands on DateTimeEpoch(). Two-digit years 26 and 70
// give 2026 and 1970, while ISO order in en_US, 31 February and hour 25 fail.
TEST(DateTimeFormat, Parsing) {
    struct Case {
        const char* locale;
        const char* text;
        bool ok;
        QDateTime expected;
    };
    const QDate epoch = DateTimeEpoch();
    const Case cases[] = {
        {"en_US", "3/7/2026", true, QDateTime(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC)},
        {"en_US", "3/7/26 2:05 PM", true, QDateTime(QDate(2026, 3, 7), QTime(14, 5), Qt::UTC)},
        {"en_US", "3/7/26 12:05:01 AM", true,
         QDateTime(QDate(2026, 3, 7), QTime(0, 5, 1), Qt::UTC)},
        {"en_US", "14:05", true, QDateTime(epoch, QTime(14, 5), Qt::UTC)},
        {"en_US", "2026-03-07", false, {}},
        {"en_US", "13/45/2026", false, {}},
        {"en_US", "abc", false, {}},
        {"en_US", "", false, {}},
        {"en_US", "25:00", false, {}},
        {"de_DE", "07.03.2026 14:05:09", true,
         QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9), Qt::UTC)},
        {"de_DE", "7.3.26", true, QDateTime(QDate(2026, 3, 7), QTime(0, 0), Qt::UTC)},
        {"de_DE", "7.3.70", true, QDateTime(QDate(1970, 3, 7), QTime(0, 0), Qt::UTC)},
        {"de_DE", "31.02.2026", false, {}},
    };
    for (const Case& c : cases) {
        LocaleGuard guard(c.locale);
        QDateTime v;
        EXPECT_EQ(TextToDateTime(QString::fromUtf8(c.text), &v, FormatSettings::Current()), c.ok)
            << c.locale << " '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.expected) << c.text;
        }
    }
}

// Formats handed to date-time editors: the same order, separators and
// literals as the display, with years widened for editing when asked.
TEST(DateTimeFormat, EditorPatterns) {
    // Each row maps a display format, in a locale, to an editor's Qt pattern. fourDigits widens yy
    // to yyyy (de_DE ddddd gives dd.MM.yyyy against dd.MM.yy). Month m becomes MM, ampm becomes
    // AP, and double-quoted literals become single-quoted.
    struct Case {
        const char* locale;
        const char* format;
        bool fourDigits;
        const char* qt;
    } cases[] = {
        {"de_DE", "", true, "dd.MM.yyyy hh:mm:ss"}, // no AM/PM: a 24-hour clock
        {"de_DE", "ddddd", true, "dd.MM.yyyy"},
        {"de_DE", "ddddd", false, "dd.MM.yy"},
        {"en_US", "ddddd", true, "M/d/yyyy"},
        {"en_GB", "dd/mm/yy", true, "dd/MM/yyyy"},
        {"en_US", "h:nn ampm", true, "h:mm AP"},
        {"en_US", "hh:mm:ss", true, "hh:mm:ss"}, // "mm" after the hour is minutes
        {"en_US", "d mmmm yyyy", true, "d MMMM yyyy"},
        {"en_US", "\"Day\" d", true, "'Day' d"},
        {"en_US", "yyyy-mm-dd'T'hh", true, "yyyy-MM-dd'T'hh"},
        {"en_US", "tt", true, "h:mm:ss AP"},
    };
    for (const Case& c : cases) {
        LocaleGuard guard(c.locale);
        EXPECT_EQ(DateTimeFormatToQt(QString::fromUtf8(c.format), FormatSettings::Current(),
                                     c.fourDigits),
                  QString::fromUtf8(c.qt))
            << c.locale << " '" << c.format << "'";
        // The pattern writes the value as the display format does.
        const QDateTime dt(QDate(2026, 3, 7), QTime(14, 5, 9));
        // Only formats already holding yyyy are compared, since a widened year would differ from
        // the display's two digits. The default QLocale is the guard's, so month names come from
        // it.
        if (c.fourDigits && QString(c.format).contains(QLatin1String("yyyy"))) {
            QLocale loc;
            EXPECT_EQ(loc.toString(dt, DateTimeFormatToQt(QString::fromUtf8(c.format),
                                                          FormatSettings::Current(), true)),
                      FormatDateTime(QString::fromUtf8(c.format), dt))
                << c.format;
        }
    }
}
