// Yes/no words: "True", "T", "Yes", "Checked", "OK", "1" and string 100 are
// true; "False", "F", "No", "UnChecked", "Cancel", "0" and string 101 false.
#pragma once

#include <string_view>

namespace kx::plugin {

// Whether the text, trimmed, is a true word in any letter case.
bool IsTrueWord(std::string_view text);

// A true word (trimmed, any case) sets value to true, a false word to false;
// both return true. Any other text returns false and leaves value alone.
bool ParseBoolWord(std::string_view text, bool& value);

} // namespace kx::plugin
