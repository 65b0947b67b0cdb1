/*
 * Turns font texts into FontSpec values and Qt fonts. SplitFontText cuts a text at commas into at
 * most four trimmed parts. ApplyFontSpec lays those parts over an existing spec, keeping the
 * fields whose parts are absent, while ParseFontSpec lays them over FontSpec's defaults. The QFont
 * overload copies the Qt font into a FontSpec, applies the text and builds a new QFont with
 * ToQFont.
 */
#include "plugin/base/Fonts.h"

#include "plugin/base/Numbers.h"
#include "plugin/base/Tokens.h"

#include <QFont>
#include <QString>

namespace kx::plugin {

namespace {

struct Charset {
    const char* name;
    int number;
};

// Windows character-set identifiers and their numbers, searched in order by CharsetFromName.
constexpr Charset kCharsets[] = {
    {"ANSI_CHARSET", 0},     {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},     {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},  {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},  {"TURKISH_CHARSET", 162},    {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186},     {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},   {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

// The parts of a font text, as present; blanks around each part are dropped.
struct FontParts {
    std::optional<std::string> name, size, style, charset;
};

FontParts SplitFontText(std::string_view text) {
    FontParts parts;
    std::optional<std::string>* fields[] = {&parts.name, &parts.size, &parts.style, &parts.charset};
    size_t pos = 0;
    std::string token;
    for (auto* slot : fields) {
        // Stops at the first part that is missing, so "Tahoma,12" leaves style and charset unset;
        // text after a fourth comma is never read.
        if (!NextToken(text, pos, ',', token, true)) {
            break;
        }
        *slot = Trim(token);
    }
    return parts;
}

} // namespace

FontStyles ParseFontStyle(std::string_view text) {
    const std::string upper = UpperCase(text);
    FontStyles style = 0;
    // Substring tests, so "Bold Italic" gives fsBold | fsItalic = 3, and any word containing
    // "BOLD" also sets bold.
    if (upper.find("BOLD") != std::string::npos) {
        style |= fsBold;
    }
    if (upper.find("ITALIC") != std::string::npos) {
        style |= fsItalic;
    }
    if (upper.find("UNDERLINE") != std::string::npos) {
        style |= fsUnderline;
    }
    if (upper.find("STRIKEOUT") != std::string::npos) {
        style |= fsStrikeOut;
    }
    return style;
}

std::optional<int> CharsetFromName(std::string_view name) {
    for (const Charset& c : kCharsets) {
        if (SameText(name, c.name)) {
            return c.number;
        }
    }
    return std::nullopt;
}

void ApplyFontSpec(std::string_view text, FontSpec& font) {
    FontParts parts = SplitFontText(text);
    if (parts.name) {
        font.name = *parts.name;
    }
    if (parts.size) {
        font.size = ParseIntDef(*parts.size, 10);
    }
    if (parts.style) {
        font.style = ParseFontStyle(*parts.style);
    }
    if (parts.charset) {
        // An unknown identifier keeps the charset the spec already had.
        font.charset = CharsetFromName(*parts.charset).value_or(font.charset);
    }
}

void ApplyFontSpec(std::string_view text, QFont& font) {
    FontSpec fontSpec;
    fontSpec.name = font.family().toStdString();
    // Qt reports -1 for a font sized in pixels, which becomes 10 points here.
    fontSpec.size = font.pointSize() > 0 ? font.pointSize() : 10;
    fontSpec.style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                     (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
    ApplyFontSpec(text, fontSpec);
    // The assignment replaces the whole font, so only the family, point size and the four style
    // flags come from the old one.
    font = ToQFont(fontSpec);
}

FontSpec ParseFontSpec(std::string_view text) {
    FontParts parts = SplitFontText(text);
    FontSpec fontSpec;
    // Unlike ApplyFontSpec, an empty name keeps "Arial".
    if (parts.name && !parts.name->empty()) {
        fontSpec.name = *parts.name;
    }
    if (parts.size) {
        fontSpec.size = ParseIntDef(*parts.size, 10);
    }
    if (parts.style) {
        fontSpec.style = ParseFontStyle(*parts.style);
    }
    if (parts.charset) {
        fontSpec.charset = CharsetFromName(*parts.charset).value_or(0);
    }
    return fontSpec;
}

QFont ToQFont(const FontSpec& fontSpec) {
    QFont font(QString::fromStdString(fontSpec.name));
    // A size of 0 or less, e.g. from "Tahoma,0", leaves Qt's default point size.
    if (fontSpec.size > 0) {
        font.setPointSize(fontSpec.size);
    }
    font.setBold(fontSpec.style & fsBold);
    font.setItalic(fontSpec.style & fsItalic);
    font.setUnderline(fontSpec.style & fsUnderline);
    font.setStrikeOut(fontSpec.style & fsStrikeOut);
    return font;
}

} // namespace kx::plugin
