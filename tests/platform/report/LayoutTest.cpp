// Preparation into pages: band flow, page breaks, sizing, expressions.
#include "ReportTestSupport.h"

#include "platform/report/ReportPreparer.h"
#include "platform/report/TextMeasure.h"
#include "platform/report/ValueFormat.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>

using namespace kx::report;
using namespace kx::report::test;

namespace {

// Paper 200 x 300 points, margins 10: the page header ends at 30, the page
// footer starts at 270, so twelve 20-point rows fit on a page.
const QString kPage =
    QStringLiteral("kxreport 1\n"
                   "page size=200,300 paper=256 margins=10,10,10,10\n"
                   "  band PageHeader height=20\n"
                   "    text x=10 y=0 w=100 h=20 size=8\n      \"Header\"\n"
                   "  band PageFooter height=20\n"
                   "    text x=10 y=0 w=100 h=20 size=8\n      \"Page [Page#]\"\n");

// The same page without a page footer.
const QString kHeaderOnly = QStringLiteral("kxreport 1\n"
                                           "page size=200,300 paper=256 margins=10,10,10,10\n"
                                           "  band PageHeader height=20\n");

const QString kRows =
    QStringLiteral("  band MasterData height=20 dataset=Trans\n"
                   "    text x=10 y=0 w=100 h=20 size=8\n      \"Row [Trans.No]\"\n");

// page is 1-based. A text that is not found leaves page at -1 and item null.
struct Found {
    int page = -1;
    const PreparedItem* item = nullptr;
};

// The item whose first line is the text (or starts with it when prefix is set).
Found find(const PreparedReport& r, const QString& text, bool prefix = false) {
    // Pages are searched in order and the first match wins, so a text printed on several pages
    // reports its earliest page.
    for (int p = 0; p < r.pageCount(); ++p) {
        for (const PreparedItem& it : r.pages[p].items) {
            // Items with no lines are skipped.
            if (!it.lines.isEmpty() &&
                (prefix ? it.lines[0].text.startsWith(text) : it.lines[0].text == text)) {
                return {p + 1, &it};
            }
        }
    }
    return {};
}

// Row i has No = i, Text "t<i>" (or longText when i equals longRow) and Amount i * 1.5. A longRow
// of 0 matches no row because i starts at 1.
std::unique_ptr<MemoryDataSet> rows(int count, const QString& longText = QString(),
                                    int longRow = 0) {
    auto ds = std::make_unique<MemoryDataSet>(
        QStringLiteral("Trans"),
        QStringList{QStringLiteral("No"), QStringLiteral("Text"), QStringLiteral("Amount")});
    for (int i = 1; i <= count; ++i) {
        ds->addRow({i, i == longRow ? longText : QStringLiteral("t%1").arg(i), i * 1.5});
    }
    return ds;
}

// A null data set gives an empty lookup. A failed prepare is reported through EXPECT_TRUE, so the
// caller still gets out and its later checks still run.
PreparedReport prepare(const Report& report, ReportDataSet* ds, ValueLookup values = {}) {
    ReportPreparer preparer(report, ds ? lookupOf({ds}) : DataSetLookup(), std::move(values));
    PreparedReport out;
    EXPECT_TRUE(preparer.prepare(&out));
    return out;
}

} // namespace

class Layout : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApp(); }
};

