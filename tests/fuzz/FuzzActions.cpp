// libFuzzer target: sequences of actions run through the real plug-in's
// exports, as a publication and its user would, never crash the host.
//
// An input is cut at 0xFF bytes into the main sequence and the bodies of the
// subroutines S0, S1, S2 and Varnel_OnError, which the host runs when the
// plug-in sends GoSub, so that change, click and error events run further
// actions re-entrantly (close, requery, delete, report, schema changes). Each
// step is an action with its parameters picked from small per-action lists
// (ActionVocabulary) or a host step: a click or key on a visible widget of the
// plug-in, a message, a subroutine to run inside the next modal loop. Every
// input starts from a fresh copy of a small database and ends with message 2.
// When the first byte is 0xEE the input is replayed in a child process that
// exits without message 2; that process must end with exit code 0
// (KX_FUZZ_SKIP_EXIT=1 runs such inputs with message 2 instead, while a known
// fault of that ending is open).
#include "platform/host/KxAbi.h"
#include "tests/fuzz/ActionVocabulary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// Qt keeps caches for the life of the process; leaks are left to the
// sanitizer suite, where suppressions can be kept narrow.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using kx::fuzz::Actions;
using kx::fuzz::Subroutines;

constexpr uint8_t kSegmentEnd = 0xFF;
constexpr uint8_t kExitWithoutClose = 0xEE;
constexpr int kMaxDepth = 4;        // nested subroutine runs
constexpr int kMaxSubroutines = 64; // subroutine runs per input
constexpr int kMaxSteps = 200;      // steps per input, all levels

struct Host {
    void* handle = nullptr;
    KxExecActionFn exec = nullptr;
    KxMessageFn message = nullptr;
    std::map<std::string, int32_t> numbers;
    std::unordered_map<std::string, std::string> variables;
    std::vector<std::vector<uint8_t>> bodies; // S0, S1, S2, Varnel_OnError
    int depth = 0, subroutineRuns = 0, steps = 0;
    int modalBody = -1; // the body to run inside the next modal loop
    QString runDir, templateDb;
    QWidget* pages[2] = {nullptr, nullptr};
};

Host g_host;

char* Copy(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

void AddAction(int32_t number, const char* name, const char*, const uint8_t*, int32_t, int32_t) {
    if (number && name)
        g_host.numbers[name] = number;
}

void GetVariable(const char* name, char** result) {
    auto it = g_host.variables.find(name);
    *result = it == g_host.variables.end() ? nullptr : Copy(it->second);
}

void SetVariable(const char* name, const char* value) {
    g_host.variables[name] = value ? value : "";
}

void RunSequence(const std::vector<uint8_t>& body);

void ScriptProcessor(const char* command) {
    // "GoSub \"Name\"": run that subroutine's body.
    const std::string text = command ? command : "";
    const auto& names = Subroutines();
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == "GoSub \"" + names[i] + "\"" && i < g_host.bodies.size() &&
            g_host.depth < kMaxDepth && g_host.subroutineRuns < kMaxSubroutines) {
            ++g_host.depth;
            ++g_host.subroutineRuns;
            RunSequence(g_host.bodies[i]);
            --g_host.depth;
            return;
        }
    }
}

void InterfaceAccess(int32_t code, char** text) {
    std::string answer;
    bool has = true;
    if (code == KX_REQUEST_SUBROUTINES) {
        for (const std::string& name : Subroutines())
            answer += name + "\r\n";
    } else if (code == KX_REQUEST_VERSION) {
        answer = "409";
    } else if (code == KX_REQUEST_OBJECT_WINDOW) {
        const std::string name = *text ? *text : "";
        has = name == "Page1" || name == "Page2";
        if (has)
            answer = std::to_string(g_host.pages[name == "Page2"]->winId());
    } else {
        has = false; // request 9: the message is only read
    }
    std::free(*text);
    *text = has ? Copy(answer) : nullptr;
}

void* Symbol(const char* name) {
    void* s = dlsym(g_host.handle, name);
    if (!s) {
        std::fprintf(stderr, "fuzz host: export missing: %s\n", name);
        std::abort();
    }
    return s;
}

