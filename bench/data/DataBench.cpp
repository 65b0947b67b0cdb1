// Times one data access operation and prints "<wall s> <CPU s> <peak KiB>" (CPU
// time is what a busy machine distorts least):
//   kx_data_bench open <db>          all rows of t through a client cursor
//   kx_data_bench server <db>        the first row of t through a server cursor
//   kx_data_bench reopen <db>        the same, the second time in one connection
//   kx_data_bench scan <db>          every field of every row through a server cursor
//   kx_data_bench insert <db> <csv>  the CSV's rows into t through a record set,
//                                    in one transaction
//   kx_data_bench load <odbc> <rows> makes the table with that many rows on an
//                                    ODBC data store (PostgreSQL), server-side
//   kx_data_bench drop <odbc>        drops that table again
// <db> is a database file with table t, or an ODBC connection string (anything
// with "=") where the table is called kx_bench_t.
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace kx::data;

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString connectionString(const char* db) {
    const QString text = QString::fromLocal8Bit(db);
    if (text.contains(u'='))
        return text;
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(text);
}

// The fields of one CSV line of the benchmark's own data (no commas or quotes
// inside fields, texts in double quotes), read in place like a CSV reader
// does, so that the figure is the record set's and not the line splitting's.
int fields(const char* line, qsizetype n, QByteArrayView* out, int max) {
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n && count < max; ++i) {
        if (i < n && line[i] != ',')
            continue;
        QByteArrayView f(line + start, i - start);
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"')
            f = f.sliced(1, f.size() - 2);
        out[count++] = f;
        start = i + 1;
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: kx_data_bench open|server|reopen|scan <db> | insert <db> <csv> | "
                     "load <odbc> <rows>\n");
        return 2;
    }
    QByteArray mode = argv[1];
    const QString table = QString::fromLocal8Bit(argv[2]).contains(u'=')
                              ? QStringLiteral("kx_bench_t")
                              : QStringLiteral("t");
    const QString selectAll = QStringLiteral("SELECT * FROM ") + table;
    try {
        Connection c;
        c.open(connectionString(argv[2]));
        if (mode == "reopen") {
            // What a first open leaves behind for later ones (a connection
            // kept for cursors, say) is not timed.
            c.openRecordSet(selectAll, CursorLocation::Server);
            mode = "server";
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        if (mode == "scan") {
            auto rs = c.openRecordSet(selectAll, CursorLocation::Server);
            qint64 n = 0;
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
                for (int i = 0; i < rs->columnCount(); ++i)
                    n += rs->value(i).isNull() ? 0 : 1;
            }
            std::fprintf(stderr, "values: %lld\n", static_cast<long long>(n));
        } else if (mode == "open" || mode == "server") {
            auto rs = c.openRecordSet(selectAll, mode == "open" ? CursorLocation::Client
                                                                : CursorLocation::Server);
            if (!rs || rs->eof())
                throw DataError(QStringLiteral("no rows"));
            volatile int keep = rs->value(0).toInt();
            (void)keep;
            double seconds = double(timer.nsecsElapsed()) / 1e9;
            double cpu = cpuSeconds() - cpuStart;
            std::fprintf(stderr, "rows: %d\n", rs->recordCount());
            std::printf("%.3f %.3f %ld\n", seconds, cpu, peakKiB());
            return 0;
        } else if (mode == "load" && argc >= 4) {
            // The same columns and values as the embedded engine's file.
            c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
            c.execute(QStringLiteral(
                "CREATE TABLE kx_bench_t (id INTEGER PRIMARY KEY, name VARCHAR(50), city "
                "VARCHAR(30), "
                "amount DOUBLE PRECISION, qty INTEGER, price NUMERIC(19,4), added TIMESTAMP, "
                "note TEXT)"));
            std::int64_t n = c.execute(
                QStringLiteral(
                    "INSERT INTO kx_bench_t SELECT i, 'name ' || i, 'city ' || (i % 1000), i * "
                    "1.25, "
                    "i % 97, (i % 10000) / 100.0, make_timestamp(2024, 1 + i % 12, 1 + i % 28, "
                    "12, i % 60, 0), 'note number ' || i FROM generate_series(1, %1) AS g(i)")
                    .arg(QString::fromLocal8Bit(argv[3]).toLongLong()));
            c.execute(QStringLiteral("VACUUM ANALYZE kx_bench_t"));
            std::fprintf(stderr, "rows: %lld\n", static_cast<long long>(n));
        } else if (mode == "drop") {
            c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        } else if (mode == "insert" && argc >= 4) {
            QFile csv(QString::fromLocal8Bit(argv[3]));
            if (!csv.open(QIODevice::ReadOnly))
                throw DataError(QStringLiteral("cannot read %1").arg(csv.fileName()));
            c.beginTransaction();
            auto rs = c.openRecordSet(QStringLiteral("SELECT * FROM t"));
            int n = 0;
            const int columns = rs->columnCount();
            char line[4096];
            QByteArrayView f[64];
            qint64 got;
            while ((got = csv.readLine(line, sizeof line)) > 0) {
                if (fields(line, got, f, 64) < columns)
                    continue;
                rs->addNew();
                for (int i = 0; i < columns; ++i)
                    rs->setValue(i, f[i].isEmpty() ? Value() : Value(QString::fromUtf8(f[i])));
                rs->update();
                ++n;
            }
            c.commit();
            std::fprintf(stderr, "rows: %d\n", n);
        } else {
            std::fprintf(stderr, "unknown mode %s\n", argv[1]);
            return 2;
        }
        std::printf("%.3f %.3f %ld\n", double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpuStart,
                    peakKiB());
    } catch (const DataError& e) {
        std::fprintf(stderr, "kx_data_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