TEST_F(Layout, BandFlowAndPageBreaks) {
    struct Check {
        const char* text;
        int page;
        double top;
    };
    struct Case {
        const char* name;
        QString bands;
        int rowCount;
        int pages;
        std::vector<Check> checks;
    };
    const QString title = QStringLiteral("  band ReportTitle height=40\n"
                                         "    text x=10 y=0 w=100 h=40 size=8\n      \"Title\"\n");
    const QString summary =
        QStringLiteral("  band ReportSummary height=30\n"
                       "    text x=10 y=0 w=100 h=30 size=8\n      \"Summary\"\n");
    const QString tall =
        QStringLiteral("  band MasterData height=400 dataset=Trans\n"
                       "    text x=10 y=0 w=100 h=20 size=8\n      \"Row [Trans.No]\"\n");
    // Rows start at 30, and row n on a page sits at 30 + (n - 1) * 20. Row 12 is at 250 and ends
    // on the footer's 270. Thirty rows fill pages of 12, 12 and 6, which puts row 30 sixth on page
    // 3, at 130. With the 40-point title, page 1 holds rows 1 to 10 from 70. Page 2 ends row 22 at
    // 270, so the 30-point summary moves to page 3. A 400-point band is taller than any page, so
    // each row gets a page of its own.
    const std::vector<Case> cases = {
        {"rows fill the room between header and footer",
         kRows,
         30,
         3,
         {{"Header", 1, 10},
          {"Row 1", 1, 30},
          {"Row 12", 1, 250},
          {"Row 13", 2, 30},
          {"Page 2", 2, 270},
          {"Row 30", 3, 130},
          {"Page 3", 3, 270}}},
        {"a row that just fits stays", kRows, 12, 1, {{"Row 12", 1, 250}}},
        {"one row more starts a page", kRows, 13, 2, {{"Row 13", 2, 30}, {"Page 1", 1, 270}}},
        {"no rows still gives a page", kRows, 0, 1, {{"Header", 1, 10}, {"Page 1", 1, 270}}},
        {"title first, summary moves on when it does not fit",
         title + kRows + summary,
         22,
         3,
         {{"Title", 1, 30},
          {"Row 1", 1, 70},
          {"Row 10", 1, 250},
          {"Row 11", 2, 30},
          {"Row 22", 2, 250},
          {"Summary", 3, 30}}},
        {"summary right under the last row", kRows + summary, 3, 1, {{"Summary", 1, 90}}},
        {"band taller than the page gets a page each",
         tall,
         3,
         3,
         {{"Row 1", 1, 30}, {"Row 2", 2, 30}, {"Row 3", 3, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh data set for each case keeps one case's row position out of the next.
        auto ds = rows(c.rowCount);
        const PreparedReport out = prepare(reportFromSource(kPage + c.bands), ds.get());
        EXPECT_EQ(out.pageCount(), c.pages);
        for (const Check& check : c.checks) {
            Found f = find(out, QString::fromUtf8(check.text));
            ASSERT_NE(f.item, nullptr) << check.text;
            EXPECT_EQ(f.page, check.page) << check.text;
            EXPECT_NEAR(f.item->rect.top(), check.top, 0.01) << check.text;
        }
    }
}

// The text box sits 2 points into a 20-point band and may grow.
TEST_F(Layout, GrowingTextPushesTheNextRowsDown) {
    const QString bands = QStringLiteral("  band MasterData height=20 dataset=Trans\n"
                                         "    text x=10 y=2 w=60 h=16 size=10 sizing=grow\n"
                                         "      \"[Trans.Text]\"\n");
    const QString longText = QStringLiteral("several words that cannot share one narrow line");
    // Only row 2 gets the long text, which is too wide for the 60-point box.
    auto ds = rows(30, longText, 2);
    const PreparedReport out = prepare(reportFromSource(kPage + bands), ds.get());
    Found grown = find(out, QStringLiteral("several"), true);
    ASSERT_NE(grown.item, nullptr);
    const qsizetype lines = grown.item->lines.size();
    EXPECT_GE(lines, 4);
    TextMeasure m;
    FontSpec font;
    // Expected height: the number of lines times the line spacing, plus the padding above and
    // below.
    EXPECT_NEAR(grown.item->rect.height(), lines * m.lineSpacing(font) + 2 * kTextPadY, 0.01);
    for (const PreparedLine& l : grown.item->lines) {
        // Each wrapped line, trimmed of the spaces where it broke, must fit the box width less the
        // padding on both sides.
        EXPECT_LE(m.width(font, l.text.trimmed()), 60 - 2 * kTextPadX + 0.01)
            << l.text.toStdString();
    }
    // Row 3 starts where the grown row ends; later rows follow at 20 points.
    const double row3 = find(out, QStringLiteral("t3")).item->rect.top() - 2;
    // Row 2's band starts at 50 (the header ends at 30, and row 1 takes 20 points). Row 3's band
    // therefore starts after the 2-point box offset plus the grown height.
    EXPECT_NEAR(row3, 50 + 2 + grown.item->rect.height(), 0.01);
    EXPECT_NEAR(find(out, QStringLiteral("t4")).item->rect.top() - 2, row3 + 20, 0.01);
    // The growth costs room: fewer rows on page 1 than the twelve that fit otherwise.
    EXPECT_EQ(find(out, QStringLiteral("t12")).page, 2);
}

TEST_F(Layout, SizingAndAlignment) {
    const Report report = reportFromSource(QStringLiteral(
        "kxreport 1\npage paper=1\n"
        "  text Fit x=40 y=40 w=300 h=20 size=12 sizing=fitwidth fill=white\n    \"Fits [Name]\"\n"
        "  text Fixed x=40 y=80 w=30 h=12 size=12 sizing=fixed\n    \"Much too long for the box\"\n"
        "  text Right x=40 y=120 w=200 h=40 size=10 align=right\n    \"Amount \"\n    \"12.00\"\n"
        "  text Center x=40 y=180 w=200 h=40 size=10 align=center valign=bottom\n    \"Mid\"\n"));
    // Only Name resolves, to "Ann". Returning false marks any other name as unknown.
    const PreparedReport out = prepare(report, nullptr, [](const QString& name, QVariant* v) {
        if (name == u"Name") {
            *v = QStringLiteral("Ann");
            return true;
        }
        return false;
    });
    ASSERT_EQ(out.pageCount(), 1);
    TextMeasure m;
    // f10 is left at its defaults and is measured against the size=10 boxes.
    FontSpec f12;
    f12.size = 12;
    FontSpec f10;
    const auto& items = out.pages[0].items;
    ASSERT_EQ(items.size(), 4);
    // fitwidth sizes the box to the expanded text "Fits Ann" plus the side padding, and it keeps
    // the 20-point height.
    EXPECT_NEAR(items[0].rect.width(), m.width(f12, QStringLiteral("Fits Ann")) + 2 * kTextPadX,
                0.01);
    EXPECT_NEAR(items[0].rect.height(), 20, 0.01);
    EXPECT_FALSE(items[0].clip);
    // fixed keeps the 30-point box and a single line, and clips the rest of the text.
    EXPECT_TRUE(items[1].clip);
    EXPECT_EQ(items[1].lines.size(), 1);
    EXPECT_NEAR(items[1].rect.width(), 30, 0.01);
    // Right alignment ignores the trailing space; each line ends at the right padding.
    EXPECT_NEAR(items[2].lines[0].origin.x() + m.width(f10, QStringLiteral("Amount")),
                240 - kTextPadX, 0.01);
    EXPECT_NEAR(items[2].lines[1].origin.x() + m.width(f10, QStringLiteral("12.00")),
                240 - kTextPadX, 0.01);
    // Centred lines use the full 200-point width with no padding: 40 + (200 - width) / 2.
    EXPECT_NEAR(items[3].lines[0].origin.x(), 40 + (200 - m.width(f10, QStringLiteral("Mid"))) / 2,
                0.01);
    // With valign=bottom, the last line's box ends at the padding above the bottom edge, 180 + 40
    // = 220. origin.y is one ascent below that line's top.
    EXPECT_NEAR(items[3].lines[0].origin.y(), 220 - kTextPadY - m.lineSpacing(f10) + m.ascent(f10),
                0.01);
}

// Without bands, each object prints once, with fields read from the data set's current row.
// Position 3 is the fourth row: No 4, Text t4.
TEST_F(Layout, ReportWithoutBandsPrintsEachObjectOnceFromTheCurrentRecord) {
    const Report report = reportFromSource(QStringLiteral(
        "kxreport 1\npage paper=1\n"
        "  text x=40 y=40 w=300 h=20\n    \"Row [Trans.No]: [Trans.Text] by [Who] [Nobody]|\"\n"
        "  text x=40 y=60 w=300 h=20\n    \"[PWKDB.Trans.No] [Other.Field]\"\n"
        "  rect x=10 y=10 w=4 h=4 fill=black\n"));
    auto ds = rows(5);
    ds->moveTo(3);
    QStringList asked;
    // asked records every name the lookup is given. Names the data set answers, such as Trans.No
    // and Trans.Text, never reach the lookup.
    const PreparedReport out = prepare(report, ds.get(), [&](const QString& name, QVariant* v) {
        asked << name;
        if (name == u"Who" || name == u"PWKDB.Trans.No") {
            *v = name.toUpper();
            return true;
        }
        return false;
    });
    ASSERT_EQ(out.pageCount(), 1);
    ASSERT_EQ(out.pages[0].items.size(), 3);
    // An unknown name such as Nobody prints as nothing, which leaves "WHO |".
    EXPECT_EQ(out.pages[0].items[0].lines[0].text, QStringLiteral("Row 4: t4 by WHO |"));
    EXPECT_EQ(out.pages[0].items[1].lines[0].text, QStringLiteral("PWKDB.TRANS.NO "));
    // PWKDB.Trans.No does not resolve against the Trans data set, so it goes to the lookup.
    // Other.Field is asked for too and prints empty.
    EXPECT_EQ(asked,
              QStringList({QStringLiteral("Who"), QStringLiteral("Nobody"),
                           QStringLiteral("PWKDB.Trans.No"), QStringLiteral("Other.Field")}));
    // Preparing leaves the data set on the row it started from.
    EXPECT_EQ(ds->position(), 3);
}

TEST_F(Layout, AggregatesOverTheDataBand) {
    const QString bands =
        kRows + QStringLiteral("  band ReportSummary height=20\n"
                               "    text x=10 y=0 w=180 h=20 size=8 format=\"0.00\"\n"
                               "      \"[SUM(Trans.Amount)] [COUNT(Trans)] [MIN([Trans.Amount])] "
                               "[max(Trans.Amount)] [AVG(Trans.Amount)] [COUNT(Trans.Missing)]\"\n"
                               "  band PageFooter height=20\n"
                               "    text x=100 y=0 w=90 h=20 size=8\n"
                               "      \"Sub [SUM(Trans.No)] [Line#]\"\n");
    // The C locale makes the "0.00" format print a dot, whatever an earlier test left as the
    // default.
    QLocale::setDefault(QLocale::c());
    auto ds = rows(20);
    ds->moveTo(7);
    // kHeaderOnly plus this page footer: the header ends at 30 and the footer starts at 270. So 12
    // rows fit on page 1, and rows 13 to 20 plus the summary go on page 2.
    const PreparedReport out = prepare(reportFromSource(kHeaderOnly + bands), ds.get());
    ASSERT_EQ(out.pageCount(), 2);
    // 1.5 + 3 + ... + 30 = 315 over 20 rows.
    EXPECT_NE(find(out, QStringLiteral("315.00 20.00 1.50 30.00 15.75 0.00")).item, nullptr);
    // Page totals restart on each page: rows 1..12, then 13..20.
    EXPECT_EQ(find(out, QStringLiteral("Sub 78 12")).page, 1);
    // Page 2 sums 13 + 14 + ... + 20 = 132, while [Line#] keeps counting across pages and reaches
    // 20.
    EXPECT_EQ(find(out, QStringLiteral("Sub 132 20")).page, 2);
    EXPECT_EQ(ds->position(), 7);
    // The data set was put back on row 7, and this was done exactly once.
    EXPECT_EQ(ds->restores, 1);
}

// Thirty rows at 12 per page give 3 pages. [TotalPages] makes the preparer run a first pass that
// reports a total of 0, then a final pass that reports 3.
TEST_F(Layout, TotalPagesTakesTwoPassesAndProgressCanCancel) {
    const QString footer = QStringLiteral("  band PageFooter height=20\n"
                                          "    text x=100 y=0 w=90 h=20 size=8\n"
                                          "      \"[Page#] of [TotalPages]\"\n");
    auto ds = rows(30);
    const Report report = reportFromSource(kHeaderOnly + kRows + footer);
    ReportPreparer preparer(report, lookupOf({ds.get()}), {});
    EXPECT_TRUE(preparer.usesTotalPages());
    std::vector<std::tuple<int, int, int>> seen;
    preparer.setProgress([&](const PrepareProgress& p) {
        seen.emplace_back(p.pass, p.page, p.total);
        return true;
    });
    PreparedReport out;
    ASSERT_TRUE(preparer.prepare(&out));
    EXPECT_EQ(out.pageCount(), 3);
    EXPECT_EQ(find(out, QStringLiteral("2 of 3")).page, 2);
    using P = PrepareProgress;
    const std::vector<std::tuple<int, int, int>> expected = {
        {P::FirstPass, 1, 0}, {P::FirstPass, 2, 0}, {P::FirstPass, 3, 0},
        {P::FinalPass, 1, 3}, {P::FinalPass, 2, 3}, {P::FinalPass, 3, 3}};
    EXPECT_EQ(seen, expected);

    // Without [TotalPages] a single pass runs. The callback returns true on its first call and
    // false on its second, and that false cancels the preparation.
    ReportPreparer oneShot(reportFromSource(kPage + kRows), lookupOf({ds.get()}), {});
    EXPECT_FALSE(oneShot.usesTotalPages());
    int calls = 0;
    oneShot.setProgress([&](const PrepareProgress& p) {
        EXPECT_EQ(p.pass, PrepareProgress::OnePass);
        return ++calls < 2;
    });
    ds->moveTo(5);
    // A cancelled prepare returns false and leaves out with no pages, though out held three
    // before. It also puts the data set back on row 5.
    EXPECT_FALSE(oneShot.prepare(&out));
    EXPECT_EQ(out.pageCount(), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ds->position(), 5);
}

// A 100 x 50 picture is scaled to fit its box at the top left. Width 108 gives height 54 in the
// 108 x 117 box, and width 40 gives height 20 in the 40 x 200 box.
TEST_F(Layout, PicturesKeepProportionsAtTheTopLeft) {
    QImage wide(100, 50, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    MemoryDataSet ds(QStringLiteral("StatementDetails"), {QStringLiteral("BankLogo")});
    ds.addRow({png});
    // The second row holds bytes that Qt cannot read as a picture.
    ds.addRow({QByteArray("not a picture")});
    const Report report = reportFromSource(QStringLiteral(
        "kxreport 1\npage paper=1\n"
        "  picture x=459 y=45 w=108 h=117 field=\"[StatementDetails.BankLogo]\" fill=white\n"
        "  picture x=10 y=10 w=40 h=200 field=StatementDetails.BankLogo\n"
        "  picture x=10 y=300 w=40 h=40 file=\"/nonexistent.png\"\n"));
    PreparedReport out = prepare(report, &ds);
    const auto& items = out.pages[0].items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].imageRect, QRectF(459, 45, 108, 54));
    EXPECT_EQ(items[1].imageRect, QRectF(10, 10, 40, 20));
    // A file that does not exist gives a null image.
    EXPECT_TRUE(items[2].image.isNull());
    // On the second row the picture is null, but the box still gets its white fill.
    ds.moveTo(1);
    out = prepare(report, &ds);
    EXPECT_TRUE(out.pages[0].items[0].image.isNull());
    EXPECT_EQ(out.pages[0].items[0].fill, QColor(Qt::white));

    // A decoder of the application reads what Qt cannot.
    ReportPreparer withDecoder(report, lookupOf({&ds}), {});
    QList<QByteArray> asked;
    // The decoder is called with field bytes that Qt could not read. Its 10 x 40 result is limited
    // by the 117-point height, so the width becomes 10 * 117 / 40 = 117 / 4.
    withDecoder.setImageDecoder([&](const QByteArray& bytes) {
        asked << bytes;
        QImage tall(10, 40, QImage::Format_RGB32);
        tall.fill(Qt::green);
        return tall;
    });
    // ds is still on its second row, so both field pictures carry the bytes that are not a
    // picture.
    ASSERT_TRUE(withDecoder.prepare(&out));
    // Both field pictures ask; the missing file has no bytes to ask about.
    EXPECT_EQ(asked, QList<QByteArray>({QByteArray("not a picture"), QByteArray("not a picture")}));
    EXPECT_EQ(out.pages[0].items[0].imageRect, QRectF(459, 45, 117 / 4.0, 117));
}

TEST(ValueFormat, Cases) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        QVariant value;
        const char* format;
        const char* expected;
    };
    // An empty format prints the value as it is. "#" drops a zero digit and "0" keeps it, so 0.5
    // gives ".5" under "#.##" and 7 gives "007". -0.001 rounds to 0.00 with no sign, and text
    // around the pattern stays. A string that reads as a number is rounded like one (42.125 gives
    // 42.13); any other string prints unchanged.
    const Case cases[] = {
        {QVariant(), "0.00", ""},
        {1234.5, "", "1234.5"},
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234567.891, "#,##0.00", "-1,234,567.89"},
        {0.5, "#.##", ".5"},
        {0.5, "0.0#", "0.5"},
        {2.0, "0.0#", "2.0"},
        {7, "000", "007"},
        {-0.001, "0.00", "0.00"},
        {12.5, "$#,##0.00 net", "$12.50 net"},
        {QStringLiteral("42.125"), "0.00", "42.13"},
        {QStringLiteral("$1,234.00"), "0.00", "$1,234.00"},
        {QStringLiteral("as entered"), "", "as entered"},
        {QDate(2024, 3, 5), "dd.MM.yyyy", "05.03.2024"},
        {QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9)), "h:mm:ss", "15:07:09"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.format)).toStdString(), c.expected)
            << c.format << " " << c.value.toString().toStdString();
    }
    // The grouping and decimal marks come from the default locale, and German swaps them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatValue(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
    // The default locale is global, so it is reset for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

