// The report actions as a publication sees them: through the test host, with
// reports written to PDF and read back with pdftotext, and the preview found
// and driven while it is open.
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportSource.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using kx::test::FakeHost;

// Like OutputTestApp, this builds one QApplication that is never deleted; argc and argv are static
// because QApplication keeps referring to them.
QApplication& App() {
    static int argc = 1;
    static char name[] = "output_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The words of each page of a PDF, in reading order.
QList<QStringList> PdfPages(const QString& pdf) {
    QProcess p;
    // With -bbox, pdftotext writes XHTML to standard output, with one page element per page and
    // one word element per word.
    p.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QStringList> pages;
    // A single alternation matches page starts and words in document order. Word text is taken
    // raw, so entities such as &amp; stay undecoded.
    static const QRegularExpression token("<page |<word[^>]*>([^<]*)</word>");
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            pages.append(QStringList());
        } else if (!pages.isEmpty()) {
            pages.last().append(m.captured(1));
        }
    }
    return pages;
}

// Three one-page pages, each printing its number as "P<n>".
const char* kThreePages = R"(kxreport 1
fileversion 2
page paper=1 orientation=portrait margins=36,36,36,36
  text x=40 y=40 w=200 h=20 size=12
    "P1"
page paper=1 orientation=portrait margins=36,36,36,36
  text x=40 y=40 w=200 h=20 size=12
    "P2"
page paper=1 orientation=portrait margins=36,36,36,36
  text x=40 y=40 w=200 h=20 size=12
    "P3"
)";

class ReportActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir_.isValid());
        FakeHost::Options o;
        o.unloadAtEnd = false; // the plug-in's widgets live in this process's Qt
        host_ = std::make_unique<FakeHost>(o);
    }
    void TearDown() override { host_.reset(); }

    std::string Path(const QString& name) const { return dir_.filePath(name).toStdString(); }
    // A failure to parse or save is reported through EXPECT, and the path is returned anyway, so
    // the test goes on and fails on its own checks.
    std::string WriteReport(const QString& name, const char* source) {
        kx::report::Report r;
        kx::report::SourceError err;
        EXPECT_TRUE(kx::report::parseReportSource(QString::fromUtf8(source), &r, &err))
            << err.toString().toStdString();
        QString error;
        EXPECT_TRUE(kx::report::saveReportFile(dir_.filePath(name), r, &error))
            << error.toStdString();
        return Path(name);
    }
    // The bytes are written exactly as given, for files that must not pass through the report
    // saver.
    std::string WriteBytes(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return Path(name);
    }
    std::string Error() const { return host_->variable("[vrnError]"); }

    // Runs the preview and calls `inspect` with the window once it is open;
    // the window is closed afterwards.
    void WithPreview(const std::vector<std::string>& params,
                     const std::function<void(QDialog*)>& inspect) {
        // vrnPreviewReport returns only once the preview is closed, so the window is reached from
        // timer ticks run by that call's own event loop.
        bool seen = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // After 500 ticks of 20 ms (about 10 s), any visible dialog is rejected so the test
            // cannot hang waiting for input.
            const bool giveUp = ++ticks > 500; // some other window waits: close it
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (giveUp && d && d->isVisible()) {
                    d->reject();
                    continue;
                }
                // The preview is recognised by its object name; rejecting it after inspect lets
                // exec return.
                if (d && d->isVisible() && d->objectName() == "reportPreview") {
                    timer.stop();
                    seen = true;
                    inspect(d);
                    d->reject();
                    return;
                }
            }
        });
        timer.start();
        EXPECT_TRUE(host_->exec("vrnPreviewReport", params));
        // seen stays false if the preview never showed, which fails the test here.
        EXPECT_TRUE(seen) << "the preview did not open";
    }

    QTemporaryDir dir_;
    std::unique_ptr<FakeHost> host_;
};

