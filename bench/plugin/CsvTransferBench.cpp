// CSV export and import of a large table through the real plug-in:
//   kx_csv_bench [rows] [plugin.kxr]     (default 100000 rows, this build's plug-in)
// A table of ID and six mixed columns is exported with vrnExportToCSV, then
// imported with vrnImportFromCSV into an empty table of the same layout.
// Prints "export <s> <MB>", "import <s>" and "rows <n>".
#include "bench/plugin/BenchHost.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/KxAbi.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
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

void MakeDatabase(const QString& path, int rows) {
    using namespace kx::data;
    const QString cs = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(path);
    createDatabase(cs);
    Connection c;
    c.open(cs);
    const QString columns = QStringLiteral(
        "(ID COUNTER PRIMARY KEY, Name TEXT(60), Amount CURRENCY, Qty INTEGER, Active BIT, "
        "Notes MEMO, Town TEXT(30))");
    c.execute(QStringLiteral("CREATE TABLE Source ") + columns);
    c.execute(QStringLiteral("CREATE TABLE Target ") + columns);
    c.beginTransaction();
    auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM Source"));
    for (int r = 0; r < rows; ++r) {
        rs->addNew();
        rs->setValue(1, QStringLiteral("Client %1, \"Harbor\" Logistics").arg(r));
        rs->setValue(2, double(r % 100000) / 4);
        rs->setValue(3, r);
        rs->setValue(4, r % 2 == 0);
        rs->setValue(5, r % 5 ? QString() : QStringLiteral("first line\r\nsecond line"));
        rs->setValue(6, QStringLiteral("Town %1").arg(r % 97));
        rs->update();
    }
    c.commit();
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const char* pluginPath = argc > 2 ? argv[2] : KX_BENCH_PLUGIN_PATH;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.mdb"));
    try {
        MakeDatabase(db, rows);
    } catch (const kx::data::DataError& e) {
        std::fprintf(stderr, "kx_csv_bench: %s\n", e.what());
        return 1;
    }
    void* plugin = nullptr;
    const KxExecActionFn exec = kx::bench::LoadPlugin(pluginPath, &plugin);
    auto run = [&](const char* action, std::vector<const char*> params) {
        params.resize(6, "");
        kx::bench::RunAction(exec, action, std::move(params));
    };
    using Clock = std::chrono::steady_clock;
    const std::string dbPath = db.toStdString();
    const std::string csv = dir.filePath(QStringLiteral("rows.csv")).toStdString();
    run("vrnOpenDatabase", {"DB", dbPath.c_str()});
    run("vrnOpenTable", {"DB", "Source", ""});
    run("vrnOpenTable", {"DB", "Target", ""});
    auto t0 = Clock::now();
    run("vrnExportToCSV", {"DB", "Source", csv.c_str(), "IncludeFieldNames=True"});
    auto t1 = Clock::now();
    run("vrnImportFromCSV",
        {"DB", "Target", csv.c_str(), "ContainsFieldNames=True;MatchFieldNames=True"});
    auto t2 = Clock::now();
    const std::string count = g_variables["DB.Target.$RecCount"];
    std::printf("export %.3f %.1f\n", std::chrono::duration<double>(t1 - t0).count(),
                double(QFileInfo(QString::fromStdString(csv)).size()) / 1e6);
    std::printf("import %.3f\n", std::chrono::duration<double>(t2 - t1).count());
    std::printf("rows %s\n", count.c_str());
    run("vrnCloseDatabase", {"DB"});
    return count == std::to_string(rows) ? 0 : 2;
}
