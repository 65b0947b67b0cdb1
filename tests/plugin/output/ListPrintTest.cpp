// List printing through the test host, written to PDF (or through the CUPS
// test queue) and read back word by word with their boxes; colours and rules
// are read from the page rendered with pdftoppm.
#include "tests/plugin/output/OutputHostFixture.h"
#include "tests/support/PdfText.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

using kx::test::OutputHostTest;
using kx::test::PdfWord;
using kx::test::PdfWords;

class ListPrintTest : public OutputHostTest {
protected:
    QList<PdfWord> Print(const std::string& table, const std::string& options) {
        const std::string pdf = Path("list.pdf");
        QFile::remove(QString::fromStdString(pdf));
        EXPECT_TRUE(Table(table, "vrnListPrint", {"PdfFile=" + pdf + ";" + options}));
        EXPECT_EQ(Error(), "") << options;
        return PdfWords(QString::fromStdString(pdf));
    }
    // The words of one page, in reading order.
    static QStringList Texts(const QList<PdfWord>& words, int page = 0) {
        QStringList out;
        for (const PdfWord& w : words) {
            if (page == 0 || w.page == page) {
                out << w.text;
            }
        }
        return out;
    }
    static const PdfWord* Find(const QList<PdfWord>& words, const QString& text, int page = 1) {
        for (const PdfWord& w : words) {
            if (w.text == text && w.page == page) {
                return &w;
            }
        }
        return nullptr;
    }
    // Width and height of the first page, in points.
    static QSizeF PageSize(const QString& pdf) {
        static const QRegularExpression size("Page size:\\s+([\\d.]+) x ([\\d.]+)");
        const auto m = size.match(kx::test::RunTool("pdfinfo", {pdf}));
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    // The first page at 288 dots per inch: four pixels a point.
    QImage Render(const QString& pdf) const {
        const QString base = dir_.filePath("page");
        kx::test::RunTool("pdftoppm",
                          {"-r", "288", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, base});
        return QImage(base + ".png");
    }
    // The pixel of the box (points) that differs most from `away`.
    static QColor Farthest(const QImage& image, const QRectF& box, const QColor& away) {
        QColor best = away;
        int bestDistance = -1;
        for (int y = int(box.top() * 4); y <= int(box.bottom() * 4); ++y) {
            for (int x = int(box.left() * 4); x <= int(box.right() * 4); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int d = Distance(c, away);
                if (d > bestDistance) {
                    best = c;
                    bestDistance = d;
                }
            }
        }
        return best;
    }
    static int Distance(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    }
    static QString Name(const QColor& c) { return c.name(); }
    void AddRows(int count) {
        kx::data::Connection c;
        c.open(Jet());
        for (int i = 1; i <= count; ++i) {
            c.execute(QString("INSERT INTO Copy (Name, Qty) VALUES ('N%1', %1)").arg(i));
        }
    }
};

TEST_F(ListPrintTest, DefaultListShowsHeadingsRowsHeadersAndFooters) {
    ASSERT_TRUE(Table("Clients", "vrnListAddHeader", {"1", "Page &p of &n", ""}));
    ASSERT_TRUE(Table("Clients", "vrnListAddHeader", {"0", "&d", "Alignment=Right"}));
    ASSERT_TRUE(Table("Clients", "vrnListAddHeader", {"2", "", ""})); // adds nothing
    ASSERT_TRUE(Table("Clients", "vrnListAddFooter",
                      {"1", "End &&p", "Alignment=center;Font=Courier,14,Bold;FontColor=Red"}));
    ASSERT_EQ(Error(), "");
    const QList<PdfWord> words = Print("Clients", "");
    const QStringList texts = Texts(words);
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    ASSERT_GE(texts.size(), 8);
    EXPECT_EQ(texts.mid(0, 4), QStringList({"Page", "1", "of", "1"}));
    EXPECT_TRUE(texts.contains(date)) << date.toStdString();
    for (const char* w :
         {"ID", "Name", "Amount", "Qty", "Active", "Notes", "Home", "Town", "Ann", "Bob,", "Jr.",
          "&lt;Cid", "&amp;", "Co&gt;", "$10.50", "line1", "line2", "Oslo"}) {
        EXPECT_TRUE(texts.contains(w)) << w;
    }
    // Line 0 (from 1) holds both the page text at the left and the date at the right.
    const PdfWord* page = Find(words, "Page");
    const PdfWord* when = Find(words, date);
    ASSERT_TRUE(page && when);
    EXPECT_NEAR(page->yMin, when->yMin, 2.0);
    EXPECT_NEAR(page->xMin, 18.0, 2.0); // the 0.25 inch margin
    EXPECT_GT(when->xMin, 400.0);
    // The heading row comes below the header, the rows below it in order, and
    // the footer ("&&p" gives an ampersand and the page number) at the bottom.
    const PdfWord* heading = Find(words, "Name");
    const PdfWord* ann = Find(words, "Ann");
    const PdfWord* bob = Find(words, "Bob,");
    const PdfWord* end = Find(words, "End");
    ASSERT_TRUE(heading && ann && bob && end);
    EXPECT_GT(heading->yMin, page->yMax);
    EXPECT_GT(ann->yMin, heading->yMax);
    EXPECT_GT(bob->yMin, ann->yMax);
    EXPECT_TRUE(texts.contains("&amp;1"));
    EXPECT_GT(end->yMin, 700.0);
    EXPECT_NEAR(ann->xMin, heading->xMin, 1.0);
}

TEST_F(ListPrintTest, LongListBreaksPagesAndNumbersRecordsAcrossThem) {
    AddRows(130);
    ASSERT_TRUE(Table("Copy", "vrnOpenTable", {""}));
    Table("Copy", "vrnListAddHeader", {"1", "Sheet &p/&n", ""});
    Table("Copy", "vrnListAddFooter", {"1", "Foot &P", "Alignment=Right"});
    const QList<PdfWord> words = Print("Copy", "RecordNumbers=Yes");
    int pages = 0;
    for (const PdfWord& w : words) {
        pages = std::max(pages, w.page);
    }
    ASSERT_GE(pages, 2);
    QList<int> numbers;
    for (int p = 1; p <= pages; ++p) {
        const QStringList texts = Texts(words, p);
        EXPECT_EQ(texts.value(0), "Sheet") << p;
        EXPECT_EQ(texts.value(1), QString("%1/%2").arg(p).arg(pages)) << p;
        EXPECT_EQ(texts.value(2), "#") << p;
        EXPECT_EQ(texts.mid(texts.size() - 2), QStringList({"Foot", QString::number(p)})) << p;
        const PdfWord* foot = Find(words, "Foot", p);
        ASSERT_TRUE(foot);
        // Rows: the number column first, then the ID; no row runs into the footer.
        for (const PdfWord& w : words) {
            if (w.page == p && w.text.startsWith('N') && w.text.size() > 1) {
                EXPECT_LT(w.yMax, foot->yMin) << w.text.toStdString();
            }
        }
        const PdfWord* hash = Find(words, "#", p);
        ASSERT_TRUE(hash);
        for (const PdfWord& w : words) {
            if (w.page == p && w.yMin > hash->yMax && w.xMax < hash->xMax + 30 &&
                w.yMax < foot->yMin && w.xMin < 60) {
                numbers << w.text.toInt();
            }
        }
    }
    QList<int> expected;
    for (int i = 1; i <= 130; ++i) {
        expected << i;
    }
    EXPECT_EQ(numbers, expected);

    // The options stay for the next call; a changed one changes only itself.
    EXPECT_EQ(Texts(Print("Copy", ""), 1).value(2), "#");
    const QStringList plain = Texts(Print("Copy", "RecordNumbers=False;ColumnTitles=False"), 1);
    EXPECT_EQ(plain.mid(0, 4), QStringList({"Sheet", QString("1/%1").arg(pages), "1", "N1"}));
    // Clearing drops header and footer.
    Table("Copy", "vrnListClearHeadersAndFooters");
    EXPECT_EQ(Texts(Print("Copy", ""), 1).mid(0, 2), QStringList({"1", "N1"}));
}

TEST_F(ListPrintTest, OrientationAndMarginsApply) {
    const std::string pdf = Path("wide.pdf");
    ASSERT_TRUE(Table("Clients", "vrnListPrint",
                      {"PdfFile=" + pdf + ";Orientation=landscape;LeftMargin=2.54cm;AutoWidth=0"}));
    ASSERT_EQ(Error(), "");
    const QString info = kx::test::RunTool("pdfinfo", {QString::fromStdString(pdf)});
    static const QRegularExpression size("Page size:\\s+([\\d.]+) x ([\\d.]+)");
    const auto m = size.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
    const QList<PdfWord> words = PdfWords(QString::fromStdString(pdf));
    const PdfWord* id = Find(words, "ID");
    ASSERT_TRUE(id);
    EXPECT_NEAR(id->xMin, 72.0 + 0.04 * 72, 2.0); // one inch plus the cell inset
}

// Column widths without AutoWidth: 300 screen pixels are 225 points (the
// offscreen screen has 96 dots per inch); cells are inset by 0.04 inch (2.88
// points); the left margin is 18 points and the right one 2 inches, so that
// the page past the right margin still shows what runs over it.
struct WordAt {
    const char* word;
    enum Edge { kLeft, kRight, kCentre, kAbsent, kInside } edge; // kInside: ends before the margin
    double at = 0;                                               // points
    bool fromMargin = false; // `at` counts from the right margin
};

struct WidthCase {
    friend void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* order;
    const char* widths;
    const char* options;
    std::vector<WordAt> words;
    bool rulePastMargin; // the heading row's top rule reaches 4 points past the right margin
};

class ListWidthTest : public ListPrintTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ListWidthTest, ColumnsArePlacedAndOverflowAsTheirWidthsSay) {
    const WidthCase& c = GetParam();
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
    for (const char* field : {"Qty", "Amount"}) {
        ASSERT_TRUE(Table("Clients", "vrnSetFieldProperties",
                          {field, "Alignment=Right;TitleAlignment=Right"}));
    }
    ASSERT_TRUE(Table("Clients", "vrnSetColumnOrder", {c.order}));
    ASSERT_TRUE(Table("Clients", "vrnSetColumnWidths", {c.widths}));
    ASSERT_EQ(Error(), "");
    const QList<PdfWord> words = Print("Clients", std::string(c.options) + ";RightMargin=2");
    const QString pdf = QString::fromStdString(Path("list.pdf"));
    const QSizeF page = PageSize(pdf);
    ASSERT_GT(page.width(), 500.0);
    const double margin = page.width() - 144.0;
    for (const WordAt& w : c.words) {
        SCOPED_TRACE(w.word);
        const PdfWord* found = Find(words, w.word);
        if (w.edge == WordAt::kAbsent) {
            EXPECT_FALSE(found) << found->xMin;
            continue;
        }
        ASSERT_TRUE(found);
        const double at = w.fromMargin ? margin + w.at : w.at;
        if (w.edge == WordAt::kLeft) {
            EXPECT_NEAR(found->xMin, at, 0.6);
        } else if (w.edge == WordAt::kRight) {
            EXPECT_NEAR(found->xMax, at, 0.6);
        } else if (w.edge == WordAt::kCentre) {
            EXPECT_NEAR((found->xMin + found->xMax) / 2, at, 0.6);
        } else {
            EXPECT_LT(found->xMax, margin);
        }
    }
    // The heading row's top rule lies just below the top margin and the gap.
    const QImage image = Render(pdf);
    ASSERT_FALSE(image.isNull());
    const QColor rule = Farthest(image, QRectF(margin + 4, 40, 0.5, 6), Qt::white);
    EXPECT_EQ(Distance(rule, Qt::black) < 60, c.rulePastMargin) << Name(rule).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    AutoWidth, ListWidthTest,
    ::testing::Values(
        // Name 18-243, Qty 243-480, Home Town 480-705, Amount from 705 (off the page).
        WidthCase{"MiddleColumnRunsPastTheMargin",
                  "Name;Qty;Home Town;Amount",
                  "Name=300;Qty=316;Home Town=300;Amount=100",
                  "AutoWidth=No",
                  {{"Name", WordAt::kLeft, 20.88},
                   {"Ann", WordAt::kLeft, 20.88},
                   {"3", WordAt::kRight, 477.12},
                   {"Home", WordAt::kLeft, 482.88},
                   {"Bergen", WordAt::kLeft, 482.88},
                   {"Amount", WordAt::kAbsent},
                   {"$10.50", WordAt::kAbsent}},
                  true},
        // The last column holds its caption before the margin: it ends there.
        WidthCase{"LastColumnIsCutAtTheMargin",
                  "Name;Qty",
                  "Name=300;Qty=316",
                  "AutoWidth=No",
                  {{"Ann", WordAt::kLeft, 20.88},
                   {"Qty", WordAt::kRight, -2.88, true},
                   {"3", WordAt::kRight, -2.88, true}},
                  false},
        // Name 18-460.5 and Qty 460.5-475.5: no room left for Qty's caption.
        WidthCase{"LastColumnWithoutRoomForItsCaptionRunsPast",
                  "Name;Qty",
                  "Name=590;Qty=20",
                  "AutoWidth=No",
                  {{"Ann", WordAt::kLeft, 20.88}, {"3", WordAt::kRight, 472.62}},
                  true},
        // AutoWidth fits the same columns to their contents and spreads them
        // over the printable width.
        WidthCase{"AutoWidthSpreadsColumnsOverThePrintableWidth",
                  "Name;Qty;Home Town;Amount",
                  "Name=300;Qty=316;Home Town=300;Amount=100",
                  "AutoWidth=Yes",
                  {{"Name", WordAt::kLeft, 20.88},
                   {"3", WordAt::kInside},
                   {"Bergen", WordAt::kInside},
                   {"Amount", WordAt::kRight, -2.88, true},
                   {"$30.00", WordAt::kRight, -2.88, true}},
                  false},
        // Contents wider than the 3.25 inches left: the number column keeps
        // its width (one "9" and the insets, 10.74 points from 216) and the
        // others share the rest up to the margin.
        WidthCase{"NumberColumnKeepsItsWidthWhenColumnsOverflow",
                  "ID;Name;Qty;Active;Notes;Photo;Home Town;Amount",
                  "ID=64",
                  "AutoWidth=Yes;RecordNumbers=Yes;LeftMargin=3",
                  {{"#", WordAt::kCentre, 221.37},
                   {"ID", WordAt::kLeft, 229.62},
                   {"Amount", WordAt::kRight, -2.88, true},
                   {"$30.00", WordAt::kRight, -2.88, true}},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Printing with the grid's attributes: its fonts, colours, row heights and
// line colour and width. Titles and visible columns follow the grid always.
struct LookCase {
    friend void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* gridProperties;
    const char* options;
    double dataPoints, titlePoints; // font sizes
    double rowPitch;                // points; 0: the report font's row
    double headingToRow;            // heading centre to first row centre; 0: rowPitch
    QColor dataFill, titleFill;     // invalid: the palette's button colour
    QColor line, dataText, titleText;
};

class ListGridLookTest : public ListPrintTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ListGridLookTest, PrintedListFollowsTheGridOnlyWhenAsked) {
    const LookCase& c = GetParam();
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96.0);
    if (*c.gridProperties) {
        ASSERT_TRUE(Table("Clients", "vrnSetGridProperties", {c.gridProperties}));
    }
    ASSERT_TRUE(Table("Clients", "vrnSetColumnOrder", {"Name;Amount;Home Town"}));
    ASSERT_TRUE(Table("Clients", "vrnSetColumnTitles", {"Name=Client;Home Town=City"}));
    ASSERT_TRUE(Table("Clients", "vrnSetFieldProperties", {"Amount", "Visible=No"}));
    ASSERT_EQ(Error(), "");
    const QList<PdfWord> words = Print("Clients", c.options);
    QStringList texts = Texts(words);
    texts.sort();
    EXPECT_EQ(texts, QStringList({"&amp;", "&lt;Cid", "Ann", "Bergen", "Bob,", "City", "Client",
                                  "Co&gt;", "Jr.", "Oslo", "Ωslo"}));
    const PdfWord* client = Find(words, "Client");
    const PdfWord* ann = Find(words, "Ann");
    const PdfWord* bob = Find(words, "Bob,");
    ASSERT_TRUE(client && ann && bob);

    // Sizes: a word's box is about 1.15 times its font's size high.
    EXPECT_NEAR((ann->yMax - ann->yMin) / 1.15, c.dataPoints, c.dataPoints * 0.12);
    EXPECT_NEAR((client->yMax - client->yMin) / 1.15, c.titlePoints, c.titlePoints * 0.12);
    double pitch = c.rowPitch;
    if (pitch == 0) { // "My" in Arial 9 at 1200 dpi, plus twice 0.01 inch
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QFont arial("Arial");
        arial.setPointSize(9);
        pitch = (QFontMetrics(arial, &printer).height() + 24) * 72.0 / 1200;
    }
    EXPECT_NEAR(bob->yMin - ann->yMin, pitch, 0.1);
    const double mid = (ann->yMin + ann->yMax) / 2, titleMid = (client->yMin + client->yMax) / 2;
    EXPECT_NEAR(mid - titleMid, c.headingToRow > 0 ? c.headingToRow : pitch, 1.0);

    // Colours, from the rendered page.
    const QString pdf = QString::fromStdString(Path("list.pdf"));
    const QImage image = Render(pdf);
    ASSERT_FALSE(image.isNull());
    const QColor button = QGuiApplication::palette().color(QPalette::Button);
    const QColor dataFill = c.dataFill.isValid() ? c.dataFill : button;
    const QColor titleFill = c.titleFill.isValid() ? c.titleFill : button;
    const QColor line = c.line.isValid() ? c.line : button;
    auto expectColor = [](const QColor& got, const QColor& want, const char* what) {
        EXPECT_LT(Distance(got, want), 40)
            << what << ": " << Name(got).toStdString() << " for " << Name(want).toStdString();
    };
    expectColor(image.pixelColor(int((ann->xMax + 3) * 4), int(mid * 4)), dataFill, "data fill");
    expectColor(image.pixelColor(int((client->xMax + 3) * 4), int(titleMid * 4)), titleFill,
                "title fill");
    // The rule left of the first column, at the left margin.
    expectColor(Farthest(image, QRectF(17, mid - 1, 2, 2), Qt::white), line, "line");
    expectColor(Farthest(image,
                         QRectF(ann->xMin, ann->yMin, ann->xMax - ann->xMin, ann->yMax - ann->yMin),
                         dataFill),
                c.dataText, "data text");
    expectColor(Farthest(image,
                         QRectF(client->xMin, client->yMin, client->xMax - client->xMin,
                                client->yMax - client->yMin),
                         titleFill),
                c.titleText, "title text");
}

// 40 and 50 grid pixels are 30 and 37.5 points; 19 (the grid's start value) 14.22.
const char* const kGridLook = "Font=Courier New,14;FontColor=Blue;Color=Yellow;"
                              "TitleFont=Times New Roman,16,Bold;TitleColor=Lime;"
                              "TitleFontColor=Fuchsia;GridLineColor=Red;GridLineWidth=3;"
                              "RowHeight=40;TitleRowHeight=50";

INSTANTIATE_TEST_SUITE_P(
    UseGridAttributes, ListGridLookTest,
    ::testing::Values(LookCase{"GridLook", kGridLook, "UseGridAttributes=Yes", 14, 16, 30, 33.75,
                               Qt::yellow, Qt::green, Qt::red, Qt::blue, Qt::magenta},
                      LookCase{"ReportLookDespiteTheGrid", kGridLook, "UseGridAttributes=No", 9, 9,
                               0, 0, Qt::white, Qt::white, Qt::black, Qt::black, Qt::black},
                      // The grid's own start font is sized in screen pixels (12, 9 points).
                      LookCase{"StartGrid", "", "UseGridAttributes=Yes", 9, 9, 14.22, 14.22,
                               Qt::white, QColor(), QColor(), Qt::black, Qt::black},
                      // A grid that hides its titles still gives the heading row its height.
                      // (30 grid pixels are 22.5 points.)
                      LookCase{"GridWithoutTitles", "TitleRowHeight=30;ShowTitles=No",
                               "UseGridAttributes=Yes", 9, 9, 14.22, 18.36, Qt::white, QColor(),
                               QColor(), Qt::black, Qt::black}),
    [](const auto& info) { return std::string(info.param.name); });

// Printing to a printer queue: the list queue of the CUPS test service
// (scripts/services/cups.sh, started by scripts/test.sh) writes each job to
// a PDF file, read back once it is whole. The queue is the default printer
// through the PRINTER variable, as a user's default would be. The cases run
// one after the other in one test, because they share the queue's file.
struct QueueCase {
    const char* name;
    const char* options;
    bool landscape;
    int pages; // 100 rows of 11.52 points
};

class ListQueueTest : public ListPrintTest {
protected:
    void TearDown() override {
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        ListPrintTest::TearDown();
    }
    // Waits up to 60 s for a complete PDF that stays the same size (the
    // queue's driver wraps it in printer job language).
    static bool WaitForPdf(const QString& file) {
        QElapsedTimer timer;
        timer.start();
        qint64 last = -1;
        while (timer.elapsed() < 60000) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                if (bytes.size() == last && bytes.right(256).contains("%%EOF")) {
                    return true;
                }
                last = bytes.size();
            }
            QThread::msleep(300);
        }
        return false;
    }
    void PrintThroughQueue(const QueueCase& c, const QString& output);
};

