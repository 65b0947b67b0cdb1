/*
 * Keeps one process-wide option table in a function-local static vector: ParseOptions fills it,
 * the getters scan it front to back, and ClearOptions empties it.
 */
#include "plugin/base/Options.h"

#include "plugin/base/Tokens.h"

#include <vector>

namespace kx::plugin {

namespace {

std::vector<std::string>& OptionTable() {
    static std::vector<std::string> table;
    return table;
}

} // namespace

bool ParseOptions(std::string_view text) {
    SplitList(text, ';', OptionTable());
    return true;
}

bool GetOption(std::string_view name, std::string& value) {
    value.clear();
    for (const std::string& item : OptionTable()) {
        size_t eq = item.find('=');
        // Only the first '=' splits an item, so "a=b=c" gives name a with value "b=c"; the name is
        // not trimmed, so " a=1" does not match a.
        if (eq != std::string::npos && SameText(std::string_view(item).substr(0, eq), name)) {
            value = item.substr(eq + 1);
            return true;
        }
    }
    return false;
}

bool GetOptionTrimmed(std::string_view name, std::string& value) {
    bool found = GetOption(name, value);
    value = Trim(value);
    return found;
}

void ClearOptions() {
    OptionTable().clear();
}

} // namespace kx::plugin
