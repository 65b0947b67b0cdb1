// Font texts: "name,size,style,charset", e.g. "Tahoma,12,Bold Italic,GREEK_CHARSET".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QFont;

namespace kx::plugin {

// Font style flags.
enum FontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using FontStyles = uint8_t;

// A font as the plug-in describes it: the Windows character set is kept
// because reports and exports carry it; Qt chooses glyphs by the text itself.
struct FontSpec {
    std::string name = "Arial";
    int size = 10;   // points
    int charset = 0; // ANSI_CHARSET
    FontStyles style = 0;
};

// The style words the upper-cased text contains: BOLD, ITALIC, UNDERLINE,
// STRIKEOUT, separated by anything.
FontStyles ParseFontStyle(std::string_view text);

// The number of a Windows character-set identifier (any case), e.g.
// GREEK_CHARSET 161; nullopt for anything else.
std::optional<int> CharsetFromName(std::string_view name);

// Changes the parts of font the text has: the name (even empty), the size (10
// when not a whole number), the style, and the character set when the part
// is a known identifier.
void ApplyFontSpec(std::string_view text, FontSpec& font);
// The same on a Qt font, which keeps no character set.
void ApplyFontSpec(std::string_view text, QFont& font);

// The four parts with defaults: "Arial" for an empty or missing name, 10 for a
// missing or non-integer size, no style, 0 for a missing or unknown charset.
FontSpec ParseFontSpec(std::string_view text);

// The Qt font of a FontSpec.
QFont ToQFont(const FontSpec& font);

} // namespace kx::plugin
