// libFuzzer target: the readers of action parameter texts (options, colours,
// fonts, measurements, tokens, yes/no words) never crash on any text, and the
// token readers always move on.
#include "plugin/base/BoolWords.h"
#include "plugin/base/Colors.h"
#include "plugin/base/Fonts.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "tests/fuzz/FuzzInput.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace {

using namespace kx::plugin;

// Reads every token of text; a reader that stops moving is a hang, so abort.
template <typename Next> void ReadAllTokens(std::string_view text, Next next) {
    // Each token that moves consumes at least one character, so a text of size s yields at most s
    // + 1 tokens; for "a,b" a sixth successful call aborts, since it arrives with n equal to 5.
    size_t pos = 0;
    std::string token;
    for (size_t n = 0; next(text, pos, token); ++n) {
        if (n > text.size() + 1)
            std::abort();
    }
}

} // namespace

// libFuzzer calls this once before any input; the platform variable must be set before the
// application is built so no display is needed.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Colours and fonts read the application's palette and font database.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, so the application is built once and outlives every input.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kx::fuzz::FuzzInput in(data, size);
    // Bits 0 to 2 of which pick the case below and bit 3 is the NextToken flag; the delimiter is
    // the next byte and may be NUL.
    const uint8_t which = in.byte();
    const char delimiter = char(in.byte());
    std::string first(in.part());
    // second takes everything after the first NUL, further NULs included.
    std::string second(in.rest());
    std::string value;
    switch (which % 8) {
    case 0: {
        OptionsScope scope(first);
        GetOption(second, value);
        GetOptionTrimmed(second, value);
        // A fixed key is looked up too, alongside the fuzzed one.
        GetOption("Color", value);
        break;
    }
    case 1: {
        // Both start at 0 so ToQColor gets a defined value whatever the parsers do.
        ColorRef c = 0, d = 0;
        ParseColor(first, c);
        ColorOrDefault(second, kNoColor);
        ParseColorPair(first, c, d, kNoColor, kDefaultColor);
        ToQColor(c);
        break;
    }
    case 2: {
        FontSpec parsed = ParseFontSpec(first);
        // The spec parsed from first is changed by second, turned into a QFont, then changed by
        // first again, reaching both ApplyFontSpec overloads.
        ApplyFontSpec(second, parsed);
        QFont font = ToQFont(parsed);
        ApplyFontSpec(first, font);
        CharsetFromName(second);
        ParseFontStyle(second);
        break;
    }
    case 3:
        ParseInt(first);
        ParseIntDef(second, 7);
        ParseMeasurement(first);
        ParseHandle(second);
        break;
    case 4:
        ReadAllTokens(first, [&](std::string_view t, size_t& pos, std::string& token) {
            // which & 8 is 0 or 8, so which 4 runs the reader with the flag off and 12 with it on.
            return NextToken(t, pos, delimiter, token, which & 8);
        });
        ReadAllTokens(first, [&](std::string_view t, size_t& pos, std::string& token) {
            return NextQuotedToken(t, pos, delimiter, token);
        });
        break;
    case 5: {
        Unquote(first, delimiter);
        auto list = SplitList(first, delimiter);
        // SplitList must give at least one element even for an empty text.
        if (list.empty())
            std::abort();
        break;
    }
    case 6:
        // second is halved into search and replacement: "abcd" replaces "ab" by "cd", size 5
        // splits 2 and 3, an empty second gives an empty search text.
        ReplaceAll(first, second.substr(0, second.size() / 2), second.substr(second.size() / 2));
        PipeToLineBreaks(first);
        Trim(first);
        SameText(first, second);
        UpperCase(first);
        break;
    case 7: {
        bool b = false;
        IsTrueWord(first);
        ParseBoolWord(second, b);
        break;
    }
    }
    return 0;
}
