// A host with a Qt application of its own that is no QApplication, or with
// none at all: it loads the plug-in with dlopen and runs a fixed list of
// actions, printing for each "<action>: <[vrnError]>" on standard output.
// Usage: kx_foreign_host core|gui|none <plug-in> <folder>
// Exit codes: 0 fine, 2 bad usage, 3 the plug-in did not load.
#include "tests/plugin/host/MiniHost.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace kx::test::minihost;

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string kind = argv[1];
    std::unique_ptr<QCoreApplication> app;
    if (kind == "core") {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else if (kind == "gui") {
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else if (kind != "none") {
        return 2;
    }
    g_hostName = "foreign host";
    void* handle = Load(argv[2]);
    Register(handle);
    auto exec = Symbol<KxExecActionFn>(handle, "kxExecAction");
    const std::string file = std::string(argv[3]) + "/foreign.mdb";
    const std::string report = std::string(argv[3]) + "/none.dbr";
    const std::vector<std::vector<std::string>> actions = {
        {"vrnCreateAccessDatabase", file, ""},
        {"vrnOpenAccessDatabase", "DB", file, ""},
        {"vrnExecSQL", "DB", "CREATE TABLE t (n INTEGER);|INSERT INTO t VALUES (7)", ""},
        {"vrnOpenTable", "DB", "t", ""},
        {"vrnPreviewReport", "DB", report, ""},
        {"vrnGetTableNames", "DB", ",", "Names"},
        {"vrnCloseDatabase", "DB"},
    };
    for (const std::vector<std::string>& a : actions) {
        const std::string error = Run(exec, a[0], {a.begin() + 1, a.end()});
        std::printf("%s: %s\n", a[0].c_str(), error.c_str());
    }
    std::printf("Names: %s\n", g_variables["Names"].c_str());
    std::fflush(stdout);
    Symbol<KxMessageFn>(handle, "kxMessage")(KX_MESSAGE_CLOSE_ALL);
    return 0;
}
