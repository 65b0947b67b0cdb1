/*
 * Parses numbers out of parameter texts with std::from_chars, which reads the same whatever the C
 * locale is. The 32-bit and 64-bit whole-number readers share one template, and a measurement is
 * cut to its leading numeric run before it is parsed.
 */
#include "plugin/base/Numbers.h"

#include "plugin/base/Tokens.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <string>

namespace kx::plugin {

namespace {

template <class Int> std::optional<Int> ParseWhole(std::string_view text) {
    // from_chars accepts a leading '-' but not '+', so a '+' is dropped here; "+-5" is then
    // refused rather than read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    Int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a value outside the type's range, or anything left after the digits, as in
    // "12a", each give nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') {
            out += c;
        }
    }
    return out;
}

} // namespace

std::optional<int32_t> ParseInt(std::string_view text) {
    return ParseWhole<int32_t>(Trim(text));
}

int32_t ParseIntDef(std::string_view text, int32_t fallback) {
    return ParseInt(text).value_or(fallback);
}

long double ParseMeasurement(std::string_view text) {
    const std::string compact = WithoutBlanks(text);
    size_t end = 0;
    // The run stops at the first other character, so "2.5 in" gives "2.5" once its blanks are
    // gone.
    while (end < compact.size() && ((compact[end] >= '0' && compact[end] <= '9') ||
                                    compact[end] == '.' || compact[end] == ',')) {
        ++end;
    }
    std::string run = compact.substr(0, end);
    const std::string separator = QLocale().decimalPoint().toStdString();
    // With a comma locale "1,5" becomes "1.5". With a point locale the comma stays, and the check
    // below leaves the value at 0.
    if (separator != ".") {
        run = ReplaceAll(run, separator, ".");
    }
    long double value = 0;
    // Only digits and at most one "." make a number here.
    const size_t dot = run.find('.');
    const bool valid = !run.empty() && run != "." && run.find(',') == std::string::npos &&
                       (dot == std::string::npos || run.find('.', dot + 1) == std::string::npos);
    if (valid) {
        // from_chars ignores the C library's locale, which a Qt host may have set.
        std::from_chars(run.data(), run.data() + run.size(), value);
    }
    const std::string upper = UpperCase(text);
    if (upper.find("CM") != std::string::npos || upper.find("CENTIMETER") != std::string::npos) {
        value *= 0.3937008L;
    }
    return value;
}

int64_t ParseHandle(std::string_view text) {
    return ParseWhole<int64_t>(WithoutBlanks(text)).value_or(0);
}

} // namespace kx::plugin
