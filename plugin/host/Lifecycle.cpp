#include "plugin/host/Lifecycle.h"

#include "platform/host/HostString.h"
#include "platform/host/KxAbi.h"
#include "plugin/base/Application.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/host/ActionTable.h"
#include "plugin/objects/BlobFile.h"
#include "plugin/objects/DatabaseRegistry.h"

namespace kx::plugin {

void LoadPlugIn() {
    CreateDatabaseRegistry();
}

void UnloadPlugIn(bool processExiting) {
    // Without message 2 the host may already be gone, so the close must not
    // call it; after message 2 nothing is left open that would.
    Host() = HostLink{};
    EndDialogs();
    if (processExiting) {
        LeaveWidgetsAlone();
    }
    FreeDatabaseRegistry();
    RemoveBlobFolder(); // its files went with their tables
    if (!processExiting) {
        FreeOwnApplication();
    }
}

void InitPlugIn(uintptr_t hostWindow, char** title, char** publisher, char** description) {
    Host().hostWindow = hostWindow;
    if (title) {
        host::SetHostString(title, "KestromVarnel");
    }
    if (publisher) {
        host::SetHostString(publisher, "Orvane Corp. - www.orvane.com");
    }
    if (description) {
        host::SetHostString(description, "v1.4a - " + LoadString(msDescription));
    }
}

void RegisterPlugIn(KxAddActionFn addAction, intptr_t reserved, KxGetVariableFn getVariable,
                    KxSetVariableFn setVariable) {
    HostLink& host = Host();
    host.addAction = addAction;
    host.reserved = reserved;
    host.getVariable = getVariable;
    host.setVariable = setVariable;
    if (addAction) {
        RegisterActions(addAction);
    }
}

void HandleMessage(int32_t code) {
    switch (code) {
    case KX_MESSAGE_RESET_ERROR_DISPLAY:
        ResetErrorDisplay();
        break;
    case KX_MESSAGE_CLOSE_ALL: {
        EntryScope scope; // the message may come from a subroutine of a table it closes
        // Pictures are drawn with Qt, so there is no picture library to shut down.
        Databases().CloseAll();
        break;
    }
    default:
        break;
    }
}

} // namespace kx::plugin
