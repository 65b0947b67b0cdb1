/*
 * Holds the library's single HostLink and wraps each registered callback, so that a callback that
 * was never registered reads as no answer instead of a call through null. Strings the host hands
 * back through getVariable or interfaceAccess are copied and then released by HostStringGuard.
 * HostVersion asks the host once and caches the result, which RequireHostVersion compares with
 * 409.
 */
#include "plugin/base/HostLink.h"

#include "platform/host/HostString.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Numbers.h"

#include <charconv>
#include <cstring>
#include <string>

namespace kx::plugin {

namespace {

HostLink g_host;

// Releases a host string block when it goes, also when the host throws.
struct HostStringGuard {
    // Points at the caller's variable rather than at a block, so the block freed is whatever the
    // callback left there, even one it replaced.
    char** v;
    ~HostStringGuard() { host::FreeHostString(v); }
};
double g_hostVersion = 0; // 0: not asked yet

// The version times 100, matching kRequiredVersionText.
constexpr double kRequiredVersion = 409;
constexpr const char* kRequiredVersionText = "4.0.9";

// Reads a decimal number with "." as separator whatever the locale says.
std::optional<double> ParseVersion(std::string_view text) {
    // Blanks and control characters are trimmed at both ends, so " 409\r\n" reads as 409.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "4.0.9" parses only "4.0", so it gives nullopt and
    // HostVersion falls back to 408.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

HostLink& Host() {
    return g_host;
}

void SetVariable(std::string_view name, std::string_view value) {
    if (g_host.setVariable) {
        // The temporary copies supply NUL terminators and live until the call returns.
        g_host.setVariable(std::string(name).c_str(), std::string(value).c_str());
    }
}

void SetVariable(const char* name, const char* value) {
    if (g_host.setVariable) {
        g_host.setVariable(name, value);
    }
}

std::string GetVariable(std::string_view name) {
    return host::GetHostVariable(g_host.getVariable, std::string(name).c_str());
}

std::optional<std::string> FindVariable(const std::string& name) {
    std::string value;
    if (!ReadVariable(name, value)) {
        return std::nullopt;
    }
    return value;
}

bool ReadVariable(const std::string& name, std::string& out) {
    if (!g_host.getVariable) {
        return false;
    }
    char* result = nullptr;
    HostStringGuard release{&result};
    g_host.getVariable(name.c_str(), &result);
    if (!result) {
        return false;
    }
    // out is left untouched whenever false is returned.
    out.assign(result);
    return true;
}

VariableMatch MatchVariable(const std::string& name, std::string_view text) {
    if (!g_host.getVariable) {
        return VariableMatch::Unknown;
    }
    char* result = nullptr;
    HostStringGuard release{&result};
    g_host.getVariable(name.c_str(), &result);
    if (!result) {
        return VariableMatch::Unknown;
    }
    // text may hold no NUL, so a match ends exactly at the host's terminator.
    const bool same = std::strncmp(result, text.data(), text.size()) == 0 &&
                      result[text.size()] == '\0' && text.find('\0') == std::string_view::npos;
    // Host "abc" against text "ab": the first two characters match, but result[2] is 'c', so
    // Different.
    return same ? VariableMatch::Same : VariableMatch::Different;
}

bool RunScript(std::string_view command) {
    if (!g_host.scriptProcessor) {
        return false;
    }
    // The temporary string lives until the callback returns.
    g_host.scriptProcessor(std::string(command).c_str());
    return true;
}

std::optional<std::string> InterfaceRequest(int32_t code, std::optional<std::string_view> text) {
    if (!g_host.interfaceAccess) {
        return std::nullopt;
    }
    char* block = nullptr;
    // Whatever the variable holds afterwards is released, also when the host throws.
    HostStringGuard release{&block};
    // Without text the block stays null, so the host receives NULL.
    if (text) {
        host::SetHostString(&block, *text);
    }
    g_host.interfaceAccess(code, &block);
    if (!block) {
        return std::nullopt;
    }
    return std::string(block);
}

int64_t PageObjectWindow(std::string_view name) {
    std::optional<std::string> answer = InterfaceRequest(KX_REQUEST_OBJECT_WINDOW, name);
    // No answer gives 0 without parsing.
    return answer ? ParseHandle(*answer) : 0;
}

double HostVersion() {
    // Every stored value is nonzero (400, 408 or a nonzero parse), so the host is asked at most
    // once.
    if (g_hostVersion != 0) {
        return g_hostVersion;
    }
    if (!g_host.interfaceAccess) {
        // Without InterfaceAccess the version is 400, below 409, so RequireHostVersion fails.
        g_hostVersion = 400;
    } else {
        std::optional<std::string> answer = InterfaceRequest(KX_REQUEST_VERSION, std::nullopt);
        std::optional<double> value = answer ? ParseVersion(*answer) : std::nullopt;
        // A host that answers with no number is treated like one that gives no answer.
        g_hostVersion = (value && *value != 0) ? *value : 408;
    }
    return g_hostVersion;
}

bool RequireHostVersion() {
    if (HostVersion() >= kRequiredVersion) {
        return true;
    }
    // The loaded text's "%s" becomes "4.0.9".
    ReportFormattedError(LoadString(msRequiresVersion), {kRequiredVersionText});
    return false;
}

} // namespace kx::plugin