// paper=0 takes its size from the printer paper, while the second page asks for paper 9 itself.
TEST_F(Layout, PrinterPaperForPagesThatAskForIt) {
    const Report report =
        reportFromSource(QStringLiteral("kxreport 1\npage paper=0 margins=20,20,20,20\n"
                                        "  band PageFooter height=20\n"
                                        "    text x=20 y=0 w=100 h=20\n      \"Foot\"\n"
                                        "page paper=9\n"));
    ReportPreparer preparer(report, {}, {});
    PreparedReport out;
    ASSERT_TRUE(preparer.prepare(&out));
    EXPECT_EQ(out.pages[0].paperSize, QSizeF(612, 792)); // Letter until a printer says otherwise
    // Footer top: the paper height less the 20-point bottom margin and the 20-point footer, 792 -
    // 40.
    EXPECT_NEAR(find(out, QStringLiteral("Foot")).item->rect.top(), 792 - 20 - 20, 0.01);
    preparer.setPrinterPaper(paperSizeForCode(9));
    // The same preparer runs again into the same out, now with printer paper set. That paper
    // reaches page 1 and the footer moves with its height.
    ASSERT_TRUE(preparer.prepare(&out));
    EXPECT_EQ(out.pages[0].paperSize, paperSizeForCode(9));
    EXPECT_NEAR(find(out, QStringLiteral("Foot")).item->rect.top(),
                paperSizeForCode(9).height() - 40, 0.01);
    EXPECT_EQ(out.pages[1].paperSize, paperSizeForCode(9));
}

