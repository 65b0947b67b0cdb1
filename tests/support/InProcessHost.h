// The host's side for white-box tests that link the plug-in's code into the
// test itself: variables in a map, version 4.0.9, and an answer to request 7
// (a page object's window) when one is set.
#pragma once

#include "platform/host/HostString.h"
#include "plugin/base/HostLink.h"
#include "plugin/host/Lifecycle.h"

#include <cstdint>
#include <map>
#include <string>

namespace kx::test {

inline std::map<std::string, std::string> g_vars;
inline std::string g_pageWindow; // request 7's answer; none when empty

inline void GetVar(const char* name, char** result) {
    auto it = g_vars.find(name);
    if (it != g_vars.end()) {
        kx::host::SetHostString(result, it->second);
    }
}

inline void SetVar(const char* name, const char* value) {
    g_vars[name] = value;
}

inline void Interface(int32_t code, char** text) {
    if (code == 6) {
        kx::host::SetHostString(text, "409");
    } else if (code == 7 && !g_pageWindow.empty()) {
        kx::host::SetHostString(text, g_pageWindow);
    } else {
        kx::host::FreeHostString(text);
    }
}

// Empties the variables and the page-object answer, and registers these
// callbacks with the plug-in code of this process.
inline void InstallInProcessHost() {
    g_vars.clear();
    g_pageWindow.clear();
    kx::plugin::RegisterPlugIn(nullptr, 0, &GetVar, &SetVar);
    kx::plugin::Host().interfaceAccess = &Interface;
}

} // namespace kx::test
