// Option lists: one parameter holding name=value items separated by ";".
// One shared option table holds the most recently parsed list; an action
// parses, reads and clears it within its own run.
#pragma once

#include <string>
#include <string_view>

namespace kx::plugin {

// Replaces the option table with SplitList(text, ';'). Always true.
bool ParseOptions(std::string_view text);

// Finds the first item whose part before its first "=" equals name in any
// letter case (not trimmed); value is everything after that "=". False, with
// value "", when there is none.
bool GetOption(std::string_view name, std::string& value);

// GetOption, with the value trimmed of blanks and control characters.
bool GetOptionTrimmed(std::string_view name, std::string& value);

// Empties the option table.
void ClearOptions();

// Parses an option list and clears the table when the scope ends, also on failure.
class OptionsScope {
public:
    explicit OptionsScope(std::string_view text) { ParseOptions(text); }
    ~OptionsScope() { ClearOptions(); }
    OptionsScope(const OptionsScope&) = delete;
    OptionsScope& operator=(const OptionsScope&) = delete;
};

} // namespace kx::plugin
