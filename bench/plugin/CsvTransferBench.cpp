// File exports and the CSV import of a large table through the real plug-in:
//   kx_csv_bench make <rows> <dir>    a database of Source (rows) and an empty Target
//   kx_csv_bench csv <dir>            vrnExportToCSV of Source, then vrnImportFromCSV
//                                     of that file into Target
//   kx_csv_bench html|xml <dir>       vrnExportToHTML or vrnExportToXML of Source
// Both tables have an ID and six mixed columns. The files stay in dir, so a
// script can give the same files to another program. Prints "export|import
// <wall s> <CPU s>", "size <MB>" and "rows <n>" for csv; "html|xml <s> <MB>"
// and "peak <KiB opened> <KiB after>" (the process's peak resident size with
// the table open and after the export) for the others.
#include "bench/plugin/BenchHost.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/KxAbi.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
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

// User and system CPU seconds of this process so far.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double MegaBytes(const std::string& file) {
    return double(QFileInfo(QString::fromStdString(file)).size()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kx_csv_bench make <rows> <dir> | csv|html|xml <dir>\n");
        return 1;
    }
    const std::string mode = argv[1];
    QApplication app(argc, argv);
    if (mode == "make") {
        const int rows = argc > 3 ? std::max(1, std::atoi(argv[2])) : 100000;
        const QDir dir(QString::fromLocal8Bit(argv[argc > 3 ? 3 : 2]));
        try {
            MakeDatabase(dir.filePath(QStringLiteral("bench.mdb")), rows);
        } catch (const kx::data::DataError& e) {
            std::fprintf(stderr, "kx_csv_bench: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    void* plugin = nullptr;
    const KxExecActionFn exec = kx::bench::LoadPlugin(KX_BENCH_PLUGIN_PATH, &plugin);
    auto run = [&](const char* action, std::vector<const char*> params) {
        params.resize(6, "");
        kx::bench::RunAction(exec, action, std::move(params));
    };
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    const std::string dbPath = dir.filePath(QStringLiteral("bench.mdb")).toStdString();
    run("vrnOpenDatabase", {"DB", dbPath.c_str()});
    run("vrnOpenTable", {"DB", "Source", ""});
    int status = 0;
    if (mode == "csv") {
        const std::string csv = dir.filePath(QStringLiteral("rows.csv")).toStdString();
        run("vrnOpenTable", {"DB", "Target", ""});
        const double c0 = CpuSeconds();
        const auto t0 = Clock::now();
        run("vrnExportToCSV", {"DB", "Source", csv.c_str(), "IncludeFieldNames=True"});
        const double c1 = CpuSeconds();
        const auto t1 = Clock::now();
        run("vrnImportFromCSV",
            {"DB", "Target", csv.c_str(), "ContainsFieldNames=True;MatchFieldNames=True"});
        const double c2 = CpuSeconds();
        const auto t2 = Clock::now();
        std::printf("export %.3f %.3f\n", seconds(t0, t1), c1 - c0);
        std::printf("import %.3f %.3f\n", seconds(t1, t2), c2 - c1);
        std::printf("size %.1f\n", MegaBytes(csv));
        std::printf("rows %s\n", g_variables["DB.Target.$RecCount"].c_str());
    } else if (mode == "html" || mode == "xml") {
        const bool html = mode == "html";
        const std::string file =
            dir.filePath(html ? QStringLiteral("rows.html") : QStringLiteral("rows.xml"))
                .toStdString();
        const long opened = PeakKiB();
        const auto t0 = Clock::now();
        run(html ? "vrnExportToHTML" : "vrnExportToXML", {"DB", "Source", file.c_str(), ""});
        const auto t1 = Clock::now();
        std::printf("%s %.3f %.1f\n", mode.c_str(), seconds(t0, t1), MegaBytes(file));
        std::printf("peak %ld %ld\n", opened, PeakKiB());
    } else {
        std::fprintf(stderr, "kx_csv_bench: unknown mode %s\n", mode.c_str());
        status = 1;
    }
    run("vrnCloseDatabase", {"DB"});
    return status;
}
