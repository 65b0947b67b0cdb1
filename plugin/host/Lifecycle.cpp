#include "plugin/host/Lifecycle.h"

#include "platform/host/KxAbi.h"
#include "plugin/database/DatabaseRegistry.h"
#include "plugin/host/Application.h"
#include "plugin/host/ErrorReporting.h"
#include "plugin/host/Strings.h"

namespace kx::plugin {

void LoadPlugIn() {
    CreateDatabaseRegistry();
}

void UnloadPlugIn() {
    FreeDatabaseRegistry();
    FreeOwnApplication();
}

void HandleMessage(int32_t code) {
    switch (code) {
    case KX_MESSAGE_RESET_ERROR_DISPLAY:
        ResetErrorDisplay();
        break;
    case KX_MESSAGE_CLOSE_ALL:
        // Pictures are drawn with Qt, so there is no picture library to shut down.
        Databases().CloseAll();
        break;
    default:
        break;
    }
}

} // namespace kx::plugin
