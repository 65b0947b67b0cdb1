// Load and unload of the library, and the host's notifications.
#ifndef KX_PLUGIN_HOST_LIFECYCLE_H
#define KX_PLUGIN_HOST_LIFECYCLE_H

#include <cstdint>

namespace kx::plugin {

// At load: the database registry is created empty and the strings are read.
void LoadPlugIn();

// At unload: the databases still open are closed and freed, then the registry.
void UnloadPlugIn();

// kxMessage: 1 resets the error display counter; 2 closes and frees every
// open database; every other code is ignored.
void HandleMessage(int32_t code);

} // namespace kx::plugin

#endif
