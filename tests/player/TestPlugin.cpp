// A small plug-in for the player's tests, built against the ABI header only.
// It records what the host does (in the variable tst.calls and, when
// KX_TEST_PLUGIN_LOG names a file, in that file), sets variables, calls
// GoSub back through the script processor and asks the host's services.
#include "platform/host/HostString.h"
#include "platform/host/KxAbi.h"
#include "platform/host/WindowMessage.h"
#include "platform/host/WorkingWindow.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Host callbacks saved at registration. kxRegisterPlugIn must come before any action uses g_get or
// g_set. The script processor and interface access must be registered before the GoSub, Run or
// request actions run.
KxGetVariableFn g_get = nullptr;
KxSetVariableFn g_set = nullptr;
KxScriptProcessorFn g_script = nullptr;
KxInterfaceAccessFn g_access = nullptr;

// Opens, appends one line and closes on every call, so each line is on disk once the call returns.
// If KX_TEST_PLUGIN_LOG is unset or empty, nothing is written.
void log(const std::string& line) {
    const char* path = std::getenv("KX_TEST_PLUGIN_LOG");
    if (!path || !*path) {
        return;
    }
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string get(const char* name) {
    return kx::host::GetHostVariable(g_get, name);
}

// Keeps a ';'-separated history in a host variable: "a,b" followed by "c,d" gives "a,b;c,d".
void append(const char* name, const std::string& text) {
    const std::string old = get(name);
    g_set(name, (old.empty() ? text : old + ";" + text).c_str());
}

// Stands for a table window: records the messages 1274 it receives.
class FakeTableWindow : public QWidget {
public:
    using QWidget::QWidget;
    // Only the table-window message is consumed, and its lParam is recorded in tst.messages. Every
    // other event goes on to QWidget so painting and resizing still work.
    bool event(QEvent* e) override {
        if (e->type() == kx::host::WindowMessageEvent::eventType(kx::host::KX_WM_TABLE_WINDOW)) {
            auto* m = static_cast<kx::host::WindowMessageEvent*>(e);
            append("tst.messages", std::to_string(m->lParam()));
            return true;
        }
        return QWidget::event(e);
    }
};
// Windows made by vrnTestWindow as children of host widgets; they are deleted on
// KX_MESSAGE_CLOSE_ALL.
std::vector<FakeTableWindow*> g_windows;

// The numbers follow declaration order from 900: kSet is 901 and so on up to kWorking at 911.
enum {
    kRecord = 900,
    kSet,
    kGoSub,
    kFail,
    kWindow,
    kVersion,
    kSubs,
    kMessage,
    kFile,
    kRun,
    kModal,
    kWorking
};

struct Entry {
    int32_t number;
    const char* name;
    std::vector<uint8_t> kinds;
};
// Built once on first use, so the kinds buffers stay valid after registration returns.
const std::vector<Entry>& catalogue() {
    static const std::vector<Entry> entries = {
        {kRecord, "vrnTestRecord", {1, 1}}, {kSet, "vrnTestSet", {1, 6}},
        {kGoSub, "vrnTestGoSub", {1}},      {kFail, "vrnTestFail", {1}},
        {kWindow, "vrnTestWindow", {8, 6}}, {kVersion, "vrnTestVersion", {6}},
        {kSubs, "vrnTestSubs", {6}},        {kMessage, "vrnTestMessage", {1}},
        {kFile, "vrnTestFile", {5, 6}},     {kRun, "vrnTestRun", {1}},
        {kModal, "vrnTestModal", {1}},      {kWorking, "vrnTestWorking", {1}}};
    return entries;
}

// Input and answer share one char* slot. The optional input is stored there, the host replaces it
// with its answer, and TakeHostString takes ownership of the result. With in null the slot starts
// as nullptr.
std::string request(int32_t code, const char* in) {
    char* text = nullptr;
    if (in) {
        kx::host::SetHostString(&text, in);
    }
    g_access(code, &text);
    return kx::host::TakeHostString(&text);
}

} // namespace

