// The plug-in's link to its host: the callbacks the host registered, the host
// window, and the host version. One instance per loaded library.
#pragma once

#include "platform/host/KxAbi.h"

#include <optional>
#include <string>
#include <string_view>

namespace kx::plugin {

struct HostLink {
    uintptr_t hostWindow = 0;
    KxAddActionFn addAction = nullptr;
    intptr_t reserved = 0; // stored, never read
    KxGetVariableFn getVariable = nullptr;
    KxSetVariableFn setVariable = nullptr;
    KxScriptProcessorFn scriptProcessor = nullptr;
    KxInterfaceAccessFn interfaceAccess = nullptr;
    void* streamAccess = nullptr; // stored, never called
};

// The library's host-link state.
HostLink& Host();

// Writes a host variable; does nothing while no SetVariable callback is known.
void SetVariable(std::string_view name, std::string_view value);

// SetVariable for a name and value already at hand as C strings: no copies.
void SetVariable(const char* name, const char* value);

// Reads a host variable; a NULL answer or a missing callback reads as "".
std::string GetVariable(std::string_view name);

// Reads a host variable; nullopt when the host does not know it (a NULL
// answer) or no GetVariable callback exists.
std::optional<std::string> FindVariable(const std::string& name);
// FindVariable into a buffer the caller keeps; false for nullopt.
bool ReadVariable(const std::string& name, std::string& out);

enum class VariableMatch { Unknown, Same, Different };
// Whether the host variable holds exactly text, compared in place.
VariableMatch MatchVariable(const std::string& name, std::string_view text);

// Runs one script command synchronously; false when no ScriptProcessor exists.
bool RunScript(std::string_view command);

// Sends an InterfaceAccess request with the given text (NULL when none) and
// returns what the variable holds afterwards (nullopt for NULL), releasing the
// block. nullopt without a call when no InterfaceAccess callback exists.
std::optional<std::string> InterfaceRequest(int32_t code, std::optional<std::string_view> text);

// The native window id of the page object named name (request 7); 0 when the
// host knows no such object or has no InterfaceAccess.
int64_t PageObjectWindow(std::string_view name);

// The host version times 100 (4.0.9 is 409): 400 without InterfaceAccess, 408
// when request 6 answers NULL or no number. Asked once per library load.
double HostVersion();

// True when HostVersion() is at least 409; otherwise reports that the feature
// needs Kestrom 4.0.9 and returns false.
bool RequireHostVersion();

} // namespace kx::plugin
