// A banded report written to PDF and read back with the poppler tools.
#include "ReportTestSupport.h"

#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportProgressWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support/FailingStep.h"
#include "tests/support/PdfText.h"

using namespace kx::report;
using namespace kx::report::test;

namespace {

using Word = kx::test::PdfWord;

QString run(const QString& program, const QStringList& args) {
    return kx::test::RunTool(program, args);
}

QList<Word> words(const QString& pdf) {
    return kx::test::PdfWords(pdf);
}

QList<Word> find(const QList<Word>& all, const QString& text) {
    QList<Word> out;
    for (const Word& w : all) {
        if (w.text == text) {
            out.append(w);
        }
    }
    return out;
}

// The count is read from pdfinfo's "Pages:" line. With no match, the empty capture converts to 0.
int pdfPages(const QString& pdf) {
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    return re.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// Footer numbers, page by page: "Page 2 of 7" gives 2.
QList<int> footerPages(const QList<Word>& all) {
    // The loop stops one word short of the end, so all[i + 1], the number after "Page", always
    // exists. Only words with yMin above 700 count, which fall inside the footer band from 736.
    QList<int> out;
    for (qsizetype i = 0; i + 1 < all.size(); ++i) {
        if (all[i].text == u"Page" && all[i].yMin > 700) {
            out.append(all[i + 1].text.toInt());
        }
    }
    return out;
}

class PdfOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApp(); }

    // The C locale makes "#,##0.00" print commas and a dot. The logo is saved into dir_, where the
    // report that names it "logo.png" is saved too.
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        QImage logo(200, 100, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        ASSERT_TRUE(logo.save(dir_.filePath(QStringLiteral("logo.png"))));
        // Amounts are i * 10, so the largest is 3,000.00 and the total is 10 * (1 + ... + 300) =
        // 451,500.00.
        for (int i = 1; i <= 300; ++i) {
            trans_.addRow({i, QStringLiteral("Item%1").arg(i), i * 10.0});
        }
        // Letter, margins 36: the header ends at 76, the footer starts at 736;
        // 14-point rows: 42 on page 1 below the 60-point title, 47 on the next
        // pages, so 300 rows take 7 pages.
        const QString source = QStringLiteral(R"(kxreport 1
page paper=1 orientation=portrait margins=36,36,36,36
  band PageHeader height=40
    text x=36 y=0 w=300 h=20 size=14 bold
      "Statement"
  band ReportTitle height=60
    picture x=36 y=0 w=120 h=60 file="logo.png"
  band MasterData height=14 dataset=Trans
    text x=36 y=0 w=60 h=14 size=9
      "No[Trans.No]"
    text x=100 y=0 w=200 h=14 size=9
      "[Trans.Text]"
    text x=400 y=0 w=176 h=14 size=9 align=right format="#,##0.00"
      "[Trans.Amount]"
  band ReportSummary height=20
    text x=300 y=2 w=276 h=16 size=10 bold align=right format="#,##0.00"
      "Total [SUM(Trans.Amount)]"
  band PageFooter height=20
    text x=36 y=4 w=540 h=14 size=8 align=center
      "Page [Page#] of [TotalPages]"
)");
        // Page 1 puts the title from 76 to 136, and (736 - 136) / 14 leaves room for 42 rows.
        // Later pages fit (736 - 76) / 14, that is 47 rows, and 42 + 5 * 47 = 277 leaves 23 rows
        // for page 7. The PDF title is later expected to be "list", this file's base name.
        const QString path = dir_.filePath(QStringLiteral("list.dbr"));
        Report report = reportFromSource(source);
        QString error;
        ASSERT_TRUE(saveReportFile(path, report, &error));
        ASSERT_TRUE(engine_.loadFromFile(path, &error)) << error.toStdString();
        engine_.setShowProgress(false);
        engine_.setDataSetLookup(lookupOf({&trans_}));
        // The report is prepared here, so every test starts from its 7 prepared pages.
        ASSERT_TRUE(engine_.prepare());
    }

    QString pdf(const QString& range, int copies) {
        // count_ numbers each output, so several exports in one test never write over each other.
        const QString path = dir_.filePath(QStringLiteral("out-%1.pdf").arg(++count_));
        QString error;
        // A failed export only counts as an EXPECT failure, and the path is returned either way.
        EXPECT_TRUE(engine_.exportPdf(path, range, copies, &error)) << error.toStdString();
        return path;
    }