TEST_F(ReportActionsTest, DatabaseLessReportPrintsHostVariablesAndSpecialNames) {
    // A database ID of blanks runs the report without a database. [Greeting] comes from the host
    // variables, [year], [MonthNum] and [DayNum] from today's date, and an unknown name prints
    // nothing, leaving "end".
    host_->variables["Greeting"] = "Hello";
    const std::string report = WriteReport("names.dbr", R"(kxreport 1
fileversion 2
page paper=1 orientation=portrait margins=36,36,36,36
  text x=40 y=40 w=400 h=20 size=12
    "[Greeting] [year] [MonthNum] [DayNum] [Unknown]end"
)");
    const QDate today = QDate::currentDate();
    const std::string pdf = Path("names.pdf");
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"  ", report, "PdfFile=" + pdf}));
    EXPECT_EQ(Error(), "");
    const QList<QStringList> pages = PdfPages(QString::fromStdString(pdf));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0],
              (QStringList{"Hello", QString::number(today.year()), QString::number(today.month()),
                           QString::number(today.day()), "end"}));
}

TEST_F(ReportActionsTest, PdfFileTakesPageRangeAndCopiesAsForAPrinter) {
    const std::string report = WriteReport("three.dbr", kThreePages);
    const struct {
        const char* options;
        QStringList pages;
    } cases[] = {
        {"", {"P1", "P2", "P3"}},
        {"StartPage=3", {"P3"}},
        {"StartPage=2;EndPage=-1", {"P2", "P3"}},
        {"EndPage=2", {"P1", "P2"}},
        {"StartPage=3;EndPage=1", {"P3"}},
        {"StartPage=x;EndPage=9", {"P1", "P2", "P3"}},
        {"StartPage=2;EndPage=2;Copies=2", {"P2", "P2"}},
        {"Copies=0;PrintDialog=True", {"P1", "P2", "P3"}},
        {"Copies=none", {"P1", "P2", "P3"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // Each case writes its own file, so output left by an earlier case cannot pass for this
        // one.
        const std::string pdf = Path(QString("range%1.pdf").arg(++n));
        ASSERT_TRUE(host_->exec("vrnPrintReport",
                                {"", report, std::string(c.options) + ";PdfFile=" + pdf}));
        EXPECT_EQ(Error(), "");
        QStringList got;
        for (const QStringList& words : PdfPages(QString::fromStdString(pdf))) {
            got.append(words.join(' '));
        }
        EXPECT_EQ(got, c.pages);
    }
}

TEST_F(ReportActionsTest, PreviewOpensAtTheZoomAndTheClampedInitialPage) {
    const std::string report = WriteReport("three.dbr", kThreePages);
    const struct {
        const char* options;
        const char* label;
    } cases[] = {
        {"DisplayMode=100%;InitialPage=1", "Page 1/3"},
        {"DisplayMode=100%;InitialPage=2", "Page 2/3"},
        {"DisplayMode=100%;InitialPage=9", "Page 3/3"},
        {"DisplayMode=100%;InitialPage=0", "Page 1/3"},
        {"DisplayMode=100%;InitialPage=-5", "Page 1/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        WithPreview({"", report, c.options}, [&](QDialog* d) {
            auto* label = d->findChild<QLabel*>("pageLabel");
            auto* zoom = d->findChild<QToolButton*>("zoomButton");
            ASSERT_TRUE(label && zoom);
            EXPECT_EQ(label->text(), c.label);
            EXPECT_EQ(zoom->text(), "100%");
        });
        EXPECT_EQ(Error(), "");
    }
}

TEST_F(ReportActionsTest, PreviewPagesWithTheKeyboard) {
    const std::string report = WriteReport("three.dbr", kThreePages);
    WithPreview({"", report, "DisplayMode=100%;InitialPage=1"}, [&](QDialog* d) {
        auto* label = d->findChild<QLabel*>("pageLabel");
        ASSERT_TRUE(label);
        const struct {
            int key;
            const char* label;
        } steps[] = {{Qt::Key_PageDown, "Page 2/3"}, {Qt::Key_PageDown, "Page 3/3"},
                     {Qt::Key_PageDown, "Page 3/3"}, {Qt::Key_Home, "Page 1/3"},
                     {Qt::Key_PageUp, "Page 1/3"},   {Qt::Key_End, "Page 3/3"}};
        for (const auto& s : steps) {
            // The key events go straight to the dialog. PageDown stops at the last page and PageUp
            // at the first, while Home and End jump to either end.
            QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
            QApplication::sendEvent(d, &press);
            EXPECT_EQ(label->text(), s.label);
        }
        auto* previous = d->findChild<QToolButton*>("previousButton");
        ASSERT_TRUE(previous);
        // From page 3, the previous button moves to page 2.
        previous->click();
        EXPECT_EQ(label->text(), "Page 2/3");
    });
}

TEST_F(ReportActionsTest, PreviewHintsWithOnlyPageChangeOnlyThePageWord) {
    const std::string report = WriteReport("three.dbr", kThreePages);
    // Hints set on the host stay in force for later previews. Only the page word is replaced, and
    // the tooltips and the title keep their defaults.
    ASSERT_TRUE(host_->exec("vrnSetPreviewHints", {"Page=Seite"}));
    EXPECT_EQ(Error(), "");
    WithPreview({"", report, "InitialPage=2"}, [&](QDialog* d) {
        auto* label = d->findChild<QLabel*>("pageLabel");
        auto* zoom = d->findChild<QToolButton*>("zoomButton");
        ASSERT_TRUE(label && zoom);
        EXPECT_EQ(label->text(), "Seite 2/3");
        EXPECT_EQ(zoom->toolTip(), "Zoom");
        EXPECT_EQ(d->windowTitle(), "Report Preview");
        auto* next = d->findChild<QToolButton*>("nextButton");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->toolTip(), "Next");
    });
}

