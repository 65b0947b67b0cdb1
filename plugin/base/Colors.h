// Colour texts: "r,g,b" components or colour names, as COLORREF values
// (0x00BBGGRR). System colour names give the current Qt palette's colours.
#pragma once

#include <cstdint>
#include <string_view>

class QColor;

namespace kx::plugin {

using ColorRef = uint32_t;

constexpr ColorRef kNoColor = 0x1FFFFFFF;      // the colour readers' "no colour"
constexpr ColorRef kDefaultColor = 0x20000000; // "Default": the control's own colour

// Reads a colour text. Starting with a digit: up to three ","-separated whole
// numbers red, green, blue (missing ones 0, low 8 bits each); false, colour
// kNoColor, when one is not a number. Otherwise a colour name without its
// "cl" (any case): basic colours, system colours (from the palette), "None"
// (white, true) and "Default" (kDefaultColor); false for an unknown name,
// whose colour is then white. "" gives false and kNoColor. Never throws.
bool ParseColor(std::string_view text, ColorRef& color);

// ParseColor's colour when it succeeds, else fallback.
ColorRef ColorOrDefault(std::string_view text, ColorRef fallback);

// "first+second" (split with NextQuotedToken): one missing side takes the
// other's colour; both missing give the two defaults.
void ParseColorPair(std::string_view text, ColorRef& first, ColorRef& second, ColorRef defaultFirst,
                    ColorRef defaultSecond);

// The Qt colour of a COLORREF (kNoColor and kDefaultColor give an invalid QColor).
QColor ToQColor(ColorRef color);

// The COLORREF of a Qt colour.
ColorRef FromQColor(const QColor& color);

} // namespace kx::plugin