    QTemporaryDir dir_;
    MemoryDataSet trans_{QStringLiteral("Trans"),
                         {QStringLiteral("No"), QStringLiteral("Text"), QStringLiteral("Amount")}};
    ReportEngine engine_;
    int count_ = 0;
};

} // namespace

TEST_F(PdfOutput, WordsLandWhereTheLayoutPutThem) {
    ASSERT_EQ(engine_.preparedPageCount(), 7);
    const QString file = pdf(QString(), 1);
    EXPECT_EQ(pdfPages(file), 7);
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {file})
                    .contains(QRegularExpression(QStringLiteral("Title: +list\n"))));
    const QList<Word> all = words(file);
    EXPECT_EQ(footerPages(all), QList<int>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(find(all, QStringLiteral("Statement")).size(), 7);

    // Row 1 just below the title, row 43 at the top of page 2, row 300 on page 7.
    struct Row {
        const char* text;
        int page;
        double top;
    };
    // Row 1 sits at 136, below the title, and row 42 is 41 rows further down. Rows on later pages
    // start at 76, and row 300 is the 23rd row on page 7.
    for (const Row& r : {Row{"No1", 1, 136}, Row{"No42", 1, 136 + 41 * 14}, Row{"No43", 2, 76},
                         Row{"No300", 7, 76 + 22 * 14}}) {
        const QList<Word> hits = find(all, QString::fromUtf8(r.text));
        ASSERT_EQ(hits.size(), 1) << r.text;
        EXPECT_EQ(hits[0].page, r.page) << r.text;
        // Text starts 2 points inside its box, and the word's top is expected about a point below
        // the row top.
        EXPECT_NEAR(hits[0].xMin, 36 + 2, 1.0) << r.text;
        EXPECT_NEAR(hits[0].yMin, r.top + 1, 2.0) << r.text;
    }
    // Amounts are right-aligned against the box's right padding (576 - 2).
    const QList<Word> amount = find(all, QStringLiteral("3,000.00"));
    ASSERT_EQ(amount.size(), 1);
    EXPECT_NEAR(amount[0].xMax, 574, 1.0);
    // The total, 10 + 20 + ... + 3000, on the last page under the last row.
    const QList<Word> total = find(all, QStringLiteral("451,500.00"));
    ASSERT_EQ(total.size(), 1);
    EXPECT_EQ(total[0].page, 7);
    EXPECT_NEAR(total[0].xMax, 574, 1.0);
    // The summary band follows row 300 at 76 + 23 * 14, and its text box starts 2 points into that
    // band.
    EXPECT_NEAR(total[0].yMin, 76 + 23 * 14 + 2 + 1, 2.5);

    // The logo is drawn once, on the first page.
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    const QStringList lines = images.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << images.toStdString(); // two heading lines and one image
    EXPECT_TRUE(lines[2].trimmed().startsWith(u'1')) << lines[2].toStdString();
}