extern "C" {

KX_EXPORT void KX_CALL kxInitPlugIn(uintptr_t hostWindow, char** title, char** publisher,
                                    char** description) {
    log(hostWindow ? "init window" : "init no-window");
    kx::host::SetHostString(title, "TestPlugin");
    kx::host::SetHostString(publisher, "Tests");
    kx::host::SetHostString(description, "records what the host does");
}

KX_EXPORT void KX_CALL kxRegisterPlugIn(KxAddActionFn addAction, intptr_t, KxGetVariableFn get,
                                        KxSetVariableFn set) {
    log("register");
    g_get = get;
    g_set = set;
    // Action 0, with empty names and one kind byte, is registered before the catalogue.
    const uint8_t marker = 0;
    addAction(0, "", "", &marker, 0, 0);
    for (const Entry& e : catalogue()) {
        // Each entry passes its kind count minus one and its kind count; vrnTestRecord with {1, 1}
        // passes 1 and 2.
        addAction(e.number, e.name, "", e.kinds.data(), static_cast<int32_t>(e.kinds.size()) - 1,
                  static_cast<int32_t>(e.kinds.size()));
    }
}

KX_EXPORT void KX_CALL kxRegisterScriptProcessor(KxScriptProcessorFn fn) {
    log("script processor");
    g_script = fn;
}

KX_EXPORT void KX_CALL kxRegisterInterfaceAccess(KxInterfaceAccessFn fn) {
    log("interface access");
    g_access = fn;
}

KX_EXPORT void KX_CALL kxRegisterStreamAccess(void*) {
    log("stream access");
}

KX_EXPORT bool KX_CALL kxExecAction(int32_t action, const char* const* p) {
    // Cleared on every call so an earlier action's error never shows after this one. Only numbers
    // outside the catalogue return false.
    g_set("[vrnError]", "");
    switch (action) {
    case kRecord:
        append("tst.calls", std::string(p[0]) + "," + p[1]);
        log(std::string("action ") + p[0]);
        return true;
    case kSet:
        // The value comes first and the variable name second.
        g_set(p[1], p[0]);
        return true;
    case kGoSub: {
        const std::string before = get("Counter");
        // The counter read before the call and the one read after it are joined as before->after.
        g_script((std::string("GoSub \"") + p[0] + "\"").c_str());
        // Synchronous: what the subroutine did is visible here already.
        g_set("tst.after", (before + "->" + get("Counter")).c_str());
        return true;
    }
    case kFail:
        g_set("[vrnError]", p[0]);
        return true;
    case kWindow: {
        // The host answers with the object's window id as decimal text. If that id names a live
        // QWidget, a fake table window covering it is added to receive messages.
        const std::string id = request(KX_REQUEST_OBJECT_WINDOW, p[0]);
        g_set(p[1], id.c_str());
        if (QWidget* host =
                QWidget::find(static_cast<WId>(std::strtoull(id.c_str(), nullptr, 10)))) {
            auto* w = new FakeTableWindow(host);
            w->setGeometry(0, 0, host->width(), host->height());
            w->show();
            g_windows.push_back(w);
        }
        return true;
    }
    case kVersion:
        g_set(p[0], request(KX_REQUEST_VERSION, nullptr).c_str());
        return true;
    case kSubs: {
        std::string names = request(KX_REQUEST_SUBROUTINES, nullptr);
        // The host separates subroutine names with CR LF; each pair becomes a comma, so "A\r\nB"
        // gives "A,B".
        for (size_t i; (i = names.find("\r\n")) != std::string::npos;) {
            names.replace(i, 2, ",");
        }
        g_set(p[0], names.c_str());
        return true;
    }
    case kMessage:
        request(KX_REQUEST_SHOW_MESSAGE, p[0]);
        return true;
    case kFile:
        g_set(p[1], p[0]);
        return true;
    case kRun:
        g_script(p[0]);
        return true;
    case kModal: { // a window that waits for the user, like a report preview
        QDialog dialog;
        dialog.setWindowTitle(QString::fromUtf8(p[0]));
        dialog.exec();
        return true;
    }
    case kWorking: { // a modal window of work under way that closes by itself
        QDialog dialog;
        dialog.setWindowTitle(QString::fromUtf8(p[0]));
        kx::host::markWorkingWindow(&dialog);
        // The timer accepts the dialog after one second, which ends the nested exec without any
        // user input.
        QTimer::singleShot(1000, &dialog, &QDialog::accept);
        dialog.exec();
        return true;
    }
    default:
        return false;
    }
}

KX_EXPORT void KX_CALL kxMessage(int32_t code) {
    log("message " + std::to_string(code));
    // Close-all deletes every fake table window, then logs the path of the file this plug-in was
    // loaded from, found via dladdr on its own exported function.
    if (code == KX_MESSAGE_CLOSE_ALL) {
        for (FakeTableWindow* w : g_windows) {
            delete w;
        }
        g_windows.clear();
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(&kxMessage), &info) && info.dli_fname) {
            log(std::string("file ") + info.dli_fname);
        }
    }
}

} // extern "C"
