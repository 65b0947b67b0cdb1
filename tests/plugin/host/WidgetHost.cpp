// A host with Qt widgets, as the player is: it loads the plug-in with dlopen,
// opens an embedded database and a table, shows the table's grid in a page
// widget of its own (request 7), and then ends without message 2, the way its
// first argument names:
//   return   destroys its QApplication and returns from main
//   exit     calls exit(0) while its QApplication is still alive
//   leak     returns from main and never destroys its QApplication
// Usage: kx_widget_host <ending> <plug-in> <folder>
// Exit codes: 0 fine, 2 bad usage, 3 the plug-in did not load or an action failed.
#include "platform/host/KxAbi.h"

#include <QApplication>
#include <QWidget>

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
QWidget* g_page = nullptr;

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
    std::string answer;
    if (code == KX_REQUEST_VERSION) {
        answer = "409";
    } else if (code == KX_REQUEST_OBJECT_WINDOW && g_page) {
        answer = std::to_string(g_page->winId());
    }
    std::free(*text);
    *text = answer.empty() ? nullptr : Copy(answer);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "widget host: %s\n", what.c_str());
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

// Loads the plug-in and shows a table of a new database in the page.
void ShowTable(const char* plugin, const std::string& folder) {
    void* handle = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Fail(std::string("dlopen failed: ") + dlerror());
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
    Symbol<KxRegisterInterfaceAccessFn>(handle, "kxRegisterInterfaceAccess")(&InterfaceAccess);
    auto exec = Symbol<KxExecActionFn>(handle, "kxExecAction");
    const std::string file = folder + "/widget.mdb";
    Exec(exec, "vrnCreateAccessDatabase", {file, ""});
    Exec(exec, "vrnOpenAccessDatabase", {"DB", file, ""});
    Exec(exec, "vrnCreateTable", {"DB", "Items", "ID AutoInc PrimaryKey;Name String(20);"});
    Exec(exec, "vrnOpenTable", {"DB", "Items", ""});
    Exec(exec, "vrnShowGrid", {"DB", "Items", "Page"});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string how = argv[1];
    if (how != "return" && how != "exit" && how != "leak") {
        return 2;
    }
    int qtArgc = 1;
    auto app = std::make_unique<QApplication>(qtArgc, argv);
    auto page = std::make_unique<QWidget>();
    page->resize(400, 300);
    page->show();
    g_page = page.get();
    ShowTable(argv[2], argv[3]);
    QApplication::processEvents();
    if (how == "exit") {
        std::exit(0);
    }
    if (how == "leak") {
        page.release(); // a host's windows live as long as its application
        app.release();
    }
    g_page = nullptr;
    return 0;
}