// Each Accounts row is followed by every Trans row, and [Line#] restarts at 1 under each master.
// The MasterHeader prints once before them and the MasterFooter once after them, counting 2
// accounts and 6 detail rows in all.
TEST_F(Layout, DetailRowsUnderEachMasterRow) {
    const Report report = reportFromSource(
        kHeaderOnly +
        QStringLiteral(
            "  band MasterHeader height=10\n"
            "    text x=10 y=0 w=100 h=10\n      \"Head\"\n"
            "  band MasterData height=10 dataset=Accounts\n"
            "    text x=10 y=0 w=100 h=10\n      \"Account [Accounts.No]\"\n"
            "  band DetailData height=10 dataset=Trans\n"
            "    text x=20 y=0 w=100 h=10\n      \"[Accounts.No]/[Trans.No] [Line#]\"\n"
            "  band MasterFooter height=10\n"
            "    text x=10 y=0 w=100 h=10\n      \"[COUNT(Accounts)] [COUNT(Trans)]\"\n"));
    MemoryDataSet accounts(QStringLiteral("Accounts"), {QStringLiteral("No")});
    accounts.addRow({1});
    accounts.addRow({2});
    auto trans = rows(3);
    ReportPreparer preparer(report, lookupOf({&accounts, trans.get()}), {});
    PreparedReport out;
    ASSERT_TRUE(preparer.prepare(&out));
    QStringList texts;
    for (const PreparedItem& it : out.pages[0].items) {
        // value(0) gives an empty line for an item that has none.
        texts << it.lines.value(0).text;
    }
    EXPECT_EQ(texts, QStringList({"Head", "Account 1", "1/1 1", "1/2 2", "1/3 3", "Account 2",
                                  "2/1 1", "2/2 2", "2/3 3", "2 6"}));
}