void LoadPlugin() {
    g_host.handle = dlopen(KX_FUZZ_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!g_host.handle) {
        std::fprintf(stderr, "fuzz host: %s\n", dlerror());
        std::abort();
    }
    char *title = nullptr, *publisher = nullptr, *description = nullptr;
    reinterpret_cast<KxInitPlugInFn>(Symbol("kxInitPlugIn"))(0, &title, &publisher, &description);
    std::free(title);
    std::free(publisher);
    std::free(description);
    reinterpret_cast<KxRegisterPlugInFn>(Symbol("kxRegisterPlugIn"))(&AddAction, 0, &GetVariable,
                                                                     &SetVariable);
    reinterpret_cast<KxRegisterScriptProcessorFn>(Symbol("kxRegisterScriptProcessor"))(
        &ScriptProcessor);
    reinterpret_cast<KxRegisterInterfaceAccessFn>(Symbol("kxRegisterInterfaceAccess"))(
        &InterfaceAccess);
    g_host.exec = reinterpret_cast<KxExecActionFn>(Symbol("kxExecAction"));
    g_host.message = reinterpret_cast<KxMessageFn>(Symbol("kxMessage"));
    for (const auto& action : Actions()) {
        if (!g_host.numbers.count(action.name)) {
            std::fprintf(stderr, "fuzz host: the plug-in has no %s\n", action.name);
            std::abort();
        }
    }
}

bool Exec(const std::string& name, std::vector<std::string> params) {
    std::vector<const char*> raw;
    for (const std::string& p : params)
        raw.push_back(p.c_str());
    raw.push_back(nullptr);
    return g_host.exec(g_host.numbers.at(name), raw.data());
}

// A parameter value with '@' turned into the run folder.
std::string Value(const char* v) {
    if (v[0] != '@')
        return v;
    return (g_host.runDir + QLatin1Char('/') + QString::fromUtf8(v + 1)).toStdString();
}

// The visible widgets of the plug-in inside the host's pages, in a stable order.
std::vector<QWidget*> VisibleWidgets() {
    std::vector<QWidget*> out;
    std::vector<QWidget*> stack;
    for (QWidget* page : g_host.pages)
        stack.push_back(page);
    if (QWidget* modal = QApplication::activeModalWidget())
        stack.push_back(modal);
    while (!stack.empty()) {
        QWidget* w = stack.back();
        stack.pop_back();
        if (!w->isVisible())
            continue;
        out.push_back(w);
        const QObjectList& children = w->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto* child = qobject_cast<QWidget*>(*it))
                stack.push_back(child);
        }
    }
    return out;
}