TEST_F(ReportActionsTest, FileHeaderCases) {
    // Without the header: an empty report, nothing printed, no message.
    const std::string plain = WriteBytes("plain.dbr", QByteArray("kxreport 1\npage paper=1\n"));
    const std::string pdf = Path("plain.pdf");
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"", plain, "PdfFile=" + pdf}));
    EXPECT_EQ(Error(), "");
    EXPECT_TRUE(host_->messages.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
    ASSERT_TRUE(host_->exec("vrnPreviewReport", {"", plain, ""}));
    EXPECT_EQ(Error(), "");

    // A damaged stream after a right header.
    QByteArray damaged("VRN\x02\x00\x00\x00\x00\x00\x05\x00", 11);
    damaged += "ab"; // cut short
    const std::string bad = WriteBytes("damaged.dbr", damaged);
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"", bad, "PdfFile=" + pdf}));
    EXPECT_EQ(Error(), "Invalid report file format.");
    // One message box is shown with the same text that ends up in [vrnError].
    ASSERT_EQ(host_->messages.size(), 1u);
    EXPECT_EQ(host_->messages[0], "Invalid report file format.");
}

TEST_F(ReportActionsTest, FailuresAreReported) {
    // The result of exec is not checked; only the error text is.
    host_->exec("vrnPrintReport", {"", Path("missing.dbr"), "PdfFile=" + Path("x.pdf")});
    EXPECT_NE(Error().find("missing.dbr"), std::string::npos) << Error();
    // With both the ID and the file bad, the error left is the one about the database ID.
    host_->exec("vrnPrintReport", {"NOPE", Path("missing.dbr"), ""});
    EXPECT_EQ(Error(), "Invalid database ID: NOPE");
}

} // namespace

TEST_F(ReportActionsTest, OlderHostRunsNoReport) {
    host_->version = "408"; // asked on first need
    // Silenced: an older host gets a message box, which would wait for a user.
    ASSERT_TRUE(host_->exec("vrnShowErrors", {"False"}));
    const std::string report = WriteReport("three.dbr", kThreePages);
    const std::string pdf = Path("old.pdf");
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"", report, "PdfFile=" + pdf}));
    EXPECT_EQ(Error(), "This feature requires Kestrom 4.0.9 or higher.");
    // A refused run writes no PDF.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

// Reports over the table objects of an embedded database file.
class TableReportTest : public ReportActionsTest {
protected:
    void SetUp() override {
        ReportActionsTest::SetUp();
        const QString path = dir_.filePath("bank.mdb");
        const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
        kx::data::createDatabase(jet);
        kx::data::Connection c;
        c.open(jet);
        // Trans gets rows Row1 to Row60 with amounts 1 to 60; Bank gets a single row.
        c.execute("CREATE TABLE Trans (ID COUNTER PRIMARY KEY, Name TEXT(50), Amount INTEGER)");
        for (int i = 1; i <= 60; ++i) {
            c.execute(QString("INSERT INTO Trans (Name, Amount) VALUES ('Row%1', %1)").arg(i));
        }
        c.execute("CREATE TABLE Bank (ID COUNTER PRIMARY KEY, Label TEXT(50))");
        c.execute("INSERT INTO Bank (Label) VALUES ('Penwick')");
        c.close();
        ASSERT_TRUE(host_->exec("vrnOpenDatabase", {"DB", path.toStdString()}));
        ASSERT_EQ(Error(), "");
    }
    // For example, Var("Trans.Name") reads the host variable "DB.Trans.Name".
    std::string Var(const std::string& name) const { return host_->variable("DB." + name); }
};

