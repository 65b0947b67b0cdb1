// Printing through CUPS: a queue of the test service prints to a PDF file,
// which is read back. Skips when the service is not running.
#include "ReportTestSupport.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportMessages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

using namespace kx::report;
using namespace kx::report::test;

namespace {

// Runs a tool for up to 30 seconds and returns its standard output, or an empty string when it
// exits non-zero.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Waits until the queue has written a readable PDF with the expected page count.
int waitForPages(const QString& file, int expected) {
    static const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    // Polls every 250 ms for up to 90 seconds, because the queue writes the PDF some time after
    // print() returns. While the file is incomplete pdfinfo fails, its empty output matches
    // nothing and the count reads 0. The last count seen is returned, so a failed check shows how
    // far the file got.
    while (timer.elapsed() < 90000) {
        if (QFile::exists(file)) {
            pages = pagesRe.match(run(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
            if (pages == expected) {
                break;
            }
        }
        QThread::msleep(250);
    }
    return pages;
}

} // namespace

TEST(PrintPath, PrintsRangeAndCopiesThroughCups) {
    const QString name = qEnvironmentVariable("KX_CUPS_PRINTER");
    const QString output = qEnvironmentVariable("KX_CUPS_OUTPUT");
    // Both variables come from the test service: the queue to print to and the PDF file that queue
    // writes.
    if (name.isEmpty() || output.isEmpty()) {
        FAIL() << "no CUPS test service: run scripts/test.sh, which starts "
                  "scripts/services/cups.sh";
    }
    ensureApp();
    MemoryDataSet trans(QStringLiteral("Trans"), {QStringLiteral("No")});
    for (int i = 1; i <= 40; ++i) {
        trans.addRow({i});
    }
    ReportEngine engine;
    engine.loadFromBytes(writeReportFile(reportFromSource(
        QStringLiteral("kxreport 1\npage paper=1 margins=36,36,36,36\n"
                       "  band MasterData height=60 dataset=Trans\n"
                       "    text x=36 y=0 w=200 h=20 size=12\n      \"Row [Trans.No]\"\n"
                       "  band PageFooter height=20\n"
                       "    text x=36 y=0 w=200 h=20 size=10\n      \"Sheet [Page#]\"\n"))));
    engine.setDataSetLookup(lookupOf({&trans}));
    engine.setShowProgress(false);
    ASSERT_TRUE(engine.prepare());
    // With eleven rows a page, 40 rows give pages of 11, 11, 11 and 7 rows, so page 2 starts at
    // Row 12 and Row 11 stays on page 1.
    ASSERT_EQ(engine.preparedPageCount(), 4); // eleven 60-point rows a page

    // Removing the old output makes waitForPages see only this job's file.
    QFile::remove(output);
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(engine.switchPrinter(printer, name));
    // Native format means the job goes to the CUPS queue and not to Qt's own PDF writer.
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    QString error;
    // Pages 2 to 3 in two copies make four sheets, and footers 2, 3, 2, 3 show the copies are
    // collated.
    ASSERT_TRUE(engine.print(printer, QStringLiteral("2-3"), 2, &error)) << error.toStdString();
    ASSERT_EQ(waitForPages(output, 4), 4);
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), output, QStringLiteral("-")});
    QList<int> sheets;
    static const QRegularExpression sheetRe(QStringLiteral("Sheet (\\d+)"));
    for (auto it = sheetRe.globalMatch(text); it.hasNext();) {
        sheets << it.next().captured(1).toInt();
    }
    EXPECT_EQ(sheets, QList<int>({2, 3, 2, 3}));
    EXPECT_TRUE(text.contains(QStringLiteral("Row 12")));
    EXPECT_FALSE(text.contains(QStringLiteral("Row 11\n")));

    // A report on the printer's paper is prepared again for the queue's A4.
    engine.loadFromBytes(writeReportFile(reportFromSource(
        QStringLiteral("kxreport 1\npage paper=0\n  text x=40 y=40 w=100 h=20\n    \"Any\"\n"))));
    ASSERT_TRUE(engine.prepare());
    // Until the queue is chosen, the page on the printer's paper is 612 by 792 points.
    EXPECT_EQ(engine.prepared().pages[0].paperSize, QSizeF(612, 792));
    ASSERT_TRUE(engine.dependsOnPrinter());
    ASSERT_TRUE(engine.switchPrinter(printer, name));
    ASSERT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_NEAR(engine.prepared().pages[0].paperSize.width(), paperSizeForCode(9).width(), 0.05);
    EXPECT_NEAR(engine.prepared().pages[0].paperSize.height(), paperSizeForCode(9).height(), 0.05);

    QStringList shown;
    // Messages are captured for this one call, and the previous handler is put back afterwards.
    MessageHandler old = setMessageHandler([&](const QString& t) { shown << t; });
    EXPECT_FALSE(engine.switchPrinter(printer, QStringLiteral("NoSuchQueue")));
    // A failed switch leaves the printer on the queue chosen before.
    EXPECT_EQ(printer.printerName(), name);
    setMessageHandler(old);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Selected printer is not valid.")});
}
