// Export and print internals linked directly: CSV text rules, markup pieces,
// placeholders, and exports of a grid with a hidden column in the middle.
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/HostString.h"
#include "plugin/database/DBForm.h"
#include "plugin/database/DatabaseRegistry.h"
#include "plugin/host/Dispatch.h"
#include "plugin/host/HostLink.h"
#include "plugin/output/CsvText.h"
#include "plugin/output/DBExport.h"
#include "plugin/output/PrintUnit.h"
#include "plugin/tables/DBTable.h"
#include "plugin/tables/TableGrid.h"
#include "tests/support/InProcessHost.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace kx::plugin {
namespace {

TEST(CsvText, SplitsAtDelimitersOutsideQuotes) {
    struct Case {
        const char* line;
        const char* delimiter;
        QStringList pieces;
    };
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {" a , \"b,c\" ,\"\"", ",", {"a", "b,c", ""}},
        {"\"say \"\"hi\"\"\",x", ",", {"say \"hi\"", "x"}},
        {"1||\"a||b\"||", "||", {"1", "a||b", ""}},
        {"x;y", ";", {"x", "y"}},
        {"\"multi\r\nline\"\tz", "\t", {"multi\r\nline", "z"}},
        {"", ",", {""}},
        {"a,b", "", {"a", "b"}}, // an empty delimiter counts as a comma
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCsvLine(QString::fromUtf8(c.line), QString::fromUtf8(c.delimiter)), c.pieces)
            << c.line;
    }
    EXPECT_EQ(QuoteCsv("a\"b"), "\"a\"\"b\"");
    EXPECT_TRUE(CsvNeedsQuotes("a||b", "||"));
    EXPECT_FALSE(CsvNeedsQuotes("a|b", "||"));
    EXPECT_TRUE(CsvNeedsQuotes("a\nb", ","));
}

TEST(CsvText, ReadsLogicalLinesAcrossBlocks) {
    // A CR LF split between two 16 KB blocks, a quoted value over two lines,
    // a lone LF inside a line and a last line without CR LF.
    QByteArray data(16 * 1024 - 1, 'x');
    data += "\r\n\"two\r\nlines\",a\nb\r\nlast";
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    CsvLineReader reader(buffer);
    QString line;
    int number = 0;
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line.size(), 16 * 1024 - 1);
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line, "\"two\r\nlines\",a\nb");
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line, "last");
    EXPECT_EQ(number, 4);
    EXPECT_FALSE(reader.Next(line, number));
}

TEST(MarkupPieces, SizesColoursNamesAndValues) {
    const std::pair<int, int> sizes[] = {{0, 1},  {8, 1},  {9, 2},  {10, 2}, {12, 3},
                                         {13, 4}, {17, 4}, {18, 5}, {23, 5}, {24, 6},
                                         {35, 6}, {36, 7}, {-9, 2}, {-40, 7}};
    for (auto [points, size] : sizes) {
        EXPECT_EQ(HtmlFontSize(points), size) << points;
    }
    EXPECT_EQ(HtmlColor(QColor(255, 10, 0)), "ff0a00");
    QFont f;
    EXPECT_EQ(CssFontStyle(f), "");
    f.setBold(true);
    f.setUnderline(true);
    f.setStrikeOut(true);
    EXPECT_EQ(CssFontStyle(f), "FONT-WEIGHT: bold; TEXT-DECORATION: underline line-through; ");
    EXPECT_EQ(XmlName("Home Town"), "Home_x0020_Town");
    EXPECT_EQ(XmlName("1st"), "_x0031_st");
    EXPECT_EQ(XmlName("a_xb"), "a_x005F_xb");
    EXPECT_EQ(XmlName(""), "_");
    EXPECT_EQ(XmlAttributeValue(QString::fromUtf8("<\"&\u00e9\u03a9\t\x01")),
              QByteArray("&lt;&quot;&amp;\xe9&#937;&#9;?"));
    EXPECT_EQ(XmlFieldType(kx::dataset::ftString), "WideString");
    EXPECT_EQ(XmlFieldType(kx::dataset::ftAutoInc), "AutoInc");
}