TEST_F(ListQueueTest, ListArrivesInThePrinterQueue) {
    const QString queue = qEnvironmentVariable("KX_CUPS_LIST_PRINTER");
    const QString output = qEnvironmentVariable("KX_CUPS_LIST_OUTPUT");
    ASSERT_FALSE(queue.isEmpty() || output.isEmpty())
        << "no CUPS test service: run the tests through scripts/test.sh, which starts "
           "scripts/services/cups.sh";
    qputenv("PRINTER", queue.toLocal8Bit());
    qputenv("LPDEST", queue.toLocal8Bit());
    AddRows(100);
    ASSERT_TRUE(Table("Copy", "vrnOpenTable", {""}));
    ASSERT_TRUE(Table("Copy", "vrnListAddHeader", {"1", "Queue &p/&n", ""}));
    static const QueueCase cases[] = {
        {"portrait", "RecordNumbers=Yes;Orientation=Portrait", false, 2},
        {"landscape", "RecordNumbers=Yes;Orientation=Landscape", true, 3},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrintThroughQueue(c, output);
    }
}

void ListQueueTest::PrintThroughQueue(const QueueCase& c, const QString& output) {
    QFile::remove(output);
    ASSERT_TRUE(Table("Copy", "vrnListPrint", {std::string("PrintDialog=No;") + c.options}));
    ASSERT_EQ(Error(), "");
    ASSERT_TRUE(WaitForPdf(output)) << output.toStdString();

    // The job is named after the table.
    static const QRegularExpression title("Title:\\s+Copy\\n");
    EXPECT_TRUE(kx::test::RunTool("pdfinfo", {output}).contains(title));
    // The queue's A4 paper stays upright; a landscape list lies on it turned a
    // quarter to the left, so its words are read back in the list's own frame.
    const QSizeF size = PageSize(output);
    EXPECT_NEAR(size.width(), 595.3, 1.0);
    EXPECT_NEAR(size.height(), 841.9, 1.0);
    QList<PdfWord> words = PdfWords(output);
    ASSERT_FALSE(words.isEmpty());
    const PdfWord* queueWord = Find(words, "Queue");
    ASSERT_TRUE(queueWord);
    EXPECT_EQ(queueWord->yMax - queueWord->yMin > queueWord->xMax - queueWord->xMin, c.landscape)
        << "turned";
    if (c.landscape) {
        for (PdfWord& w : words) {
            w = PdfWord{w.page, w.text, size.height() - w.yMax, w.xMin, size.height() - w.yMin,
                        w.xMax};
        }
    }
    const double listHeight = c.landscape ? size.width() : size.height();
    int pages = 0;
    for (const PdfWord& w : words) {
        pages = std::max(pages, w.page);
    }
    ASSERT_EQ(pages, c.pages);
    // Record number, page and place of every row; the names on the same lines.
    struct Row {
        int page;
        double y;
        int number;
    };
    QList<Row> rows;
    QList<Row> names;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const PdfWord* header = Find(words, "Queue", p);
        const PdfWord* count = Find(words, QString("%1/%2").arg(p).arg(pages), p);
        const PdfWord* hash = Find(words, "#", p);
        ASSERT_TRUE(header && count && hash);
        EXPECT_NEAR(header->xMin, 18.0, 1.0); // the margins
        EXPECT_NEAR(header->yMin, 36.0, 1.0);
        EXPECT_NEAR(count->yMin, header->yMin, 0.5);
        EXPECT_GT(hash->yMin, header->yMax);
        for (const PdfWord& w : words) {
            if (w.page != p || w.yMin <= hash->yMax) {
                continue;
            }
            EXPECT_LT(w.yMax, listHeight - 36.0) << w.text.toStdString();
            if (w.xMin < hash->xMax) {
                rows << Row{p, w.yMin, w.text.toInt()};
            } else if (w.text.startsWith('N')) {
                names << Row{p, w.yMin, w.text.mid(1).toInt()};
            }
        }
    }
    auto byPlace = [](const Row& a, const Row& b) {
        return a.page != b.page ? a.page < b.page : a.y < b.y;
    };
    std::sort(rows.begin(), rows.end(), byPlace);
    std::sort(names.begin(), names.end(), byPlace);
    ASSERT_EQ(rows.size(), 100);
    ASSERT_EQ(names.size(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(rows[i].number, i + 1);
        EXPECT_EQ(names[i].number, i + 1);
        EXPECT_EQ(names[i].page, rows[i].page);
        EXPECT_NEAR(names[i].y, rows[i].y, 0.5);
    }
}

TEST_F(ListPrintTest, PrinterErrorsAreReported) {
    ASSERT_TRUE(Table("Clients", "vrnListPrint", {"PdfFile=" + Path("no/such/dir/x.pdf")}));
    EXPECT_NE(Error(), "");
    ASSERT_TRUE(Table("Nope", "vrnListPrint", {""}));
    EXPECT_EQ(Error(), "The table Nope is not open.");
}

} // namespace
