// What the small test hosts (kx_plain_host, kx_widget_host, kx_foreign_host)
// share: the host's side of the plug-in ABI over plain maps, loading the
// plug-in with dlopen, and running actions by name. Each host is a program of
// its own, so the state is one set of globals per process.
#pragma once

#include "platform/host/KxAbi.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx::test::minihost {

inline std::map<std::string, std::string> g_variables;
inline std::map<std::string, int32_t> g_actions;
// Names the host in its failure messages.
inline const char* g_hostName = "host";
// Runs first in every callback; a host checks there that it is still alive.
inline void (*g_beforeCallback)() = nullptr;
// Answers interface requests other than the version; nullopt leaves the
// plug-in's text as it is, an empty text answers with none.
inline std::optional<std::string> (*g_answer)(int32_t code) = nullptr;

// A copy the plug-in frees with free(), as the ABI says.
inline char* Copy(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

inline void EnterCallback() {
    if (g_beforeCallback) {
        g_beforeCallback();
    }
}

inline void KX_CALL AddAction(int32_t number, const char* name, const char*, const uint8_t*,
                              int32_t, int32_t) {
    EnterCallback();
    if (number != 0 && name) {
        g_actions[name] = number;
    }
}

inline void KX_CALL GetVariable(const char* name, char** result) {
    EnterCallback();
    auto it = g_variables.find(name);
    *result = it == g_variables.end() ? nullptr : Copy(it->second);
}

inline void KX_CALL SetVariable(const char* name, const char* value) {
    EnterCallback();
    g_variables[name] = value;
}

inline void KX_CALL ScriptProcessor(const char*) {
    EnterCallback();
}

inline void KX_CALL InterfaceAccess(int32_t code, char** text) {
    EnterCallback();
    const std::optional<std::string> answer = code == KX_REQUEST_VERSION
                                                  ? std::optional<std::string>("409")
                                              : g_answer ? g_answer(code)
                                                         : std::nullopt;
    if (!answer) {
        return;
    }
    std::free(*text);
    *text = answer->empty() ? nullptr : Copy(*answer);
}

// Ends the host with exit code 3, the code the tests read as "the plug-in did
// not load or an action failed".
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", g_hostName, what.c_str());
    std::exit(3);
}

template <class Fn> Fn Symbol(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        Fail(std::string("export missing: ") + name);
    }
    return reinterpret_cast<Fn>(symbol);
}

// The plug-in loaded, or the host ends through Fail.
inline void* Load(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Fail(std::string("dlopen failed: ") + dlerror());
    }
    return handle;
}

// kxInitPlugIn, its three texts freed.
inline void Init(void* handle) {
    char* title = nullptr;
    char* publisher = nullptr;
    char* description = nullptr;
    Symbol<KxInitPlugInFn>(handle, "kxInitPlugIn")(0, &title, &publisher, &description);
    std::free(title);
    std::free(publisher);
    std::free(description);
}

// The actions and variables, and the interface requests.
inline void Register(void* handle) {
    Symbol<KxRegisterPlugInFn>(handle, "kxRegisterPlugIn")(&AddAction, 0, &GetVariable,
                                                           &SetVariable);
    Symbol<KxRegisterInterfaceAccessFn>(handle, "kxRegisterInterfaceAccess")(&InterfaceAccess);
}

// Runs the action by name and returns [vrnError] after it.
inline std::string Run(KxExecActionFn exec, const std::string& action,
                       const std::vector<std::string>& params) {
    auto it = g_actions.find(action);
    if (it == g_actions.end()) {
        Fail("no action " + action);
    }
    std::vector<const char*> pointers;
    for (const std::string& p : params) {
        pointers.push_back(p.c_str());
    }
    pointers.push_back(nullptr);
    g_variables["[vrnError]"].clear();
    exec(it->second, pointers.data());
    return g_variables["[vrnError]"];
}

// Runs the action; an error ends the host through Fail.
inline void Exec(KxExecActionFn exec, const std::string& action,
                 const std::vector<std::string>& params) {
    const std::string error = Run(exec, action, params);
    if (!error.empty()) {
        Fail(action + ": " + error);
    }
}

} // namespace kx::test::minihost
