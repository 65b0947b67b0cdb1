// The cost of vrnNext through the real plug-in beside the cost of the
// SetVariable calls it makes, on one minimal host:
//   kx_plugin_bench [rows] [plugin.kxr]     (default: the plug-in of this build)
// A table like the statement application's transactions table (ID and six
// text columns for each of 20 lines) is moved through record by record. Each
// sample times one vrnNext, then the same SetVariable calls (names and values
// of that move) replayed into the host's variables. Prints
// "move <median us>", "setvariable <median us>" and "calls <set> <get>".
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DatabaseFile.h"
#include "platform/host/KxAbi.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The host: variables in a hash table, as a player keeps them.
std::unordered_map<std::string, std::string> g_variables;
std::map<std::string, int32_t> g_actions;
bool g_recording = false;
std::vector<std::string> g_setNames;
int g_sets = 0, g_gets = 0;

void KX_CALL AddAction(int32_t number, const char* name, const char*, const uint8_t*, int32_t,
                       int32_t) {
    if (number && name)
        g_actions[name] = number;
}

void KX_CALL GetVariable(const char* name, char** result) {
    ++g_gets;
    auto it = g_variables.find(name);
    if (it == g_variables.end()) {
        *result = nullptr;
        return;
    }
    *result = static_cast<char*>(std::malloc(it->second.size() + 1));
    std::memcpy(*result, it->second.c_str(), it->second.size() + 1);
}

void KX_CALL SetVariable(const char* name, const char* value) {
    ++g_sets;
    if (g_recording)
        g_setNames.emplace_back(name);
    g_variables[name] = value;
}

void KX_CALL InterfaceAccess(int32_t code, char** text) {
    if (code == KX_REQUEST_VERSION) {
        std::free(*text);
        *text = strdup("409");
    }
}

void KX_CALL ScriptProcessor(const char*) {}

template <class Fn> Fn Symbol(void* handle, const char* name) {
    void* s = dlsym(handle, name);
    if (!s) {
        std::fprintf(stderr, "export missing: %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<Fn>(s);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The transactions table: ID and 120 text columns, rows of sample-like texts.
void MakeDatabase(const QString& path, int rows) {
    using namespace kx::data;
    const QString cs = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(path);
    createDatabase(cs);
    Connection c;
    c.open(cs);
    QStringList defs{QStringLiteral("[ID] COUNTER")}, names, marks;
    for (int n = 1; n <= 20; ++n)
        for (const char* prefix :
             {"Transdate", "CheckNumber", "Description", "Deposits", "Withdraws", "EndBalnce"}) {
            names << QStringLiteral("[%1%2]").arg(QLatin1String(prefix)).arg(n);
            defs << names.back() + QStringLiteral(" TEXT(255)");
            marks << QStringLiteral("?");
        }
    c.execute(QStringLiteral("CREATE TABLE [StatementTransactions] (%1)").arg(defs.join(u',')));
    c.beginTransaction();
    auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM [StatementTransactions]"));
    for (int r = 0; r < rows; ++r) {
        rs->addNew();
        for (int n = 0; n < 20; ++n) {
            const int col = 1 + n * 6;
            rs->setValue(col, QStringLiteral("06/%1").arg(1 + (r + n) % 28, 2, 10, QChar(u'0')));
            rs->setValue(col + 1, (r + n) % 4 ? QString() : QString::number(1000 + r + n));
            rs->setValue(col + 2, QStringLiteral("Payroll deposit - Harbor Logistics %1").arg(r));
            rs->setValue(col + 3, (r + n) % 3 ? QString() : QStringLiteral("1,842.17"));
            rs->setValue(col + 4, (r + n) % 3 ? QStringLiteral("86.42") : QString());
            rs->setValue(col + 5, QStringLiteral("12,%1.%2").arg(100 + r % 900).arg(r % 90 + 10));
        }
        rs->update();
    }
    c.commit();
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000;
    const char* pluginPath = argc > 2 ? argv[2] : KX_BENCH_PLUGIN_PATH;
    QApplication app(argc, argv); // the host's; the plug-in uses it
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("statement.mdb"));
    try {
        MakeDatabase(db, rows);
    } catch (const kx::data::DataError& e) {
        std::fprintf(stderr, "kx_plugin_bench: %s\n", e.what());
        return 1;
    }

    void* plugin = dlopen(pluginPath, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    char *title = nullptr, *publisher = nullptr, *description = nullptr;
    Symbol<KxInitPlugInFn>(plugin, "kxInitPlugIn")(0, &title, &publisher, &description);
    std::free(title);
    std::free(publisher);
    std::free(description);
    Symbol<KxRegisterPlugInFn>(plugin, "kxRegisterPlugIn")(&AddAction, 0, &GetVariable,
                                                           &SetVariable);
    Symbol<KxRegisterScriptProcessorFn>(plugin, "kxRegisterScriptProcessor")(&ScriptProcessor);
    Symbol<KxRegisterInterfaceAccessFn>(plugin, "kxRegisterInterfaceAccess")(&InterfaceAccess);
    auto exec = Symbol<KxExecActionFn>(plugin, "kxExecAction");
    auto run = [&](const char* action, std::vector<const char*> params) {
        params.push_back(nullptr);
        exec(g_actions.at(action), params.data());
        auto it = g_variables.find("[vrnError]");
        if (it != g_variables.end() && !it->second.empty()) {
            std::fprintf(stderr, "%s: %s\n", action, it->second.c_str());
            std::exit(1);
        }
    };
    const std::string path = db.toStdString();
    run("vrnOpenDatabase", {"PWKDB", path.c_str()});
    run("vrnOpenTable", {"PWKDB", "StatementTransactions", ""});

    // One move to learn the calls a move makes.
    g_sets = g_gets = 0;
    g_recording = true;
    run("vrnNext", {"PWKDB", "StatementTransactions"});
    g_recording = false;
    const int sets = g_sets, gets = g_gets;

    std::vector<double> moves, anchors;
    std::vector<std::string> values(g_setNames.size());
    const int samples = std::max(rows * 3, 3000);
    for (int s = 0; s < samples; ++s) {
        auto a = Clock::now();
        run("vrnNext", {"PWKDB", "StatementTransactions"});
        auto b = Clock::now();
        if (g_variables["PWKDB.StatementTransactions.$RecNum"] == std::to_string(rows)) {
            run("vrnFirst", {"PWKDB", "StatementTransactions"}); // not timed
            continue;
        }
        moves.push_back(Micros(a, b));
        for (std::size_t i = 0; i < g_setNames.size(); ++i)
            values[i] = g_variables[g_setNames[i]];
        a = Clock::now();
        for (std::size_t i = 0; i < g_setNames.size(); ++i)
            SetVariable(g_setNames[i].c_str(), values[i].c_str());
        b = Clock::now();
        anchors.push_back(Micros(a, b));
    }
    Symbol<KxMessageFn>(plugin, "kxMessage")(KX_MESSAGE_CLOSE_ALL);
    std::printf("move %.2f\nsetvariable %.2f\ncalls %d %d\n", Median(moves), Median(anchors), sets,
                gets);
    return 0;
}
