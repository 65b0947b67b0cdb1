// The preview window and the progress window, driven by the test.
#include "ReportTestSupport.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportProgressWindow.h"
#include "platform/report/ReportTexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWheelEvent>

using namespace kx::report;
using namespace kx::report::test;

namespace {

class Preview : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApp(); }

    void SetUp() override {
        for (int i = 1; i <= 60; ++i) {
            trans_.addRow({i});
        }
        // Twelve rows a page: five pages.
        engine_.loadFromBytes(writeReportFile(reportFromSource(
            QStringLiteral("kxreport 1\npage size=200,300 paper=256 margins=10,10,10,10\n"
                           "  band MasterData height=20 dataset=Trans\n"
                           "    text x=10 y=0 w=100 h=20\n      \"Row [Trans.No]\"\n"
                           "  band PageFooter height=40\n"
                           "    text x=10 y=0 w=100 h=20\n      \"[Page#]/[TotalPages]\"\n"))));
        engine_.setDataSetLookup(lookupOf({&trans_}));
        // Kept off so prepare() shows no progress window; ProgressWindowShowsThePassesAndCancels
        // turns it on.
        engine_.setShowProgress(false);
        ASSERT_TRUE(engine_.prepare());
        // The five pages follow from the layout: 300 points less the 10 + 10 margins and the
        // 40-point footer leave 240, which holds twelve 20-point rows, so 60 rows make 5 pages.
        ASSERT_EQ(engine_.preparedPageCount(), 5);
    }

    // reportTexts() is shared by every test, so putting the defaults back keeps one test's
    // translated texts out of the next.
    void TearDown() override { reportTexts() = ReportTexts(); }

    // Opens the preview and runs the check while it is open; true when it opened.
    bool open(std::function<void(ReportPreview*)> check) {
        bool opened = false;
        // The hook runs while the modal preview is open, so the checks see it live; clicking Close
        // ends the modal loop, without which showPreview() would not return.
        engine_.setPreviewOpened([&](ReportPreview* preview) {
            opened = true;
            EXPECT_TRUE(preview->isModal());
            EXPECT_TRUE(preview->isVisible());
            check(preview);
            preview->findChild<QToolButton*>(QStringLiteral("closeButton"))->click();
        });
        engine_.showPreview();
        // Stays false when showPreview() never opened a window, as for a report without pages.
        return opened;
    }

    MemoryDataSet trans_{QStringLiteral("Trans"), {QStringLiteral("No")}};
    ReportEngine engine_;
};

void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

QString label(ReportPreview* p) {
    return p->findChild<QLabel*>(QStringLiteral("pageLabel"))->text();
}

// Buttons are found by object name, so these names are part of what the preview must keep.
void click(ReportPreview* p, const char* name) {
    p->findChild<QToolButton*>(QLatin1String(name))->click();
}

} // namespace

TEST_F(Preview, OpensAtTheInitialPageAndZoom) {
    struct Case {
        const char* zoom;
        int initialPage;
        int shown;
        PreviewZoom expected;
    };
    // Initial pages outside 1..5 are clamped: 9 shows page 5, and 0 and -4 show page 1. Zoom names
    // parse in any letter case, and the fit modes carry a percent of 100.
    const Case cases[] = {
        {"100%", 1, 1, {PreviewZoom::Percent, 100}},
        {"25%", 3, 3, {PreviewZoom::Percent, 25}},
        {"FitWidth", 9, 5, {PreviewZoom::FitWidth, 100}},
        {"facingpages", 0, 1, {PreviewZoom::FacingPages, 100}},
        {"FitPage", -4, 1, {PreviewZoom::FitPage, 100}},
    };
    for (const Case& c : cases) {
        PreviewZoom zoom;
        ASSERT_TRUE(parsePreviewZoom(QString::fromUtf8(c.zoom), &zoom)) << c.zoom;
        engine_.setInitialZoom(zoom);
        engine_.setInitialPage(c.initialPage);
        EXPECT_TRUE(open([&](ReportPreview* p) {
            EXPECT_EQ(p->page(), c.shown) << c.zoom;
            EXPECT_EQ(p->zoom(), c.expected) << c.zoom;
            EXPECT_EQ(label(p), QStringLiteral("Page %1/5").arg(c.shown));
            // Only a fixed percent has a known effective scale; the fit modes depend on the
            // window's size.
            if (c.expected.mode == PreviewZoom::Percent) {
                EXPECT_DOUBLE_EQ(p->effectiveZoomPercent(), c.expected.percent);
            }
        }));
    }
    PreviewZoom zoom;
    // Both are refused: 300% is not an accepted percent and Whole names no mode.
    EXPECT_FALSE(parsePreviewZoom(QStringLiteral("300%"), &zoom));
    EXPECT_FALSE(parsePreviewZoom(QStringLiteral("Whole"), &zoom));
}

