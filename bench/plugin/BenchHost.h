// A minimal host for benchmarks that load the real plug-in: variables in a
// hash table, as a player keeps them, and the numbers of the actions the
// plug-in registered.
#pragma once

#include "platform/host/KxAbi.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kx::bench {

extern std::unordered_map<std::string, std::string> g_variables;
extern std::map<std::string, int32_t> g_actions;
// Counts of the plug-in's SetVariable and GetVariable calls.
extern int g_sets, g_gets;
// While set, the names of SetVariable calls are kept in g_setNames.
extern bool g_recording;
extern std::vector<std::string> g_setNames;

// The host's SetVariable callback, for replaying calls the plug-in made.
void KX_CALL SetVariable(const char* name, const char* value);

// Loads the plug-in at path, initialises it and registers this host's
// callbacks; returns its kxExecAction and its handle in *handle. Exits with a
// message when the file cannot be loaded or lacks an export.
KxExecActionFn LoadPlugin(const char* path, void** handle);

// Runs action through exec with params (a NULL is put after them); exits
// with the action's name and message when it sets [vrnError].
void RunAction(KxExecActionFn exec, const char* action, std::vector<const char*> params);

// The export `name` of a loaded plug-in; exits with a message when missing.
void* PluginSymbol(void* handle, const char* name);

} // namespace kx::bench
