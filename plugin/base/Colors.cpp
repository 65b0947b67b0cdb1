/*
 * Turns colour texts into ColorRef values, with red in the low byte and blue in bits 16 to 23. A
 * text starting with a digit is read as "r,g,b". Any other text gets a "cl" prefix and is looked
 * up among basic colours, then among system colours read from the current Qt palette.
 * ParseColorPair() builds on ColorOrDefault(), and ToQColor() and FromQColor() convert to and from
 * Qt's colour type.
 */
#include "plugin/base/Colors.h"

#include "plugin/base/Application.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Tokens.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <string>

namespace kx::plugin {

namespace {

constexpr ColorRef Rgb(uint32_t r, uint32_t g, uint32_t b) {
    // Example: Rgb(192, 220, 192) is 0xC0DCC0, green in the middle byte.
    return r | (g << 8) | (b << 16);
}

struct NamedColor {
    const char* name;
    ColorRef value;
};

// Values are in ColorRef byte order; the last two entries hold the sentinels kNoColor and
// kDefaultColor.
constexpr NamedColor kBasicColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", Rgb(192, 220, 192)},
    {"clSkyBlue", Rgb(166, 202, 240)},
    {"clCream", Rgb(255, 251, 240)},
    {"clMedGray", Rgb(160, 160, 164)},
    {"clNone", kNoColor},
    {"clDefault", kDefaultColor},
};

// The Windows system colours, by the palette colour that plays each part here.
struct SystemColor {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Several names share a palette entry, and each lookup reads the palette at that moment, so
// results follow the application's palette.
constexpr SystemColor kSystemColors[] = {
    {"clActiveBorder", QPalette::Active, QPalette::Window},
    {"clActiveCaption", QPalette::Active, QPalette::Highlight},
    {"clAppWorkSpace", QPalette::Active, QPalette::Mid},
    {"clBackground", QPalette::Active, QPalette::Dark},
    {"clBtnFace", QPalette::Active, QPalette::Button},
    {"clBtnHighlight", QPalette::Active, QPalette::Light},
    {"clBtnShadow", QPalette::Active, QPalette::Mid},
    {"clBtnText", QPalette::Active, QPalette::ButtonText},
    {"clCaptionText", QPalette::Active, QPalette::HighlightedText},
    {"clGradientActiveCaption", QPalette::Active, QPalette::Highlight},
    {"clGradientInactiveCaption", QPalette::Inactive, QPalette::Highlight},
    {"clGrayText", QPalette::Disabled, QPalette::Text},
    {"clHighlight", QPalette::Active, QPalette::Highlight},
    {"clHighlightText", QPalette::Active, QPalette::HighlightedText},
    {"clHotLight", QPalette::Active, QPalette::Link},
    {"clInactiveBorder", QPalette::Inactive, QPalette::Window},
    {"clInactiveCaption", QPalette::Inactive, QPalette::Midlight},
    {"clInactiveCaptionText", QPalette::Inactive, QPalette::WindowText},
    {"clInfoBk", QPalette::Active, QPalette::ToolTipBase},
    {"clInfoText", QPalette::Active, QPalette::ToolTipText},
    {"clMenu", QPalette::Active, QPalette::Window},
    {"clMenuBar", QPalette::Active, QPalette::Window},
    {"clMenuHighlight", QPalette::Active, QPalette::Highlight},
    {"clMenuText", QPalette::Active, QPalette::WindowText},
    {"clScrollBar", QPalette::Active, QPalette::Midlight},
    {"cl3DDkShadow", QPalette::Active, QPalette::Shadow},
    {"cl3DLight", QPalette::Active, QPalette::Midlight},
    {"clWindow", QPalette::Active, QPalette::Base},
    {"clWindowFrame", QPalette::Active, QPalette::Shadow},
    {"clWindowText", QPalette::Active, QPalette::Text},
};

QPalette CurrentPalette() {
    // A host with only a QGuiApplication has no QApplication, but it still has a palette, so that
    // case reads it too.
    if (!EnsureApplication() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QPalette(QColor(0xF0, 0xF0, 0xF0)); // a host with no GUI has no palette
    }
    return QGuiApplication::palette();
}

bool ParseComponents(std::string_view text, ColorRef& color) {
    uint32_t parts[3] = {0, 0, 0};
    size_t pos = 0;
    std::string token;
    // At most three comma tokens are read; missing parts stay 0, so "255" is pure red, and tokens
    // after the third are ignored.
    for (int i = 0; i < 3 && NextToken(text, pos, ',', token, true); ++i) {
        std::optional<int32_t> value = ParseInt(token);
        if (!value) {
            return false;
        }
        // Only the low 8 bits are kept: "300" gives 44 and "-1" gives 255.
        parts[i] = static_cast<uint32_t>(*value) & 0xFF;
    }
    color = Rgb(parts[0], parts[1], parts[2]);
    return true;
}

} // namespace

bool ParseColor(std::string_view text, ColorRef& color) {
    color = kNoColor;
    if (text.empty()) {
        return false;
    }
    if (text.front() >= '0' && text.front() <= '9') {
        return ParseComponents(text, color);
    }
    // "Red" matches "clRed"; a text that already starts with "cl", such as "clRed", becomes
    // "clclRed" and is not found.
    const std::string name = "cl" + std::string(text);
    bool found = false;
    for (const NamedColor& c : kBasicColors) {
        if (SameText(name, c.name)) {
            color = c.value;
            found = true;
            break;
        }
    }
    if (!found) {
        for (const SystemColor& c : kSystemColors) {
            if (SameText(name, c.name)) {
                color = FromQColor(CurrentPalette().color(c.group, c.role));
                return true;
            }
        }
    }
    // Both "None" (found, returns true) and an unknown name (returns false) leave white here;
    // "Default" keeps kDefaultColor.
    if (color == kNoColor) {
        color = 0xFFFFFF; // "None", and a name not found, read as white
    }
    return found;
}

ColorRef ColorOrDefault(std::string_view text, ColorRef fallback) {
    ColorRef color;
    // Since "None" parses as white, it gives white, not the fallback.
    return ParseColor(text, color) ? color : fallback;
}

void ParseColorPair(std::string_view text, ColorRef& first, ColorRef& second, ColorRef defaultFirst,
                    ColorRef defaultSecond) {
    size_t pos = 0;
    std::string part;
    // A part that fails to parse, or is absent, becomes kNoColor.
    first = NextQuotedToken(text, pos, '+', part) ? ColorOrDefault(Trim(part), kNoColor) : kNoColor;
    second =
        NextQuotedToken(text, pos, '+', part) ? ColorOrDefault(Trim(part), kNoColor) : kNoColor;
    // One given colour fills the other ("Red" sets both to red); with neither, both defaults
    // apply.
    if (first == kNoColor && second != kNoColor) {
        first = second;
    } else if (second == kNoColor && first != kNoColor) {
        second = first;
    } else if (first == kNoColor && second == kNoColor) {
        first = defaultFirst;
        second = defaultSecond;
    }
}

QColor ToQColor(ColorRef color) {
    // Both sentinels become an invalid QColor, which Qt treats as "no colour set".
    if (color == kNoColor || color == kDefaultColor) {
        return QColor();
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

ColorRef FromQColor(const QColor& color) {
    // The alpha channel is dropped.
    return Rgb(static_cast<uint32_t>(color.red()), static_cast<uint32_t>(color.green()),
               static_cast<uint32_t>(color.blue()));
}

} // namespace kx::plugin
