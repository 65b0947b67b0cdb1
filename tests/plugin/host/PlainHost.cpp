// A plain host: no Qt, nothing of the plug-in linked in. It loads the plug-in
// with dlopen, opens an embedded database and a table in it, stores a record
// with a picture (the temporary file that then stands for it is named in
// <folder>/blob.txt), and then ends without message 2, the way its first
// argument names:
//   return   returns from main
//   exit     calls exit(0) from below main
//   dlclose  unloads the plug-in, then returns from main
//   gone     returns from main; its callbacks abort once its exit handler ran
//   gone-dlclose  drops its state (callbacks abort from then on), then unloads
// Usage: kx_plain_host <ending> <plug-in> <folder>
// Exit codes: 0 fine, 2 bad usage, 3 the plug-in did not load or an action failed.
#include "platform/host/KxAbi.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::string> g_variables;
std::map<std::string, int32_t> g_actions;
// Set by an exit handler registered after the plug-in was loaded, so it runs
// before the plug-in's static destructors, as the teardown of a real host would.
bool g_hostGone = false;

void CheckHost() {
    if (g_hostGone) {
        std::fputs("plain host: callback after the host ended\n", stderr);
        std::abort();
    }
}

char* Copy(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

void KX_CALL AddAction(int32_t number, const char* name, const char*, const uint8_t*, int32_t,
                       int32_t) {
    CheckHost();
    if (number != 0 && name) {
        g_actions[name] = number;
    }
}

void KX_CALL GetVariable(const char* name, char** result) {
    CheckHost();
    auto it = g_variables.find(name);
    *result = it == g_variables.end() ? nullptr : Copy(it->second);
}

void KX_CALL SetVariable(const char* name, const char* value) {
    CheckHost();
    g_variables[name] = value;
}

void KX_CALL ScriptProcessor(const char*) {
    CheckHost();
}

void KX_CALL InterfaceAccess(int32_t code, char** text) {
    CheckHost();
    if (code == KX_REQUEST_VERSION) {
        std::free(*text);
        *text = Copy("409");
    }
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "plain host: %s\n", what.c_str());
    std::exit(3);
}

template <class Fn> Fn Symbol(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        Fail(std::string("export missing: ") + name);
    }
    return reinterpret_cast<Fn>(symbol);
}

void Exec(KxExecActionFn exec, const std::string& action, std::vector<std::string> params) {
    auto it = g_actions.find(action);
    if (it == g_actions.end()) {
        Fail("no action " + action);
    }
    std::vector<const char*> pointers;
    for (const std::string& p : params) {
        pointers.push_back(p.c_str());
    }
    pointers.push_back(nullptr);
    exec(it->second, pointers.data());
    if (!g_variables["[vrnError]"].empty()) {
        Fail(action + ": " + g_variables["[vrnError]"]);
    }
}

[[noreturn]] void ExitFromBelowMain() {
    std::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string how = argv[1];
    if (how != "return" && how != "exit" && how != "dlclose" && how != "gone" &&
        how != "gone-dlclose") {
        return 2;
    }
    void* handle = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Fail(std::string("dlopen failed: ") + dlerror());
    }
    if (how == "gone") {
        std::atexit([] { g_hostGone = true; });
    }
    char* title = nullptr;
    char* publisher = nullptr;
    char* description = nullptr;
    Symbol<KxInitPlugInFn>(handle, "kxInitPlugIn")(0, &title, &publisher, &description);
    std::free(title);
    std::free(publisher);
    std::free(description);
    Symbol<KxRegisterPlugInFn>(handle, "kxRegisterPlugIn")(&AddAction, 0, &GetVariable,
                                                           &SetVariable);
    Symbol<KxRegisterScriptProcessorFn>(handle, "kxRegisterScriptProcessor")(&ScriptProcessor);
    Symbol<KxRegisterInterfaceAccessFn>(handle, "kxRegisterInterfaceAccess")(&InterfaceAccess);
    Symbol<KxRegisterStreamAccessFn>(handle, "kxRegisterStreamAccess")(nullptr);
    Symbol<KxMessageFn>(handle, "kxMessage")(KX_MESSAGE_RESET_ERROR_DISPLAY);

    auto exec = Symbol<KxExecActionFn>(handle, "kxExecAction");
    const std::string file = std::string(argv[3]) + "/plain.mdb";
    Exec(exec, "vrnCreateAccessDatabase", {file, ""});
    Exec(exec, "vrnOpenAccessDatabase", {"DB", file, ""});
    Exec(exec, "vrnCreateTable",
         {"DB", "Items", "ID AutoInc PrimaryKey;Name String(20);Pic Picture;"});
    Exec(exec, "vrnOpenTable", {"DB", "Items", ""});
    // Any file will do as a picture; saving puts a temporary file in its place,
    // whose name goes to <folder>/blob.txt for the test.
    g_variables["DB.Items.Name"] = "x";
    g_variables["DB.Items.Pic"] = file;
    Exec(exec, "vrnSaveEdits", {"DB", "Items"});
    if (FILE* out = std::fopen((std::string(argv[3]) + "/blob.txt").c_str(), "w")) {
        std::fputs(g_variables["DB.Items.Pic"].c_str(), out);
        std::fclose(out);
    }

    if (how == "exit") {
        ExitFromBelowMain();
    }
    if (how == "gone-dlclose") {
        g_hostGone = true;
    }
    if ((how == "dlclose" || how == "gone-dlclose") && dlclose(handle) != 0) {
        Fail(std::string("dlclose failed: ") + dlerror());
    }
    return 0;
}
