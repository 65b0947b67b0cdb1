// List printing through the test host, written to PDF and read back word by
// word with their boxes.
#include "tests/plugin/output/OutputHostFixture.h"
#include "tests/support/PdfText.h"

#include <QDate>
#include <QRegularExpression>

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

TEST_F(ListPrintTest, PrinterErrorsAreReported) {
    ASSERT_TRUE(Table("Clients", "vrnListPrint", {"PdfFile=" + Path("no/such/dir/x.pdf")}));
    EXPECT_NE(Error(), "");
    ASSERT_TRUE(Table("Nope", "vrnListPrint", {""}));
    EXPECT_EQ(Error(), "The table Nope is not open.");
}

} // namespace