TEST_F(TableReportTest, ReportOverAnOpenTableLeavesItsWindowOnItsRecord) {
    ASSERT_TRUE(host_->exec("vrnOpenTable", {"DB", "Trans", ""}));
    ASSERT_TRUE(host_->exec("vrnGotoRecord", {"DB", "Trans", "7"}));
    ASSERT_EQ(Var("Trans.Name"), "Row7");
    const std::string report = WriteReport("trans.dbr", R"(kxreport 1
fileversion 2
page paper=1 orientation=portrait margins=36,36,36,36
  band MasterData height=16 dataset=Trans
    text x=40 y=0 w=200 h=16 size=9
      "[Trans.Name]"
  band ReportSummary height=20
    text x=40 y=2 w=300 h=16 size=9
      "Total [SUM(Trans.Amount)]"
)");
    const std::string pdf = Path("trans.pdf");
    // The log of set variables is cleared so that only writes made during and after the run are
    // checked below.
    host_->setVariables.clear();
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"DB", report, "PdfFile=" + pdf}));
    EXPECT_EQ(Error(), "");
    QStringList words;
    for (const QStringList& page : PdfPages(QString::fromStdString(pdf))) {
        words += page;
    }
    for (int i = 1; i <= 60; ++i) {
        EXPECT_TRUE(words.contains(QString("Row%1").arg(i))) << i;
    }
    EXPECT_TRUE(words.contains("1830")); // 1 + ... + 60
    // Back on record 7, with the variables written again as after scrolling.
    EXPECT_EQ(Var("Trans.Name"), "Row7");
    EXPECT_EQ(Var("Trans.$RecNum"), "7");
    // The scan itself wrote no field variable of another row.
    for (const auto& call : host_->setVariables) {
        if (call.name == "DB.Trans.Name") {
            EXPECT_EQ(call.value, "Row7");
        }
    }
    // vrnNext landing on Row8 shows the table's cursor really is back on record 7, not just its
    // variables.
    ASSERT_TRUE(host_->exec("vrnNext", {"DB", "Trans"}));
    EXPECT_EQ(Var("Trans.Name"), "Row8");
}

TEST_F(TableReportTest, ReportNamingATableThatIsNotOpenOpensItHiddenAndItStaysOpen) {
    const std::string report = WriteReport("bank.dbr", R"(kxreport 1
fileversion 2
page paper=1 orientation=portrait margins=36,36,36,36
  text x=40 y=40 w=300 h=20 size=12
    "[Bank.Label] [Nowhere.Label]x"
)");
    const std::string pdf = Path("bank.pdf");
    // Bank is not open, so the run has to open it; Nowhere is no table, so its field prints
    // nothing and only "x" is left.
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"DB", report, "PdfFile=" + pdf}));
    EXPECT_EQ(Error(), "");
    const QList<QStringList> pages = PdfPages(QString::fromStdString(pdf));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0], (QStringList{"Penwick", "x"}));
    // The table object remains, on its record, and takes table actions.
    EXPECT_EQ(Var("Bank.Label"), "Penwick");
    ASSERT_TRUE(host_->exec("vrnNext", {"DB", "Bank"}));
    EXPECT_EQ(Error(), "");
    // A name that is no table of the database opens nothing.
    ASSERT_TRUE(host_->exec("vrnNext", {"DB", "Nowhere"}));
    EXPECT_EQ(Error(), "The table Nowhere is not open.");
}

