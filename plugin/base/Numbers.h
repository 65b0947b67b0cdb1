// Numbers inside parameter texts: whole numbers, measurements, window handles.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::plugin {

// The 32-bit whole number the text holds (blanks around it allowed, optional
// sign, decimal digits), or nullopt.
std::optional<int32_t> ParseInt(std::string_view text);

// ParseInt, or fallback when the text holds no whole number.
int32_t ParseIntDef(std::string_view text, int32_t fallback);

// A measurement in inches: blanks removed, the leading run of digits, "." and
// "," read as a number with the locale's decimal separator (QLocale()), 0 when
// it is none; multiplied by 0.3937008 when the text holds "CM" or
// "CENTIMETER" in any letter case.
long double ParseMeasurement(std::string_view text);

// A window handle: every blank removed, then a decimal integer; 0 on failure.
int64_t ParseHandle(std::string_view text);

} // namespace kx::plugin
