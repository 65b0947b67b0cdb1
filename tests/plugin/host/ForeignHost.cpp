// A host with a Qt application of its own that is no QApplication, or with
// none at all: it loads the plug-in with dlopen and runs a fixed list of
// actions, printing for each "<action>: <[vrnError]>" on standard output.
// Usage: kx_foreign_host core|gui|none <plug-in> <folder>
// Exit codes: 0 fine, 2 bad usage, 3 the plug-in did not load.
#include "platform/host/KxAbi.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::string> g_variables;
std::map<std::string, int32_t> g_actions;

char* Copy(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

void KX_CALL AddAction(int32_t number, const char* name, const char*, const uint8_t*, int32_t,
                       int32_t) {
    if (number != 0 && name) {
        g_actions[name] = number;
    }
}

void KX_CALL GetVariable(const char* name, char** result) {
    auto it = g_variables.find(name);
    *result = it == g_variables.end() ? nullptr : Copy(it->second);
}

void KX_CALL SetVariable(const char* name, const char* value) {
    g_variables[name] = value;
}

void KX_CALL InterfaceAccess(int32_t code, char** text) {
    if (code == KX_REQUEST_VERSION) {
        std::free(*text);
        *text = Copy("409");
    }
}

template <class Fn> Fn Symbol(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        std::fprintf(stderr, "export missing: %s\n", name);
        std::exit(3);
    }
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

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
    void* handle = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
        return 3;
    }
    Symbol<KxRegisterPlugInFn>(handle, "kxRegisterPlugIn")(&AddAction, 0, &GetVariable,
                                                           &SetVariable);
    Symbol<KxRegisterInterfaceAccessFn>(handle, "kxRegisterInterfaceAccess")(&InterfaceAccess);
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
        std::vector<const char*> params;
        for (std::size_t i = 1; i < a.size(); ++i) {
            params.push_back(a[i].c_str());
        }
        params.push_back(nullptr);
        g_variables["[vrnError]"].clear();
        exec(g_actions[a[0]], params.data());
        std::printf("%s: %s\n", a[0].c_str(), g_variables["[vrnError]"].c_str());
    }
    std::printf("Names: %s\n", g_variables["Names"].c_str());
    std::fflush(stdout);
    Symbol<KxMessageFn>(handle, "kxMessage")(KX_MESSAGE_CLOSE_ALL);
    return 0;
}
