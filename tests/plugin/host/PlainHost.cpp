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
#include "tests/plugin/host/MiniHost.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kx::test::minihost;

namespace {

// Set by an exit handler registered after the plug-in was loaded, so it runs
// before the plug-in's static destructors, as the teardown of a real host would.
bool g_hostGone = false;

void CheckHost() {
    if (g_hostGone) {
        std::fputs("plain host: callback after the host ended\n", stderr);
        std::abort();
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
    g_hostName = "plain host";
    g_beforeCallback = &CheckHost;
    void* handle = Load(argv[2]);
    if (how == "gone") {
        std::atexit([] { g_hostGone = true; });
    }
    Init(handle);
    Register(handle);
    Symbol<KxRegisterScriptProcessorFn>(handle, "kxRegisterScriptProcessor")(&ScriptProcessor);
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
