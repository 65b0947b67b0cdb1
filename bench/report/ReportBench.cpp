// Prepares a banded report over N rows and writes it to PDF, for two row
// counts, and prints pages per second and how the cost grows.
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportSource.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace kx::report;

namespace {

// Serves N synthetic rows to the report engine, which walks them with first/next/eof; every field
// value is computed from the current position, so no data is stored. At pos_ 13, Date gives
// "2/14/2024" (13 % 12 + 1 = 2, 13 % 28 + 1 = 14), Text gives "Payment 14 to account 100091"
// (100000 + 13 * 7) and Amount gives 16.25 (13 * 1.25).
class Rows : public ReportDataSet {
public:
    explicit Rows(int count) : count_(count) {}
    QString name() const override { return QStringLiteral("Trans"); }
    void first() override { pos_ = 0; }
    void next() override { ++pos_; }
    bool eof() const override { return pos_ >= count_; }
    bool hasField(const QString& f) const override {
        return f == u"No" || f == u"Date" || f == u"Text" || f == u"Amount";
    }
    // Any name other than No, Date or Text falls through to the Amount value.
    QVariant value(const QString& f) const override {
        if (f == u"No") {
            return pos_ + 1;
        }
        if (f == u"Date") {
            return QStringLiteral("%1/%2/2024").arg(pos_ % 12 + 1).arg(pos_ % 28 + 1);
        }
        if (f == u"Text") {
            return QStringLiteral("Payment %1 to account %2").arg(pos_ + 1).arg(100000 + pos_ * 7);
        }
        return (pos_ % 1000) * 1.25;
    }
    // There is a single saved slot, so a second savePosition overwrites the first instead of
    // nesting.
    void savePosition() override { saved_ = pos_; }
    void restorePosition() override { pos_ = saved_; }

private:
    int count_;
    int pos_ = 0, saved_ = 0;
};

// The bracketed names in the bands are the four fields Rows::hasField accepts on the dataset named
// Trans, so the master band repeats once per row and the summary adds up every Amount.
const char* kSource = R"(kxreport 1
page paper=1 orientation=portrait margins=36,36,36,36
  band PageHeader height=30
    text x=36 y=0 w=300 h=20 size=14 bold
      "Transactions"
    line x=36 y=24 w=540 h=0 width=1
  band MasterData height=14 dataset=Trans
    text x=36 y=0 w=40 h=14 size=9
      "[Trans.No]"
    text x=80 y=0 w=70 h=14 size=9
      "[Trans.Date]"
    text x=150 y=0 w=300 h=14 size=9 sizing=grow
      "[Trans.Text]"
    text x=460 y=0 w=116 h=14 size=9 align=right format="#,##0.00"
      "[Trans.Amount]"
  band ReportSummary height=20
    text x=300 y=2 w=276 h=16 size=10 bold align=right format="#,##0.00"
      "Total [SUM(Trans.Amount)]"
  band PageFooter height=20
    text x=36 y=4 w=540 h=14 size=8 align=center
      "Page [Page#] of [TotalPages]"
)";

// pages comes from the engine; seconds is wall time for prepare plus export, prepareSeconds is
// wall time up to the end of prepare, and cpuSeconds is process CPU time over the same span as
// seconds.
struct Result {
    int pages = 0;
    double seconds = 0;
    double prepareSeconds = 0;
    double cpuSeconds = 0;
};

// The source is parsed into a Report, serialized by writeReportFile and loaded back from those
// bytes, all before the timers start, so only prepare and PDF export are measured.
Result run(int rows, const QString& pdf) {
    Rows data(rows);
    ReportEngine engine;
    engine.loadFromBytes(writeReportFile([] {
        Report r;
        parseReportSource(QString::fromUtf8(kSource), &r, nullptr);
        return r;
    }()));
    engine.setShowProgress(false);
    // Every dataset name resolves to the one Rows on this stack frame; engine is declared after
    // data and is destroyed first, so the pointer never outlives the rows.
    engine.setDataSetLookup([&](const QString&) { return &data; });
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    QString error;
    // A failed prepare ends the process with exit code 1 and prints nothing.
    if (!engine.prepare()) {
        std::exit(1);
    }
    const double prepared = timer.nsecsElapsed() / 1e9;
    if (!engine.exportPdf(pdf, QString(), 1, &error)) {
        std::fprintf(stderr, "report_bench: %s\n", qPrintable(error));
        std::exit(1);
    }
    return {engine.preparedPageCount(), timer.nsecsElapsed() / 1e9, prepared,
            static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
}

} // namespace

// Exit codes: 0 when the CPU cost ratio is at most 2.2, 3 when it is higher; the row counts come
// from the first two arguments, and atoi turns a non-numeric argument into 0.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const int small = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 40000;
    // The result of this 500-row run is thrown away and never printed.
    run(500, dir.filePath(QStringLiteral("warm.pdf"))); // fonts and caches
    const Result a = run(small, dir.filePath(QStringLiteral("a.pdf")));
    const Result b = run(large, dir.filePath(QStringLiteral("b.pdf")));
    // One line per run; pages/s divides by wall time and pages/CPU-s by CPU time.
    for (const auto& [rows, r] : {std::pair{small, a}, std::pair{large, b}}) {
        std::printf("rows %6d: %5d pages, %7.3f s wall (preparing %.3f s), %7.3f s CPU, "
                    "%7.1f pages/s wall, %7.1f pages/CPU-s\n",
                    rows, r.pages, r.seconds, r.prepareSeconds, r.cpuSeconds, r.pages / r.seconds,
                    r.pages / r.cpuSeconds);
    }
    // CPU time: the wall clock also counts other processes on a busy machine.
    const double ratio = b.cpuSeconds / a.cpuSeconds;
    // With large twice small and cost growing in proportion, the ratio is about 2.00; the 2.20
    // limit leaves 10% above linear growth before the check fails.
    std::printf("cost ratio %d/%d rows (CPU): %.2f, wall: %.2f (at most 2.20)\n", large, small,
                ratio, b.seconds / a.seconds);
    return ratio <= 2.2 ? 0 : 3;
}