// Sends a mouse, key or wheel event as a user would give it.
void UserInput(uint8_t which, uint8_t kind, uint8_t where) {
    std::vector<QWidget*> widgets = VisibleWidgets();
    if (widgets.empty())
        return;
    QPointer<QWidget> w = widgets[which % widgets.size()];
    static const QPoint kPoints[] = {{2, 2},    {15, 8},   {40, 25}, {70, 40},
                                     {120, 60}, {200, 30}, {5, 100}, {300, 200}};
    const QPoint at = kPoints[where % 8];
    const QPointF local(at), global(w->mapToGlobal(at));
    auto mouse = [&](QEvent::Type type, Qt::MouseButton button) {
        if (!w)
            return;
        QMouseEvent e(type, local, global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto key = [&](int code, const QString& text) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (!w)
                return;
            QKeyEvent e(type, code, Qt::NoModifier, text);
            QApplication::sendEvent(w, &e);
        }
    };
    static const std::pair<int, const char*> kKeys[] = {
        {Qt::Key_A, "a"},       {Qt::Key_1, "1"},    {Qt::Key_Return, "\r"},  {Qt::Key_Escape, ""},
        {Qt::Key_Delete, ""},   {Qt::Key_Tab, "\t"}, {Qt::Key_Down, ""},      {Qt::Key_Up, ""},
        {Qt::Key_PageDown, ""}, {Qt::Key_F2, ""},    {Qt::Key_Insert, ""},    {Qt::Key_Space, " "},
        {Qt::Key_Right, ""},    {Qt::Key_Home, ""},  {Qt::Key_Backspace, ""}, {Qt::Key_End, ""}};
    switch (kind % 6) {
    case 0:
        mouse(QEvent::MouseButtonPress, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
        break;
    case 1:
        mouse(QEvent::MouseButtonPress, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
        mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
        break;
    case 2:
        mouse(QEvent::MouseButtonPress, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, Qt::RightButton);
        break;
    case 3:
    case 4: {
        const auto& k = kKeys[(kind / 6) % 16];
        QWidget* target =
            QApplication::focusWidget() && (kind & 0x80) ? QApplication::focusWidget() : w.data();
        w = target;
        key(k.first, QString::fromLatin1(k.second));
        break;
    }
    case 5: {
        if (!w)
            return;
        QWheelEvent e(local, global, QPoint(), QPoint(0, (kind & 0x40) ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        break;
    }
    }
}

// Runs posted events (the plug-in posts itself messages) and deferred deletes.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Runs one step read at pos; returns false at the end of the body.
bool Step(const std::vector<uint8_t>& body, size_t& pos) {
    if (pos >= body.size() || ++g_host.steps > kMaxSteps)
        return false;
    auto next = [&]() -> uint8_t { return pos < body.size() ? body[pos++] : 0; };
    const auto& actions = Actions();
    const size_t op = next() % (actions.size() + 4);
    if (op < actions.size()) {
        const auto& action = actions[op];
        std::vector<std::string> params;
        for (const auto& values : action.params)
            params.push_back(Value(values[next() % values.size()]));
        Exec(action.name, params);
        return true;
    }
    switch (op - actions.size()) {
    case 0: {
        const uint8_t which = next(), kind = next(), where = next();
        UserInput(which, kind, where);
        break;
    }
    case 1:
        g_host.message(next() & 1 ? KX_MESSAGE_CLOSE_ALL : KX_MESSAGE_RESET_ERROR_DISPLAY);
        break;
    case 2:
        g_host.modalBody = next() % Subroutines().size();
        break;
    case 3:
        Settle();
        break;
    }
    return true;
}

void RunSequence(const std::vector<uint8_t>& body) {
    size_t pos = 0;
    while (Step(body, pos)) {
    }
}

// Inside a modal loop (a report preview, a print dialog, a value list): run
// the pending subroutine as a click would, then close the window as a user would.
void AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        modal = QApplication::activePopupWidget();
    // A window with its own message loop (the value list) is any other visible
    // top-level window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!modal && w->isVisible() && w != g_host.pages[0] && w != g_host.pages[1])
            modal = w;
    }
    if (!modal)
        return;
    if (g_host.modalBody >= 0 && g_host.modalBody < int(g_host.bodies.size()) &&
        g_host.depth < kMaxDepth) {
        const int body = g_host.modalBody;
        g_host.modalBody = -1;
        ++g_host.depth;
        RunSequence(g_host.bodies[size_t(body)]);
        --g_host.depth;
        return;
    }
    QPointer<QWidget> guard(modal);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(modal, &escape);
    if (guard && guard->isVisible())
        guard->close();
}

// The seed database, the files the vocabulary names, and the host's pages.
void PrepareFolder(const QString& dir) {
    QDir().mkpath(dir);
    QFile csv(dir + "/in.csv");
    csv.open(QIODevice::WriteOnly);
    csv.write("ID,Name,Price\r\n10,\"Smith, J\",2.5\r\n11,\"multi\nline\",x\r\n,,\r\n12,b\r\n");
    csv.close();
    QImage(8, 8, QImage::Format_RGB32).save(dir + "/pic.png");
    QFile::remove(dir + "/report.vrn");
    QFile::copy(QStringLiteral(KX_FUZZ_REPORT_FILE), dir + "/report.vrn");
}

void CreateTemplate(const QString& dir) {
    PrepareFolder(dir);
    g_host.templateDb = dir + "/template.mdb";
    Exec("vrnShowErrors", {"False"});
    Exec("vrnCreateAccessDatabase", {g_host.templateDb.toStdString(), ""});
    Exec("vrnOpenAccessDatabase", {"T", g_host.templateDb.toStdString(), ""});
    for (const char* sql :
         {"CREATE TABLE Items (ID COUNTER PRIMARY KEY, Name TEXT(40), Price DOUBLE, "
          "Born DATETIME, Pic LONGBINARY, Flag BIT)",
          "CREATE TABLE Detail (ID COUNTER PRIMARY KEY, ItemID INTEGER, Note TEXT(40))",
          "INSERT INTO Items (Name, Price, Born, Flag) VALUES ('apple', 1.5, #2024-01-31#, True)",
          "INSERT INTO Items (Name, Price, Flag) VALUES ('banana', 2, False)",
          "INSERT INTO Items (Name, Price) VALUES ('cherry', 3.25)",
          "INSERT INTO Items (Name) VALUES (NULL)",
          "INSERT INTO Detail (ItemID, Note) VALUES (1, 'one')",
          "INSERT INTO Detail (ItemID, Note) VALUES (1, 'two')",
          "INSERT INTO Detail (ItemID, Note) VALUES (2, 'three')"}) {
        Exec("vrnExecSQL", {"T", sql, ""});
        if (!g_host.variables["[vrnError]"].empty()) {
            std::fprintf(stderr, "fuzz host: seed database: %s: %s\n", sql,
                         g_host.variables["[vrnError]"].c_str());
            std::abort();
        }
    }
    Exec("vrnCloseDatabase", {"T"});
}

// Splits the input into the main sequence and the subroutine bodies.
std::vector<uint8_t> Decode(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> segments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == kSegmentEnd) {
            segments.emplace_back();
        } else {
            segments.back().push_back(data[i]);
        }
    }
    g_host.bodies.assign(segments.begin() + 1, segments.end());
    g_host.bodies.resize(Subroutines().size());
    return segments[0];
}