TEST(PrintPieces, PlaceholdersAreReplacedInOrder) {
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    EXPECT_EQ(TPrintReport::ExpandPlaceholders("Page &p of &N", 2, 7, t), "Page 2 of 7");
    // The page placeholder goes first, so "&&p" is an ampersand and the number.
    EXPECT_EQ(TPrintReport::ExpandPlaceholders("&&p &&x", 3, 3, t), "&3 &x");
    EXPECT_FALSE(TPrintReport::ExpandPlaceholders("&d", 1, 1, t).contains('&'));
    EXPECT_FALSE(TPrintReport::ExpandPlaceholders("&T", 1, 1, t).contains('&'));
}

// --- exports of a real table object with a hidden middle column

using kx::test::g_vars;

class HiddenColumnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "pieces";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
    void SetUp() override {
        kx::test::InstallInProcessHost();
        CreateDatabaseRegistry();
        const QString path = dir_.filePath("h.mdb");
        const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
        kx::data::createDatabase(jet);
        kx::data::Connection c;
        c.open(jet);
        c.execute("CREATE TABLE T (ID COUNTER PRIMARY KEY, Secret TEXT(20), Name TEXT(20))");
        c.execute("INSERT INTO T (Secret, Name) VALUES ('s1', 'one')");
        c.execute("INSERT INTO T (Secret, Name) VALUES ('s2', 'two')");
        c.close();
        ASSERT_TRUE(Exec(200, {"DB", path.toStdString()}));
        ASSERT_TRUE(Exec(202, {"DB", "T", ""}));
        t_ = Databases().Find("DB")->FindTable("T");
        ASSERT_TRUE(t_);
        t_->DBGrid().Columns()[1].visible = false;
        t_->DBGrid().ApplyColumns();
    }
    void TearDown() override { FreeDatabaseRegistry(); }

    static bool Exec(int action, const std::vector<std::string>& p) {
        std::vector<const char*> params;
        for (const std::string& s : p) {
            params.push_back(s.c_str());
        }
        params.resize(6, "");
        return ExecAction(action, params.data());
    }
    QByteArray Export(int action, const std::string& options) {
        const std::string file = dir_.filePath("out").toStdString();
        EXPECT_TRUE(Exec(action, {"DB", "T", file, options}));
        EXPECT_EQ(g_vars["[vrnError]"], "");
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    TADOTableForm* t_ = nullptr;
};

TEST_F(HiddenColumnTest, HiddenColumnIsLeftOutUnlessAskedFor) {
    EXPECT_EQ(Export(228, "IncludeFieldNames=True"), "ID,Name\r\n1,one\r\n2,two\r\n");
    EXPECT_EQ(Export(228, "IncludeHidden=True;Range=Current"), "1,s1,one\r\n");
    const QByteArray html = Export(226, "");
    EXPECT_TRUE(html.contains(".Column0 {TEXT-ALIGN: right;}\r\n.Column2 {TEXT-ALIGN: left;}"))
        << html.toStdString();
    EXPECT_FALSE(html.contains("column1"));
    EXPECT_TRUE(html.contains("<td class=\"column0\">2</td><td class=\"column2\">two</td>"));
    const QByteArray xml = Export(227, "");
    EXPECT_FALSE(xml.contains("Secret"));
    EXPECT_TRUE(
        Export(227, "IncludeHidden=Yes").contains("<ROW ID=\"1\" Secret=\"s1\" Name=\"one\"/>"));
}

TEST_F(HiddenColumnTest, ExporterNeedsAGridWithData) {
    TDBGridHTMLExport e;
    EXPECT_THROW(e.Export(), EDBExportDBGridException);
    try {
        e.Export();
    } catch (const EDBExportDBGridException& error) {
        EXPECT_STREQ(error.what(), "No grid assigned");
    }
    // A silent exporter records a failure and writes nothing.
    e.Grid = &t_->DBGrid();
    e.FileName = dir_.filePath("no/such/folder/x.html");
    EXPECT_FALSE(e.Export());
    EXPECT_NE(e.LastExceptionMessage(), "");
    e.Silent = false;
    EXPECT_ANY_THROW(e.Export());
}

} // namespace
} // namespace kx::plugin
