/*
 * Implements the benchmark host that LoadPlugin hands to the plug-in, with callbacks that keep
 * variables in g_variables and action numbers in g_actions. RunAction looks an action's number up
 * by name, calls the plug-in's kxExecAction and then checks [vrnError]. It can only find actions
 * passed to AddAction, and g_actions.at throws for any other name.
 */
#include "bench/plugin/BenchHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace kx::bench {

std::unordered_map<std::string, std::string> g_variables;
std::map<std::string, int32_t> g_actions;
int g_sets = 0, g_gets = 0;
bool g_recording = false;
std::vector<std::string> g_setNames;

namespace {

// A zero number or a null name is ignored, and a name registered twice keeps its last number.
void KX_CALL AddAction(int32_t number, const char* name, const char*, const uint8_t*, int32_t,
                       int32_t) {
    if (number && name)
        g_actions[name] = number;
}

// Every call is counted, even one for an unknown name, which gets a null result.
void KX_CALL GetVariable(const char* name, char** result) {
    ++g_gets;
    auto it = g_variables.find(name);
    if (it == g_variables.end()) {
        *result = nullptr;
        return;
    }
    *result = static_cast<char*>(std::malloc(it->second.size() + 1));
    std::memcpy(*result, it->second.c_str(), it->second.size() + 1);
}

void KX_CALL InterfaceAccess(int32_t code, char** text) {
    // Only the version request is answered: the old text is freed and replaced by a strdup'd copy;
    // any other code leaves *text as it was.
    if (code == KX_REQUEST_VERSION) {
        std::free(*text);
        *text = strdup("409");
    }
}

void KX_CALL ScriptProcessor(const char*) {}

} // namespace

void KX_CALL SetVariable(const char* name, const char* value) {
    ++g_sets;
    if (g_recording)
        g_setNames.emplace_back(name);
    g_variables[name] = value;
}

void RunAction(KxExecActionFn exec, const char* action, std::vector<const char*> params) {
    // params is taken by value, so the terminating null goes only into this copy.
    params.push_back(nullptr);
    exec(g_actions.at(action), params.data());
    auto it = g_variables.find("[vrnError]");
    if (it != g_variables.end() && !it->second.empty()) {
        std::fprintf(stderr, "%s: %s\n", action, it->second.c_str());
        std::exit(1);
    }
}

void* PluginSymbol(void* handle, const char* name) {
    void* s = dlsym(handle, name);
    if (!s) {
        std::fprintf(stderr, "export missing: %s\n", name);
        std::exit(1);
    }
    return s;
}

KxExecActionFn LoadPlugin(const char* path, void** handle) {
    // RTLD_NOW resolves every symbol while loading, so an unresolved one fails here and not during
    // a timed action.
    void* plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        std::exit(1);
    }
    *handle = plugin;
    char *title = nullptr, *publisher = nullptr, *description = nullptr;
    reinterpret_cast<KxInitPlugInFn>(PluginSymbol(plugin, "kxInitPlugIn"))(0, &title, &publisher,
                                                                           &description);
    std::free(title);
    std::free(publisher);
    std::free(description);
    // The callbacks are registered before kxExecAction is fetched and returned.
    reinterpret_cast<KxRegisterPlugInFn>(PluginSymbol(plugin, "kxRegisterPlugIn"))(
        &AddAction, 0, &GetVariable, &SetVariable);
    reinterpret_cast<KxRegisterScriptProcessorFn>(
        PluginSymbol(plugin, "kxRegisterScriptProcessor"))(&ScriptProcessor);
    reinterpret_cast<KxRegisterInterfaceAccessFn>(
        PluginSymbol(plugin, "kxRegisterInterfaceAccess"))(&InterfaceAccess);
    return reinterpret_cast<KxExecActionFn>(PluginSymbol(plugin, "kxExecAction"));
}

} // namespace kx::bench
