// The plug-in's life with its host: load and unload of the library, the
// registration exports and the host's notifications.
#pragma once

#include "platform/host/KxAbi.h"

#include <cstdint>

namespace kx::plugin {

// At load: the database registry is created empty and the strings are read.
void LoadPlugIn();

// At unload: the host callbacks are forgotten, then the databases still open
// are closed and freed, then the registry. The plug-in's own application is
// freed too unless the process is exiting.
void UnloadPlugIn(bool processExiting);

// The bodies of kxInitPlugIn and kxRegisterPlugIn: store what the host hands
// over. RegisterPlugIn also announces every action through addAction.
void InitPlugIn(uintptr_t hostWindow, char** title, char** publisher, char** description);
void RegisterPlugIn(KxAddActionFn addAction, intptr_t reserved, KxGetVariableFn getVariable,
                    KxSetVariableFn setVariable);

// kxMessage: 1 resets the error display counter; 2 closes and frees every
// open database; every other code is ignored.
void HandleMessage(int32_t code);

} // namespace kx::plugin
