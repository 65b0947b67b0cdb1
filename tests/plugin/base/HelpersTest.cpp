// The parameter, list and variable helpers, as tables of cases.
#include "plugin/base/BoolWords.h"
#include "plugin/base/Colors.h"
#include "plugin/base/FileNames.h"
#include "plugin/base/Fonts.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/host/Lifecycle.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPalette>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace kx::plugin {
namespace {

using Strings = std::vector<std::string>;

// Reads until NextToken fails. An empty text still yields one empty token, and a trailing
// delimiter yields a final empty one. The failing read past the end must also clear token.
Strings AllTokens(std::string_view text, char delimiter, bool quotesPlain) {
    Strings out;
    size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, delimiter, token, quotesPlain)) {
        out.push_back(token);
    }
    EXPECT_EQ(token, ""); // the failing read leaves an empty token
    return out;
}

// With quotesPlain false, a double-quoted part keeps its delimiters and its quote marks; with
// true, quotes are ordinary characters. Spaces are kept, and an unclosed quote takes the rest of
// the text.
TEST(NextToken, SplitsAtDelimitersOutsideQuotes) {
    struct Case {
        const char* text;
        bool quotesPlain;
        Strings tokens;
    };
    const Case cases[] = {
        {"a,\"b,c\",d", false, {"a", "\"b,c\"", "d"}},
        {"a,\"b,c\",d", true, {"a", "\"b", "c\"", "d"}},
        {"", false, {""}},
        {"a,", false, {"a", ""}},
        {"a,,b", false, {"a", "", "b"}},
        {" a , b ", false, {" a ", " b "}},
        {"\"unclosed,x", false, {"\"unclosed,x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AllTokens(c.text, ',', c.quotesPlain), c.tokens);
    }
}

// Position 3 on "abc" is the end itself and still gives one empty token, as after a trailing
// delimiter; only a position past the end fails.
TEST(NextToken, PositionBeyondTheEndReadsNothing) {
    size_t pos = 4;
    std::string token = "stale";
    EXPECT_FALSE(NextToken("abc", pos, ',', token));
    EXPECT_EQ(token, "");
    pos = 3;
    EXPECT_TRUE(NextToken("abc", pos, ',', token));
    EXPECT_EQ(token, "");
}

// Single and double quotes both protect '+'. A quote of the other kind inside is plain text, and
// the outer quotes stay in the token.
TEST(NextQuotedToken, BothQuoteCharactersProtectDelimiters) {
    struct Case {
        const char* text;
        Strings tokens;
    };
    const Case cases[] = {
        {"a+'x+\"y'+b", {"a", "'x+\"y'", "b"}},
        {"\"it's+ok\"+z", {"\"it's+ok\"", "z"}},
        {"Red+Blue", {"Red", "Blue"}},
        {"+Blue", {"", "Blue"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Strings out;
        size_t pos = 0;
        std::string token;
        while (NextQuotedToken(c.text, pos, '+', token)) {
            out.push_back(token);
        }
        EXPECT_EQ(out, c.tokens);
    }
}

// Per the table: a text that is one quoted run from its first character is unquoted, and doubled
// quotes inside collapse, so "a""b"rest gives a"b. Text not starting with the quote, an unclosed
// quote and ""x come back unchanged. For double quotes "" gives empty, while for single quotes ''
// stays as it is.
TEST(Unquote, TakesTheQuotedPart) {
    struct Case {
        const char* text;
        char quote;
        const char* result;
    };
    const Case cases[] = {
        {"\"abc\"", '"', "abc"},   {"\"a\"\"b\"rest", '"', "a\"b"},
        {"abc", '"', "abc"},       {"a\"b\"", '"', "a\"b\""},
        {"\"\"", '"', ""},         {"\"\"x", '"', "\"\"x"},
        {"''", '\'', "''"},        {"'x''y'", '\'', "x'y"},
        {"\"open", '"', "\"open"}, {"", '"', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Unquote(c.text, c.quote), c.result);
    }
}

// Only an item quoted from its first character is unquoted; a later quote protects the ';' but
// stays in the item. The list is cleared first, as the "left over" entry shows.
TEST(SplitList, UnquotesWholeItemsOnly) {
    struct Case {
        const char* text;
        Strings items;
    };
    const Case cases[] = {
        {"Name=\"a;b\";X=1", {"Name=\"a;b\"", "X=1"}},
        {"\"Name=a;b\";X=1", {"Name=a;b", "X=1"}},
        {"", {""}},
        {"a;", {"a", ""}},
        {"\"\";b", {"", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Strings list = {"left over"};
        SplitList(c.text, ';', list);
        EXPECT_EQ(list, c.items);
    }
}

// After each replacement the scan continues past the inserted text, so "aaa" with a→aa gives six
// a's instead of looping. Matching is case-sensitive, an empty find changes nothing, and "aaaa"
// with aa→a gives "aa" from two separate matches.
TEST(ReplaceAll, ScansLeftToRightWithoutRescanning) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abc", "", "x", "abc"},   {"a-b-c", "-", "", "abc"},
        {"Abc", "a", "x", "Abc"},     {"abab", "ab", "b", "bb"}, {"aaaa", "aa", "a", "aa"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.result);
    }
    // Each '|' becomes CR LF, including doubled and trailing ones.
    EXPECT_EQ(PipeToLineBreaks("a|b||"), "a\r\nb\r\n\r\n");
}

TEST(Options, FindsNamesInAnyCaseButUntrimmed) {
    // Options live in one shared table, so clearing it first keeps earlier tests from leaking in.
    // A failed GetOption also empties its output.
    ClearOptions();
    std::string value = "stale";
    EXPECT_FALSE(GetOption("Delimiter", value));
    EXPECT_EQ(value, "");

    // Names match in any case but keep their spaces, so "Spaced " matches and "Spaced" does not. A
    // repeated name keeps its first value (red). A quoted item may contain ';'. An item without
    // '=' is not an option.
    ParseOptions("Delimiter=|;Spaced =1;Title= a b ;Color=red;color=blue;\"Sql=a;b\";bare");
    struct Case {
        const char* name;
        bool found;
        const char* value;
        const char* trimmed;
    };
    const Case cases[] = {
        {"delimiter", true, "|", "|"},   {"Spaced", false, "", ""},     {"Spaced ", true, "1", "1"},
        {"TITLE", true, " a b ", "a b"}, {"Color", true, "red", "red"}, {"sql", true, "a;b", "a;b"},
        {"bare", false, "", ""},         {"missing", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetOption(c.name, value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(GetOptionTrimmed(c.name, value), c.found);
        EXPECT_EQ(value, c.trimmed);
    }
    ParseOptions("Other=2");
    // After the OptionsScope ends, neither Inner nor the earlier Other is found.
    EXPECT_FALSE(GetOption("Delimiter", value)); // parsing replaces the table
    {
        OptionsScope scope("Inner=1");
        EXPECT_TRUE(GetOption("Inner", value));
    }
    EXPECT_FALSE(GetOption("Inner", value));
    EXPECT_FALSE(GetOption("Other", value));
}

// Matching ignores case and surrounding spaces, and 2 and Y are unknown. ParseBoolWord writes only
// for a known word, so value starts as the opposite of the expected result to catch any stray
// write.
TEST(BoolWords, TrueAndFalseWords) {
    struct Case {
        const char* text;
        bool isTrue;
        bool known;
    };
    const Case cases[] = {
        {" yes ", true, true},      {"checked", true, true}, {"1", true, true},
        {"t", true, true},          {"OK", true, true},      {"TRUE", true, true},
        {"False", false, true},     {"f", false, true},      {" no", false, true},
        {"UnChecked", false, true}, {"cancel", false, true}, {"0", false, true},
        {"2", false, false},        {"Y", false, false},     {"", false, false},
        {"maybe", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsTrueWord(c.text), c.isTrue);
        bool value = !c.isTrue;
        EXPECT_EQ(ParseBoolWord(c.text, value), c.known);
        EXPECT_EQ(value, c.known ? c.isTrue : !c.isTrue); // unchanged when unknown
    }
}

// ParseIntDef needs the whole trimmed text to be a signed 32-bit integer. A fraction, trailing
// letters, a space after the sign or overflow give the default. ParseHandle drops every space,
// reads a 64-bit value, and gives 0 for anything else.
TEST(Numbers, WholeNumbersAndHandles) {
    struct Case {
        const char* text;
        int32_t def;
        int32_t value;
    };
    const Case cases[] = {
        {"12", 0, 12}, {" 7 ", 0, 7}, {"-3", 0, -3}, {"+4", 0, 4},          {"x", 0, 0},
        {"", 1, 1},    {"1.5", 1, 1}, {"12x", 0, 0}, {"99999999999", 5, 5}, {"- 3", 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIntDef(c.text, c.def), c.value);
    }
    struct HandleCase {
        const char* text;
        int64_t value;
    };
    const HandleCase handles[] = {
        {"123", 123},
        {" 1 2 3 ", 123},
        {"abc", 0},
        {"", 0},
        {"-5", -5},
        {"12x", 0},
        {"4294967296", 4294967296LL},
    };
    for (const HandleCase& c : handles) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHandle(c.text), c.value);
    }
}

struct MeasurementCase {
    const char* text;
    bool commaLocale;
    double inches;
};

// gtest uses this to name each parameter in failure messages.
void PrintTo(const MeasurementCase& c, std::ostream* os) {
    *os << c.text << (c.commaLocale ? " (comma)" : " (point)");
}

class Measurement : public ::testing::TestWithParam<MeasurementCase> {
protected:
    // Restores the C locale so the German default does not leak into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(Measurement, ReadsTheLocaleDecimalSeparator) {
    const MeasurementCase& c = GetParam();
    QLocale::setDefault(c.commaLocale ? QLocale(QLocale::German, QLocale::Germany)
                                      : QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_NEAR(static_cast<double>(ParseMeasurement(c.text)), c.inches, 1e-6);
}

// 1 cm is 0.3937008 in, so 2.5 cm gives 0.984252. The decimal separator follows the default
// locale: "1,5 in" reads 1.5 under German and 0 under US English, yet "1.5" still reads 1.5 under
// German. cm, Cm and centimeter all mean centimetres. Inner spaces vanish, so " 1 0 in" is 10. No
// unit means inches.
INSTANTIATE_TEST_SUITE_P(
    Cases, Measurement,
    ::testing::Values(
        MeasurementCase{"2.5 cm", false, 0.984252}, MeasurementCase{"2,5cm", true, 0.984252},
        MeasurementCase{"1,5 in", true, 1.5}, MeasurementCase{"1,5 in", false, 0},
        MeasurementCase{"1.5", true, 1.5}, MeasurementCase{"abc", false, 0},
        MeasurementCase{"", true, 0}, MeasurementCase{" 1 0 in", false, 10},
        MeasurementCase{"3 centimeter", false, 3 * 0.3937008}, MeasurementCase{"1.2.3", false, 0},
        MeasurementCase{"4Cm", false, 4 * 0.3937008}, MeasurementCase{".5", false, 0.5}));

class Colors : public ::testing::Test {
protected:
    // Palette lookups and system colour names need a GUI application. One is created once for the
    // suite if none exists and is never deleted. argc and argv are static because QApplication
    // keeps references to them.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char arg0[] = "test";
            static char* argv[] = {arg0, nullptr};
            new QApplication(argc, argv);
        }
    }
};

// ColorRef keeps red in the low byte, so 255,0,0 is 0x0000FF. A missing component is 0, a fourth
// is ignored, and 300 wraps to 300-256 = 44 (0x2C). Names ignore case, and None is white. An
// unknown name fails with white, while unreadable numbers or an empty text fail with kNoColor.
TEST_F(Colors, ParseColorReadsComponentsAndNames) {
    const ColorRef buttonFace = FromQColor(QGuiApplication::palette().color(QPalette::Button));
    struct Case {
        const char* text;
        bool ok;
        ColorRef color;
    };
    const Case cases[] = {
        {"255,0,0", true, 0x0000FF},    {"0,128", true, 0x008000},
        {"1,2,3,4", true, 0x030201},    {"300,0,0", true, 0x00002C},
        {"0, 0 ,255", true, 0xFF0000},  {"Red", true, 0x0000FF},
        {"navy", true, 0x800000},       {"MoneyGreen", true, 0xC0DCC0},
        {"skyblue", true, 0xF0CAA6},    {"btnface", true, buttonFace},
        {"None", true, 0xFFFFFF},       {"Default", true, kDefaultColor},
        {"Purpleish", false, 0xFFFFFF}, {"clRed", false, 0xFFFFFF},
        {"12,x,3", false, kNoColor},    {"", false, kNoColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColorRef color = 0x123456;
        EXPECT_EQ(ParseColor(c.text, color), c.ok);
        EXPECT_EQ(color, c.color);
    }
    // The default is used only when the text does not parse.
    EXPECT_EQ(ColorOrDefault("Purpleish", 0x010101), 0x010101u);
    EXPECT_EQ(ColorOrDefault("Lime", 0x010101), 0x00FF00u);
}

// System colour names read the application palette at call time. The saved palette is put back so
// other tests see the original.
TEST_F(Colors, SystemColoursFollowThePalette) {
    QPalette palette = QGuiApplication::palette();
    const QPalette saved = palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(ColorOrDefault("Highlight", 0), 0x030201u);
    QGuiApplication::setPalette(saved);
}

// A single given side fills both. An empty text or an unreadable part leaves both defaults. Parts
// are trimmed, and number triplets work on either side.
TEST_F(Colors, ParseColorPairFillsTheMissingSide) {
    struct Case {
        const char* text;
        ColorRef first, second;
    };
    const Case cases[] = {
        {"Red+Blue", 0x0000FF, 0xFF0000},     {"Red", 0x0000FF, 0x0000FF},
        {"+Blue", 0xFF0000, 0xFF0000},        {"", 0x111111, 0x222222},
        {" Red + Blue ", 0x0000FF, 0xFF0000}, {"Nonsense+", 0x111111, 0x222222},
        {"0,0,255+Lime", 0xFF0000, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColorRef first = 0, second = 0;
        ParseColorPair(c.text, first, second, 0x111111, 0x222222);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// Missing or unreadable parts fall back to Arial, 10, no style and charset 0. Style words may run
// together or be joined by '-' or a space. Charset names ignore case.
TEST(Fonts, ParseFontSpecUsesDefaultsForMissingParts) {
    struct Case {
        const char* text;
        const char* name;
        int size;
        FontStyles style;
        int charset;
    };
    const Case cases[] = {
        {"Tahoma,12,Bold Italic,GREEK_CHARSET", "Tahoma", 12, fsBold | fsItalic, 161},
        {"", "Arial", 10, 0, 0},
        {",x", "Arial", 10, 0, 0},
        {"Courier New, 9 ,underline-strikeout,russian_charset", "Courier New", 9,
         fsUnderline | fsStrikeOut, 204},
        {"Verdana,11,,NOPE_CHARSET", "Verdana", 11, 0, 0},
        {"Symbol,8,bolditalic,SYMBOL_CHARSET", "Symbol", 8, fsBold | fsItalic, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FontSpec parsed = ParseFontSpec(c.text);
        EXPECT_EQ(parsed.name, c.name);
        EXPECT_EQ(parsed.size, c.size);
        EXPECT_EQ(parsed.style, c.style);
        EXPECT_EQ(parsed.charset, c.charset);
    }
}

// Only the parts present change the font. The name is always replaced, even by an empty one. A
// size part that is empty or not a number sets 10. A style part that is present, even empty,
// replaces the style. An unknown charset leaves it unchanged.
TEST(Fonts, ApplyFontSpecChangesOnlyThePartsGiven) {
    struct Case {
        const char* text;
        const char* name;
        int size;
        FontStyles style;
        int charset;
    };
    const Case cases[] = {
        {"", "", 14, fsBold, 161}, // the name, even empty
        {"Arial", "Arial", 14, fsBold, 161},
        {",x", "", 10, fsBold, 161},           // a size that is no number is 10
        {"A,9,,NOPE_CHARSET", "A", 9, 0, 161}, // unknown charset: unchanged
        {"A,9,italic,oem_charset", "A", 9, fsItalic, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FontSpec font{"Times", 14, 161, fsBold};
        ApplyFontSpec(c.text, font);
        EXPECT_EQ(font.name, c.name);
        EXPECT_EQ(font.size, c.size);
        EXPECT_EQ(font.style, c.style);
        EXPECT_EQ(font.charset, c.charset);
    }
    QFont qfont("Times", 14);
    ApplyFontSpec("Courier,,bold underline", qfont);
    EXPECT_EQ(qfont.family(), "Courier");
    EXPECT_EQ(qfont.pointSize(), 10);
    EXPECT_TRUE(qfont.bold());
    EXPECT_TRUE(qfont.underline());
    EXPECT_FALSE(qfont.italic());
}

// Host variables for ResolveFileName, answered by this test's GetVariable.
std::map<std::string, std::string> g_variables;
bool g_getVariableThrows = false;

// Host getter registered below. It answers from g_variables with a strdup copy, returns nullptr
// for an unset name, and throws while g_getVariableThrows is set.
void TestGetVariable(const char* name, char** result) {
    if (g_getVariableThrows) {
        throw std::runtime_error("host failure");
    }
    auto it = g_variables.find(name);
    *result = it == g_variables.end() ? nullptr : strdup(it->second.c_str());
}

TEST(FileNames, BracketsAndJoins) {
    // A separator is added only when the folder lacks one, and an empty folder gives the bare file
    // name.
    EXPECT_EQ(BracketIfSpaced("Order Details"), "[Order Details]");
    EXPECT_EQ(BracketIfSpaced("Orders"), "Orders");
    EXPECT_EQ(BracketIfSpaced(""), "");
    struct Case {
        const char* folder;
        const char* file;
        const char* path;
    };
    const Case cases[] = {
        {"", "f.mdb", "f.mdb"},
        {"/pub/", "f.mdb", "/pub/f.mdb"},
        {"/pub", "f.mdb", "/pub/f.mdb"},
        {"C:\\Pub\\", "f.mdb", "C:\\Pub\\f.mdb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinPath(c.folder, c.file), c.path);
    }
}

TEST(FileNames, ResolveFileNamePrefixesBareNamesWithThePublicationFolder) {
    // Makes TestGetVariable the host getter, so [PubDir] lookups are answered from g_variables.
    RegisterPlugIn(nullptr, 0, &TestGetVariable, nullptr);
    struct Case {
        const char* name;
        const char* pubDir; // nullptr: [PubDir] not set
        bool throws;
        const char* result;
    };
    // A bare name, or one with a leading '!', gets [PubDir] in front, plus a '/' when that folder
    // has no trailing separator. Only one '!' is removed. Absolute paths and names with a folder
    // part are kept. If [PubDir] is unset or empty, or the lookup throws, the name comes back
    // without its '!'.
    const Case cases[] = {
        {"!data.mdb", "/pub", false, "/pub/data.mdb"},
        {"data.mdb", "/pub/", false, "/pub/data.mdb"},
        {"!data.mdb", "C:\\Pub\\", false, "C:\\Pub\\data.mdb"},
        {"D:\\x\\data.mdb", "/pub", false, "D:\\x\\data.mdb"},
        {"/x/data.mdb", "/pub", false, "/x/data.mdb"},
        {"sub/data.mdb", "/pub", false, "sub/data.mdb"},
        {"!/abs/data.mdb", "/pub", false, "/abs/data.mdb"},
        {"!!data.mdb", "/pub", false, "/pub/!data.mdb"},
        {"data.mdb", nullptr, false, "data.mdb"},
        {"data.mdb", "", false, "data.mdb"},
        {"!data.mdb", "/pub", true, "data.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_variables.clear();
        if (c.pubDir) {
            g_variables["[PubDir]"] = c.pubDir;
        }
        g_getVariableThrows = c.throws;
        EXPECT_EQ(ResolveFileName(c.name), c.result);
    }
    // Reset so the throwing getter cannot affect later tests.
    g_getVariableThrows = false;
}

} // namespace
} // namespace kx::plugin
