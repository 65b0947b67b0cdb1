// What an action's operation receives from the dispatcher, and the parameter
// conversions operations share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::plugin {

// An action's parameter texts P0 to P5, copied from the host without trimming;
// parameters the action does not declare are "".
struct ActionParams {
    const char* name = ""; // the action's name; "" for a number without an action
    std::array<std::string, 6> p;

    const std::string& operator[](size_t i) const { return p[i]; }
    const char* Name() const { return name; }
};

// Writes an action's result to the variable its parameter names.
void WriteResult(const std::string& variable, std::string_view value);

// A record number: the whole number the text holds, 0 when it holds none.
int32_t RecordNumberParam(std::string_view text);
// A list line number: the whole number the text holds, 1 when it holds none.
int32_t LineNumberParam(std::string_view text);
// SQL statements: every "|" becomes CR, then every CR LF becomes CR.
std::string SqlParam(std::string_view text);

} // namespace kx::plugin
