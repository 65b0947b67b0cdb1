// KestromVarnel.kxr: the seven exports the host calls. Each one guards its
// work so that no exception ever reaches the host.
#include "platform/host/KxAbi.h"
#include "plugin/base/HostLink.h"
#include "plugin/host/Dispatch.h"
#include "plugin/host/Lifecycle.h"

#include <cstdio>
#include <exception>

namespace {

template <class Work> void Guard(const char* where, Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KestromVarnel: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "KestromVarnel: %s failed\n", where);
    }
}

// dlclose runs this library's ELF destructors before its C++ static
// destructors; exit runs them after (from _dl_fini, once every atexit handler
// has run). So ~Library sees false only at process exit. An atexit handler
// cannot tell the two apart: glibc ties it to this library and dlclose runs it.
bool g_dlclosing = false;
__attribute__((destructor)) void MarkDlclose() {
    g_dlclosing = true;
}

// Load and unload of the library.
struct Library {
    Library() {
        Guard("load", [] { kx::plugin::LoadPlugIn(); });
    }
    ~Library() {
        Guard("unload", [] { kx::plugin::UnloadPlugIn(!g_dlclosing); });
    }
} g_library;

} // namespace

extern "C" {

KX_EXPORT void KX_CALL kxInitPlugIn(uintptr_t hostWindow, char** title, char** publisher,
                                    char** description) {
    Guard("kxInitPlugIn",
          [&] { kx::plugin::InitPlugIn(hostWindow, title, publisher, description); });
}

KX_EXPORT void KX_CALL kxRegisterPlugIn(KxAddActionFn addAction, intptr_t reserved,
                                        KxGetVariableFn getVariable, KxSetVariableFn setVariable) {
    Guard("kxRegisterPlugIn",
          [&] { kx::plugin::RegisterPlugIn(addAction, reserved, getVariable, setVariable); });
}

KX_EXPORT void KX_CALL kxRegisterScriptProcessor(KxScriptProcessorFn scriptProcessor) {
    kx::plugin::Host().scriptProcessor = scriptProcessor;
}

KX_EXPORT void KX_CALL kxRegisterInterfaceAccess(KxInterfaceAccessFn interfaceAccess) {
    kx::plugin::Host().interfaceAccess = interfaceAccess;
}

KX_EXPORT void KX_CALL kxRegisterStreamAccess(void* streamAccess) {
    kx::plugin::Host().streamAccess = streamAccess;
}

KX_EXPORT bool KX_CALL kxExecAction(int32_t action, const char* const* params) {
    return kx::plugin::ExecAction(action, params);
}

KX_EXPORT void KX_CALL kxMessage(int32_t code) {
    Guard("kxMessage", [&] { kx::plugin::HandleMessage(code); });
}

} // extern "C"
