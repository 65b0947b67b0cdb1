// The binary interface between a host (the player, a test host, any C program)
// and the plug-in KestromVarnel.kxr. C linkage, the platform's C calling
// convention; texts are NUL-terminated UTF-8. Texts handed across the boundary
// through a pointer variable are malloc'ed by the side that fills the variable
// and freed with free() by the side that receives them.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// A 32-bit x86 Windows build uses the host's register convention: the first
// three arguments in EAX, EDX and ECX, the callee pops the rest. GCC's
// regparm(3) with stdcall is the closest match; everywhere else the
// platform's own C convention applies.
#if defined(_WIN32) && defined(__i386__)
#define KX_CALL __attribute__((regparm(3), stdcall))
#else
#define KX_CALL
#endif

#if defined(_WIN32)
#define KX_EXPORT __declspec(dllexport)
#else
#define KX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Host callbacks, as the plug-in calls them.
typedef void(KX_CALL* KxAddActionFn)(int32_t number, const char* name, const char* hint,
                                     const uint8_t* kinds, int32_t lastIndex, int32_t count);
// Always stores into *result: a malloc'ed copy of the variable's text, or NULL.
typedef void(KX_CALL* KxGetVariableFn)(const char* name, char** result);
typedef void(KX_CALL* KxSetVariableFn)(const char* name, const char* value);
// Runs one script command synchronously, e.g. GoSub "Varnel_OnError".
typedef void(KX_CALL* KxScriptProcessorFn)(const char* command);
// Host services by request code; *text is in/out and malloc'ed on both sides.
typedef void(KX_CALL* KxInterfaceAccessFn)(int32_t code, char** text);

// InterfaceAccess request codes.
enum {
    KX_REQUEST_SUBROUTINES = 5,   // out: subroutine names, CR LF separated
    KX_REQUEST_VERSION = 6,       // out: host version times 100 as decimal text, or NULL
    KX_REQUEST_OBJECT_WINDOW = 7, // in: page object name; out: native window id or "0"/NULL
    KX_REQUEST_SHOW_MESSAGE = 9   // in: message text
};

// kxMessage codes.
enum { KX_MESSAGE_RESET_ERROR_DISPLAY = 1, KX_MESSAGE_CLOSE_ALL = 2 };

// Parameter kinds of AddAction.
enum {
    KX_KIND_MARKER = 0,
    KX_KIND_TEXT = 1,
    KX_KIND_INTEGER = 3,
    KX_KIND_FILE = 5,
    KX_KIND_VARIABLE = 6,
    KX_KIND_OBJECT = 8
};

// The seven exports of the plug-in.
KX_EXPORT void KX_CALL kxInitPlugIn(uintptr_t hostWindow, char** title, char** publisher,
                                    char** description);
KX_EXPORT void KX_CALL kxRegisterPlugIn(KxAddActionFn addAction, intptr_t reserved,
                                        KxGetVariableFn getVariable, KxSetVariableFn setVariable);
KX_EXPORT void KX_CALL kxRegisterScriptProcessor(KxScriptProcessorFn scriptProcessor);
KX_EXPORT void KX_CALL kxRegisterInterfaceAccess(KxInterfaceAccessFn interfaceAccess);
KX_EXPORT void KX_CALL kxRegisterStreamAccess(void* streamAccess);
KX_EXPORT bool KX_CALL kxExecAction(int32_t action, const char* const* params);
KX_EXPORT void KX_CALL kxMessage(int32_t code);

// The same exports as function pointer types, for hosts that load the plug-in with dlopen.
typedef void(KX_CALL* KxInitPlugInFn)(uintptr_t, char**, char**, char**);
typedef void(KX_CALL* KxRegisterPlugInFn)(KxAddActionFn, intptr_t, KxGetVariableFn,
                                          KxSetVariableFn);
typedef void(KX_CALL* KxRegisterScriptProcessorFn)(KxScriptProcessorFn);
typedef void(KX_CALL* KxRegisterInterfaceAccessFn)(KxInterfaceAccessFn);
typedef void(KX_CALL* KxRegisterStreamAccessFn)(void*);
typedef bool(KX_CALL* KxExecActionFn)(int32_t, const char* const*);
typedef void(KX_CALL* KxMessageFn)(int32_t);

#ifdef __cplusplus
}
#endif