// One run: a fresh database, the steps, and (unless the host exits) message 2.
void Run(const uint8_t* data, size_t size, bool close) {
    const std::vector<uint8_t> main = Decode(data, size);
    g_host.variables.clear();
    g_host.depth = g_host.subroutineRuns = g_host.steps = 0;
    g_host.modalBody = -1;
    const QString db = g_host.runDir + "/db.mdb";
    QFile::remove(db);
    QFile::remove(g_host.runDir + "/copy.mdb");
    QFile::copy(g_host.templateDb, db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    Exec("vrnOpenAccessDatabase", {"DB", db.toStdString(), ""});
    Exec("vrnOpenTable", {"DB", "Items", "S0"});
    Exec("vrnShowGrid", {"DB", "Items", "Page1"});
    RunSequence(main);
    Settle();
    if (close) {
        g_host.message(KX_MESSAGE_CLOSE_ALL);
        Settle();
    }
}

QTemporaryDir* g_dir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: Qt cannot be torn down from exit handlers.
    auto* app = new QApplication(*argc, *argv);
    g_dir = new QTemporaryDir();
    for (int i = 0; i < 2; ++i) {
        g_host.pages[i] = new QWidget();
        g_host.pages[i]->resize(640, 400);
        g_host.pages[i]->show();
    }
    auto* modalAnswer = new QTimer(app);
    QObject::connect(modalAnswer, &QTimer::timeout, &AnswerModal);
    modalAnswer->start(20);
    LoadPlugin();
    CreateTemplate(g_dir->path() + "/template");
    g_host.runDir = g_dir->path() + "/run";
    PrepareFolder(g_host.runDir);

    // The child of an input that ends with the host's exit: replay it, leave
    // without message 2 and let the process end as a host's does.
    const QByteArray replay = qgetenv("KX_FUZZ_EXIT_REPLAY");
    if (!replay.isEmpty()) {
        QFile f(QString::fromLocal8Bit(replay));
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray input = f.readAll();
        Run(reinterpret_cast<const uint8_t*>(input.constData()) + 1, size_t(input.size()) - 1,
            false);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool skipExit = qEnvironmentVariableIntValue("KX_FUZZ_SKIP_EXIT") != 0;
    if (size > 0 && data[0] == kExitWithoutClose && !skipExit) {
        const QString file = g_dir->path() + "/exit-input";
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(data), qsizetype(size));
        f.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KX_FUZZ_EXIT_REPLAY", file);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        child.waitForFinished(60000);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr,
                         "fuzz host: a host that exits without message 2 ended with %s %d\n",
                         child.exitStatus() == QProcess::NormalExit ? "exit code" : "signal",
                         child.exitCode());
            std::abort();
        }
        return 0;
    }
    Run(data, size, true);
    return 0;
}
