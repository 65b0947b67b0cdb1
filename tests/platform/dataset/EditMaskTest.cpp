// Edit masks: applying a value, reading a value back, and the Qt input mask.
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include "platform/dataset/EditMask.h"

using namespace kx::dataset;

// A mask has up to three parts split by ";": the pattern, whether the value keeps literals (1) or
// holds only the entered characters (0), and the blank character.
TEST(EditMask, ApplyToValues) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
    };
    // A "!" makes a short value fill from the right, "(   )123-4567", and without it from the
    // left, "(123)456-7   "; ">" uppercases and "<" lowercases what follows; a backslash makes the
    // next character literal; "_" inside the pattern shows as a space; an empty mask passes the
    // value through.
    const Case cases[] = {
        {"!(999)000-0000;0;_", "5551234567", "(555)123-4567"},
        {"!(999)000-0000;0;_", "1234567", "(   )123-4567"},
        {"(999)000-0000;0;_", "1234567", "(123)456-7   "},
        {"(999)000-0000;1;_", "(555)123-4567", "(555)123-4567"},
        {"(999)000-0000", "(555)123-45", "(555)123-45  "},
        {">LL-0000;0;_", "ab1234", "AB-1234"},
        {">L<lll;0; ", "mARY", "Mary"},
        {"\\L-00;0;_", "12", "L-12"},
        {"00_00;0;_", "1234", "12 34"},
        {"00:00;0;_", "1230", "12:30"},
        {"", "free text", "free text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.shown))
            << c.mask << " / " << c.value;
    QLocale::setDefault(QLocale::c());
}

TEST(EditMask, SeparatorsFollowTheLocale) {
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // The "/" of the pattern is the locale's date separator, so in de_DE both the shown text and
    // the Qt mask use ".".
    EXPECT_EQ(FormatMaskText("00/00/0000;0;_", "07032026"), QStringLiteral("07.03.2026"));
    EXPECT_EQ(EditMask("00/00/0000;1;_").ToQtInputMask(), QStringLiteral("99.99.9999;_"));
    QLocale::setDefault(QLocale::c());
}

TEST(EditMask, ValueFromEditedText) {
    const EditMask dropLiterals("(999)000-0000;0;_");
    EXPECT_EQ(dropLiterals.ValueFromText("(555)123-4567"), QStringLiteral("5551234567"));
    // With literals dropped, blanks in optional positions come back as spaces, and an all-blank
    // text gives an empty string.
    EXPECT_EQ(dropLiterals.ValueFromText("(___)123-4567"), QStringLiteral("   1234567"));
    EXPECT_EQ(dropLiterals.ValueFromText("(___)___-____"), QString());
    const EditMask keepLiterals("(999)000-0000;1;_");
    EXPECT_EQ(keepLiterals.ValueFromText("(555)123-4567"), QStringLiteral("(555)123-4567"));
    EXPECT_FALSE(keepLiterals.KeepLiterals() == dropLiterals.KeepLiterals());
}

TEST(EditMask, ValidateRequiredPositions) {
    const EditMask mask("(999)000-0000;1;_");
    int bad = -1;
    // The 999 positions are optional, so blanks pass; index 7 is the first required digit still
    // open after "(555)12", rejecting a blank and a letter alike. For ">LL", index 1 holds a digit
    // where a letter is required.
    EXPECT_TRUE(mask.Validate("(   )123-4567", &bad));
    EXPECT_FALSE(mask.Validate("(555)12_-4567", &bad));
    EXPECT_EQ(bad, 7);
    EXPECT_FALSE(mask.Validate("(555)12x-4567", &bad));
    EXPECT_EQ(bad, 7);
    EXPECT_FALSE(EditMask(">LL").Validate("A1", &bad));
    EXPECT_EQ(bad, 1);
}

TEST(EditMask, ConversionToQtInputMask) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    struct Case {
        const char* mask;
        const char* qt;
    };
    // Optional digit 9 becomes Qt's 0 and required digit 0 becomes Qt's 9; L and l become A and a,
    // "<>" becomes "!", c and C become x and X, and a leading "!" is dropped. The blank follows
    // ";", "_" when the mask names none. Characters that are Qt mask codes, such as 0 and x, get
    // escaped, while an escaped L is plain in Qt. An empty mask stays empty.
    const Case cases[] = {
        {"!(999)000-0000;0;_", "(000)999-9999;_"},
        {">LL-0000;0;_", ">AA-9999;_"},
        {">L<lll<>cC;1; ", ">A<aaa!xX; "},
        {"aA#", "nN#;_"},
        {"\\L\\0 x", "L\\0 \\x;_"},
        {"00:00;1;*", "99:99;*"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditMask(QString::fromUtf8(c.mask)).ToQtInputMask(), QString::fromUtf8(c.qt))
            << c.mask;
    QLocale::setDefault(QLocale::c());
}
