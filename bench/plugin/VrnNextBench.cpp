// The cost of vrnNext through the real plug-in beside the cost of the
// SetVariable calls it makes, on one minimal host:
//   kx_plugin_bench [rows] [plugin.kxr]     (default: the plug-in of this build)
// A table like the statement application's transactions table (ID and six
// text columns for each of 20 lines) is moved through record by record. Each
// sample times one vrnNext, then the same SetVariable calls (names and values
// of that move) replayed into the host's variables. Prints
// "move <median us>", "setvariable <median us>" and "calls <set> <get>".
#include "bench/plugin/BenchHost.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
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

using namespace kx::bench;

namespace {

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

    void* plugin = nullptr;
    const KxExecActionFn exec = kx::bench::LoadPlugin(pluginPath, &plugin);
    auto run = [&](const char* action, std::vector<const char*> params) {
        kx::bench::RunAction(exec, action, std::move(params));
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
    reinterpret_cast<KxMessageFn>(kx::bench::PluginSymbol(plugin, "kxMessage"))(
        KX_MESSAGE_CLOSE_ALL);
    std::printf("move %.2f\nsetvariable %.2f\ncalls %d %d\n", Median(moves), Median(anchors), sets,
                gets);
    return 0;
}