TEST_F(TableReportTest, ReportWithoutBandsPrintsTheCurrentRecordAlsoOnTheLastOne) {
    ASSERT_TRUE(host_->exec("vrnOpenTable", {"DB", "Trans", ""}));
    const std::string report = WriteReport("current.dbr", R"(kxreport 1
fileversion 2
page paper=1 orientation=portrait margins=36,36,36,36
  text x=40 y=40 w=300 h=20 size=12
    "[Trans.Name]x"
)");
    // Last leaves the data set at its end with the last record current.
    struct Case {
        const char* move;
        const char* expected;
    };
    for (const Case& c : {Case{"vrnLast", "Row60x"}, Case{"vrnFirst", "Row1x"}}) {
        SCOPED_TRACE(c.move);
        // Each move is made before its own run, so each PDF shows the record that was current at
        // that moment.
        ASSERT_TRUE(host_->exec(c.move, {"DB", "Trans"}));
        const std::string pdf = Path(QString(c.move) + ".pdf");
        ASSERT_TRUE(host_->exec("vrnPrintReport", {"DB", report, "PdfFile=" + pdf}));
        EXPECT_EQ(Error(), "");
        const QList<QStringList> pages = PdfPages(QString::fromStdString(pdf));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0], QStringList{c.expected});
    }
}

// The progress window lets events through while the report is prepared; a
// page button that runs another report or closes what the run reads must be
// refused, not run inside the first run.
TEST_F(TableReportTest, RunIsModalAndRefusesWhatWouldPullTheDataAway) {
    ASSERT_TRUE(host_->exec("vrnOpenTable", {"DB", "Trans", ""}));
    const std::string report = WriteReport("modal.dbr", R"(kxreport 1
fileversion 2
page paper=1 orientation=portrait margins=36,36,36,36
  band MasterData height=16 dataset=Trans
    text x=40 y=0 w=200 h=16 size=9
      "[Trans.Name]"
)");
    const std::string pdf = Path("modal.pdf");
    bool fired = false;
    QString modal;
    std::vector<std::string> errors;
    QTimer ticks;
    // An interval of 0 makes the timer fire each time the event loop of the progress window runs.
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // The active modal widget is recorded on every tick, so the check below sees what was
        // modal while the report ran.
        if (QWidget* w = QApplication::activeModalWidget()) {
            modal = w->objectName();
        }
        if (fired) {
            return;
        }
        // The inner actions run only on the first tick; each one must be refused and leave its own
        // error.
        fired = true;
        const std::vector<std::pair<std::string, std::vector<std::string>>> inner = {
            {"vrnPrintReport", {"DB", report, "PdfFile=" + Path("inner.pdf")}},
            {"vrnPreviewReport", {"DB", report, ""}},
            {"vrnCloseTable", {"DB", "Trans"}},
            {"vrnDropTable", {"DB", "Trans"}},
            {"vrnCloseDatabase", {"DB"}},
            {"vrnListPrint", {"DB", "Trans", "PdfFile=" + Path("list.pdf")}},
        };
        for (const auto& [action, params] : inner) {
            // The result of exec is ignored; the refusal is read from [vrnError] after each
            // action.
            host_->exec(action, params);
            errors.push_back(Error());
        }
    });
    ticks.start();
    ASSERT_TRUE(host_->exec("vrnPrintReport", {"DB", report, "PdfFile=" + pdf}));
    // The timer is stopped before the checks so that no tick can run during them.
    ticks.stop();
    ASSERT_TRUE(fired) << "no event came through during the run";
    EXPECT_EQ(modal, "reportProgress");
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "vrnPrintReport cannot run while a report is being prepared, previewed or "
                  "printed.",
                  "vrnPreviewReport cannot run while a report is being prepared, previewed or "
                  "printed.",
                  "vrnCloseTable cannot run while a report is being prepared, previewed or "
                  "printed.",
                  "vrnDropTable cannot run while a report is being prepared, previewed or "
                  "printed.",
                  "vrnCloseDatabase cannot run while a report is being prepared, previewed or "
                  "printed.",
                  "vrnListPrint cannot run while a report is being prepared, previewed or "
                  "printed."}));
    // The refused inner print left no file behind, while the outer run still printed every row.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("inner.pdf"))));
    QStringList words;
    for (const QStringList& page : PdfPages(QString::fromStdString(pdf))) {
        words += page;
    }
    EXPECT_TRUE(words.contains("Row1"));
    EXPECT_TRUE(words.contains("Row60"));
    // Once the run has ended the same actions work again.
    ASSERT_TRUE(host_->exec("vrnCloseTable", {"DB", "Trans"}));
    EXPECT_EQ(Error(), "");
}