TEST_F(Preview, PagesByButtonsKeysAndWheel) {
    engine_.setTitle(QStringLiteral("StatementDetailsDEMO"));
    EXPECT_TRUE(open([&](ReportPreview* p) {
        // The caption is the preview text; the report's title names print jobs.
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Report Preview"));
        // Paging stops at the ends: Next on the last page and Previous on the first leave the page
        // as it is.
        click(p, "nextButton");
        click(p, "nextButton");
        EXPECT_EQ(label(p), QStringLiteral("Page 3/5"));
        click(p, "lastButton");
        click(p, "nextButton");
        EXPECT_EQ(p->page(), 5);
        click(p, "previousButton");
        EXPECT_EQ(p->page(), 4);
        click(p, "firstButton");
        click(p, "previousButton");
        EXPECT_EQ(p->page(), 1);
        // Page Down and Page Up step one page; End and Home jump to the last and the first.
        key(p, Qt::Key_PageDown);
        key(p, Qt::Key_PageDown);
        EXPECT_EQ(p->page(), 3);
        key(p, Qt::Key_End);
        EXPECT_EQ(p->page(), 5);
        key(p, Qt::Key_PageUp);
        EXPECT_EQ(p->page(), 4);
        key(p, Qt::Key_Home);
        EXPECT_EQ(p->page(), 1);

        // At "Fit Page" the page has no scroll room, so each wheel step turns a page.
        p->setZoom(PreviewZoom{PreviewZoom::FitPage, 100});
        QWidget* viewport = p->findChild<QScrollArea*>(QStringLiteral("pageArea"))->viewport();
        auto wheel = [&](int dy) {
            QWheelEvent e(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &e);
        };
        // A delta of -120 is one notch down and moves forward a page: two notches go from page 1
        // to 3, and one notch up goes back to 2.
        wheel(-120);
        wheel(-120);
        EXPECT_EQ(p->page(), 3);
        wheel(120);
        EXPECT_EQ(p->page(), 2);
    }));
}

TEST_F(Preview, ZoomMenuAndTexts) {
    reportTexts().set(QStringLiteral("Page"), QStringLiteral("Seite"));
    reportTexts().set(QStringLiteral("FitWidth"), QStringLiteral("Breite"));
    reportTexts().set(QStringLiteral("Title"), QStringLiteral("Vorschau"));
    reportTexts().set(QStringLiteral("Close"), QStringLiteral("Schliessen"));
    EXPECT_TRUE(open([&](ReportPreview* p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Vorschau"));
        EXPECT_EQ(label(p), QStringLiteral("Seite 1/5"));
        EXPECT_EQ(p->findChild<QToolButton*>(QStringLiteral("closeButton"))->toolTip(),
                  QStringLiteral("Schliessen"));
        // No text was set for Next, so its tooltip keeps the default.
        EXPECT_EQ(p->findChild<QToolButton*>(QStringLiteral("nextButton"))->toolTip(),
                  QStringLiteral("Next"));
        // The menu has one separator, between 10% and Fit Page, so action indexes run one past the
        // item list after it: 1 is 150%, 8 is Fit Page and 9 the renamed Fit Width.
        QMenu* menu = p->findChild<QMenu*>(QStringLiteral("zoomMenu"));
        QStringList items;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                items << a->text();
            }
        }
        EXPECT_EQ(items, QStringList({"200%", "150%", "100%", "75%", "50%", "25%", "10%",
                                      "Fit Page", "Breite", "Facing Pages"}));
        menu->actions()[1]->trigger();
        EXPECT_EQ(p->zoom(), (PreviewZoom{PreviewZoom::Percent, 150}));
        EXPECT_DOUBLE_EQ(p->effectiveZoomPercent(), 150);
        // Fit Page shows the whole page: a smaller scale than Fit Width for a tall page.
        menu->actions()[8]->trigger();
        const double fitPage = p->effectiveZoomPercent();
        menu->actions()[9]->trigger();
        EXPECT_EQ(p->zoom().mode, PreviewZoom::FitWidth);
        EXPECT_LT(fitPage, p->effectiveZoomPercent());
    }));
}

