// A host with Qt widgets, as the player is: it loads the plug-in with dlopen,
// opens an embedded database and a table, shows the table's grid in a page
// widget of its own (request 7), and then ends without message 2, the way its
// first argument names:
//   return   destroys its QApplication and returns from main
//   exit     calls exit(0) while its QApplication is still alive
//   leak     returns from main and never destroys its QApplication
// Usage: kx_widget_host <ending> <plug-in> <folder>
// Exit codes: 0 fine, 2 bad usage, 3 the plug-in did not load or an action failed.
#include "tests/plugin/host/MiniHost.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace kx::test::minihost;

namespace {

QWidget* g_page = nullptr;

// The page's window for the grid, and nothing for other requests.
std::optional<std::string> PageAnswer(int32_t code) {
    if (code == KX_REQUEST_OBJECT_WINDOW && g_page) {
        return std::to_string(g_page->winId());
    }
    return std::string();
}

// Loads the plug-in and shows a table of a new database in the page.
void ShowTable(const char* plugin, const std::string& folder) {
    g_hostName = "widget host";
    g_answer = &PageAnswer;
    void* handle = Load(plugin);
    Init(handle);
    Register(handle);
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