TEST_F(PdfOutput, RangesAndCopies) {
    struct Case {
        const char* range;
        int copies;
        QList<int> pages;
    };
    // Copies repeat the whole range, so "2-3" twice gives 2, 3, 2, 3. An end past the last page
    // stops at 7. "0-2" with 0 copies still gives pages 1 and 2, once. An empty range takes all 7
    // pages.
    const Case cases[] = {
        {"2-3", 2, {2, 3, 2, 3}},
        {"5", 1, {5}},
        {"6-99", 1, {6, 7}},
        {"0-2", 0, {1, 2}},
        {"", 2, {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        const QString file = pdf(QString::fromUtf8(c.range), c.copies);
        EXPECT_EQ(pdfPages(file), c.pages.size()) << c.range;
        EXPECT_EQ(footerPages(words(file)), c.pages) << c.range;
    }
    QString error;
    // A range wholly past the 7 pages, a reversed range, a word and three numbers are each refused
    // with an error text.
    for (const char* bad : {"9-12", "3-2", "two", "1-2-3"}) {
        EXPECT_FALSE(engine_.exportPdf(dir_.filePath(QStringLiteral("bad.pdf")),
                                       QString::fromUtf8(bad), 1, &error))
            << bad;
        EXPECT_FALSE(error.isEmpty());
    }
    // A folder that does not exist makes the export fail too.
    EXPECT_FALSE(engine_.exportPdf(dir_.filePath(QStringLiteral("no/such/folder.pdf")), QString(),
                                   1, &error));
}

namespace {

using kx::test::FailingStep;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The old PDF holds only page 5. Each refused step must fail the export with the seam's text, keep
// those bytes, and leave no other *.pdf* name beside the file.
TEST_F(PdfOutput, AFailedOutputLeavesTheOldPdfAsItWas) {
    const QString file = pdf(QStringLiteral("5"), 1);
    const QByteArray old = fileBytes(file);
    ASSERT_EQ(pdfPages(file), 1);
    for (const QString& step : {QStringLiteral("syncFile"), QStringLiteral("rename")}) {
        FailingStep seam(step);
        kx::io::FileSeam::set(&seam);
        QString error;
        const bool written = engine_.exportPdf(file, QString(), 1, &error);
        // The seam is cleared before the checks, and before it is destroyed at the end of this
        // iteration.
        kx::io::FileSeam::set(nullptr);
        EXPECT_FALSE(written) << step.toStdString();
        EXPECT_EQ(error, step + QStringLiteral(" refused"));
        EXPECT_EQ(fileBytes(file), old) << step.toStdString();
        EXPECT_EQ(
            QDir(dir_.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(file).fileName()})
            << "nothing staged is left beside it";
    }
    // Once the steps succeed the new PDF replaces the old one whole.
    QString error;
    ASSERT_TRUE(engine_.exportPdf(file, QString(), 1, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(file), 7);
}

// Paper 9 in landscape is expected as 842 x 595 and paper 1 as 612 x 792. Corner's box at x = 700
// puts its word 2 points further in.
TEST_F(PdfOutput, PaperSizeAndOrientationReachThePdf) {
    // loadFromBytes replaces the report from SetUp, so the new report must be prepared again.
    engine_.loadFromBytes(writeReportFile(reportFromSource(
        QStringLiteral("kxreport 1\npage paper=9 orientation=landscape margins=20,20,20,20\n"
                       "  text x=700 y=500 w=100 h=20\n    \"Corner\"\n"
                       "page paper=1\n  text x=40 y=40 w=100 h=20\n    \"Letter\"\n"))));
    ASSERT_TRUE(engine_.prepare());
    const QString file = pdf(QString(), 1);
    const QString info =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("2"), file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +842 x 595 pts"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +612 x 792 pts"))))
        << info.toStdString();
    const QList<Word> corner = find(words(file), QStringLiteral("Corner"));
    ASSERT_EQ(corner.size(), 1);
    EXPECT_NEAR(corner[0].xMin, 702, 1.0);
}

TEST_F(PdfOutput, PrintingShowsProgressAndCanBeCancelled) {
    // The progress window lets events run while it counts pages, so a timer
    // sees it and can press Cancel.
    engine_.setShowProgress(true);
    QStringList seen;
    QString caption;
    int cancelAt = 0;
    QTimer watcher;
    watcher.setInterval(0);
    // On each tick, a visible progress window showing a new text is recorded, and back-to-back
    // repeats of the same text are skipped. When cancelAt is set, Cancel is clicked as soon as
    // that many texts have been seen.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<ReportProgressWindow*>(w);
            if (window && window->isVisible() && !window->text().isEmpty() &&
                (seen.isEmpty() || seen.last() != window->text())) {
                caption = window->windowTitle();
                seen << window->text();
                if (cancelAt > 0 && seen.size() == cancelAt) {
                    window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
                }
            }
        }
    });
    watcher.start();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir_.filePath(QStringLiteral("printed.pdf")));
    QString error;
    // Range 2-4 counts as 3 pages, so the window shows "Page 1 of 3" to "Page 3 of 3" while the
    // footers print 2, 3 and 4.
    ASSERT_TRUE(engine_.print(printer, QStringLiteral("2-4"), 1, &error)) << error.toStdString();
    EXPECT_EQ(caption, QStringLiteral("Printing Report"));
    EXPECT_EQ(seen, QStringList({"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    EXPECT_EQ(footerPages(words(printer.outputFileName())), QList<int>({2, 3, 4}));

    seen.clear();
    cancelAt = 1;
    printer.setOutputFileName(dir_.filePath(QStringLiteral("cancelled.pdf")));
    // Cancelling on the first page makes print return false with an empty error text.
    EXPECT_FALSE(engine_.print(printer, QString(), 1, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(seen.size(), 1);
}