TEST_F(Preview, NothingOpensWithoutPages) {
    // Bytes without a file header load as an empty report, and preparing it still succeeds, with
    // no pages.
    engine_.loadFromBytes("no header");
    ASSERT_TRUE(engine_.prepare());
    EXPECT_FALSE(open([](ReportPreview*) {}));
}

TEST_F(Preview, ProgressWindowShowsThePassesAndCancels) {
    reportTexts().set(QStringLiteral("Page"), QStringLiteral("Seite"));
    // With progress shown, the callback runs during prepare() while the progress window is up, and
    // records the window's caption and text at each call.
    engine_.setShowProgress(true);
    QStringList texts;
    QString caption;
    engine_.setProgressCallback([&](const PrepareProgress&) {
        // The callback is given no window, so it looks for a visible one among the top-level
        // widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<ReportProgressWindow*>(w);
                window && window->isVisible()) {
                caption = window->windowTitle();
                texts << window->text();
            }
        }
        return true;
    });
    ASSERT_TRUE(engine_.prepare());
    EXPECT_EQ(caption, QStringLiteral("Preparing Report"));
    // The first pass gives one text per page, Seite 1 to Seite 5, using the translated Page; the
    // final pass shows Page X of Y, which was not translated here.
    EXPECT_EQ(texts.first(), QStringLiteral("Seite 1"));
    EXPECT_EQ(texts[4], QStringLiteral("Seite 5"));
    EXPECT_EQ(texts.last(), QStringLiteral("Performing Final Pass\nPage 5 of 5"));

    // Cancel pressed during preparation: no pages.
    engine_.setProgressCallback([&](const PrepareProgress& p) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<ReportProgressWindow*>(w);
                window && window->isVisible() && p.page == 2) {
                window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            }
        }
        return true;
    });
    // A cancelled preparation returns false and leaves no prepared pages.
    EXPECT_FALSE(engine_.prepare());
    EXPECT_EQ(engine_.preparedPageCount(), 0);
}

// Printing from the preview may prepare the report again for another
// printer: the page shown must stay within the new page count.
TEST_F(Preview, PageIsClampedAfterPrintingPreparesAgain) {
    PreparedReport report = engine_.prepared();
    // The preview is built straight on the prepared report and never shown, so no modal loop is
    // involved.
    ReportPreview preview(report);
    preview.setPage(5);
    ASSERT_EQ(label(&preview), QStringLiteral("Page 5/5"));
    // The print handler shrinks report to two pages; the test expects the preview, built on that
    // object, to see this and move from page 5 to page 2.
    preview.setPrintHandler([&](QWidget*) { report.pages.resize(2); });
    click(&preview, "printButton");
    EXPECT_EQ(preview.page(), 2);
    EXPECT_EQ(label(&preview), QStringLiteral("Page 2/2"));
    preview.resize(500, 600); // lays the page out again: no page beyond the end
    EXPECT_GT(preview.effectiveZoomPercent(), 0);
}
