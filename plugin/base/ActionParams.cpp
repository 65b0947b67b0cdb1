/*
 * Turns action parameter texts into values: numbers with a default per kind, and SQL with uniform
 * CR separators.
 */
#include "plugin/base/ActionParams.h"

#include "plugin/base/HostLink.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Tokens.h"

namespace kx::plugin {

void WriteResult(const std::string& variable, std::string_view value) {
    SetVariable(variable, value);
}

int32_t RecordNumberParam(std::string_view text) {
    return ParseIntDef(text, 0);
}

int32_t LineNumberParam(std::string_view text) {
    return ParseIntDef(text, 1);
}

std::string SqlParam(std::string_view text) {
    // The order matters: "a|\nb" becomes "a\r\nb" after the first pass, then "a\rb".
    return ReplaceAll(ReplaceAll(text, "|", "\r"), "\r\n", "\r");
}

} // namespace kx::plugin
