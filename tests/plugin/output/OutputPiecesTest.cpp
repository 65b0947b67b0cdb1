// Export and print internals linked directly: CSV text rules, markup pieces,
// placeholders, and exports of a grid with a hidden column in the middle.
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/HostString.h"
#include "plugin/base/HostLink.h"
#include "plugin/host/Dispatch.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/DatabaseRegistry.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/output/CsvText.h"
#include "plugin/output/DBExport.h"
#include "plugin/output/PrintUnit.h"
#include "tests/plugin/output/XmlLint.h"
#include "tests/support/InProcessHost.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>

namespace kx::plugin {
namespace {

// Every logical line of data with the physical line it starts on.
std::vector<std::pair<QString, int>> ReadAllLines(QByteArray data, const char* delimiter) {
    // data is taken by value, which gives QBuffer a writable local array to point at for as long
    // as the reader runs.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CsvLineReader reader(buffer, delimiter);
    std::vector<std::pair<QString, int>> lines;
    QString line;
    int number = 0;
    // Next fills line with one logical line and number with the physical line it starts on; it
    // returns false after the last line.
    while (reader.Next(line, number)) {
        lines.emplace_back(line, number);
    }
    return lines;
}

TEST(CsvText, SplitsAtDelimitersOutsideQuotes) {
    struct Case {
        const char* line;
        const char* delimiter;
        QStringList pieces;
    };
    // The cases show that unquoted pieces are trimmed, blanks inside quotes stay, doubled quotes
    // inside quotes become one, a delimiter can be several characters, and an empty line gives one
    // empty piece.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {" a , \"b,c\" ,\"\"", ",", {"a", "b,c", ""}},
        {"\"say \"\"hi\"\"\",x", ",", {"say \"hi\"", "x"}},
        {"1||\"a||b\"||", "||", {"1", "a||b", ""}},
        {"x;y", ";", {"x", "y"}},
        {"\"multi\r\nline\"\tz", "\t", {"multi\r\nline", "z"}},
        {"", ",", {""}},
        {"a,b", "", {"a", "b"}}, // an empty delimiter counts as a comma
        // A quote inside an unquoted piece is plain text.
        {"12\" pipe,3", ",", {"12\" pipe", "3"}},
        {"a\"b,c\"d,\"e\"", ",", {"a\"b", "c\"d", "e"}},
        {"  \"x,y\"  ,z\"", ",", {"x,y", "z\""}},
        {"\ta\"\t \"b\"", "\t", {"", "a\"", "b"}},
        // Blanks inside quotes stay; unquoted values are trimmed.
        {" \" a \" , b ,\"\t\"", ",", {" a ", "b", "\t"}},
        {"\"a|\"||b", "||", {"a|", "b"}},
    };
    for (const Case& c : cases) {
        // The failing line is streamed into the message, so a broken case can be identified.
        EXPECT_EQ(SplitCsvLine(QString::fromUtf8(c.line), QString::fromUtf8(c.delimiter)), c.pieces)
            << c.line;
    }
    // QuoteCsv wraps the value in quotes and doubles each quote inside it.
    EXPECT_EQ(QuoteCsv("a\"b"), "\"a\"\"b\"");
}

TEST(CsvText, QuotesWhatTheImportWouldNotReadBackWhole) {
    struct Case {
        const char* value;
        const char* delimiter;
        bool quoted;
    };
    // The cases show quoting for a value that holds a character of the delimiter, a CR, an LF or a
    // quote, or that begins or ends with a blank or tab. An inner blank and an empty value need no
    // quotes.
    const Case cases[] = {
        {"a||b", "||", true}, {"a|b", "||", true}, {"a|", "||", true},  {"a,b", "||", false},
        {"a\nb", ",", true},  {"a\rb", ",", true}, {"a\"b", ",", true}, {" a", ",", true},
        {"a ", ",", true},    {"a\t", ",", true},  {"a b", ",", false}, {"", ",", false},
        {"bar", "ab", true},  {"cd", "ab", false}, {"x;y", ";", true},  {"x y", " ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvNeedsQuotes(QString::fromUtf8(c.value), QString::fromUtf8(c.delimiter)),
                  c.quoted)
            << c.value << " with " << c.delimiter;
    }
}

TEST(CsvText, ReadsLogicalLinesAcrossBlocks) {
    // A CR LF split between two 16 KB blocks, a quoted value over two lines,
    // a lone LF ending a line and a last line without a line break.
    QByteArray data(16 * 1024 - 1, 'x');
    data += "\r\n\"two\r\nlines\",a\nb\r\nlast";
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    CsvLineReader reader(buffer, ",");
    QString line;
    int number = 0;
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line.size(), 16 * 1024 - 1);
    // The CR LF split across the two blocks still counts as a single line break.
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line, "\"two\r\nlines\",a");
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line, "b");
    EXPECT_EQ(number, 4);
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line, "last");
    // The text after the final break is still returned, without any line break of its own.
    EXPECT_EQ(number, 5);
    EXPECT_FALSE(reader.Next(line, number));
}

TEST(CsvText, EndsLinesAtCrLfLfOrCr) {
    struct Case {
        QByteArray data;
        std::vector<std::pair<QString, int>> lines; // text, first physical line
    };
    const Case cases[] = {
        {"a\nb\n", {{"a", 1}, {"b", 2}}},
        {"a\rb\r\n\nc", {{"a", 1}, {"b", 2}, {"", 3}, {"c", 4}}},
        {"\"1\n2\r3\r\n4\",x\ny", {{"\"1\n2\r3\r\n4\",x", 1}, {"y", 5}}},
        {"\r\r", {{"", 1}, {"", 2}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAllLines(c.data, ","), c.lines) << c.data.toStdString();
    }
}

TEST(CsvText, JoinsLinesOnlyWhileAQuotedValueIsOpen) {
    struct Case {
        QByteArray data;
        const char* delimiter;
        QStringList lines;
    };
    const Case cases[] = {
        {"12\" pipe,1\nb,2\nc,3", ",", {"12\" pipe,1", "b,2", "c,3"}},
        {"a,\"x\"\"\ny\",b\nc", ",", {"a,\"x\"\"\ny\",b", "c"}},
        {"a, \"x\ny\"\nc", ",", {"a, \"x\ny\"", "c"}},
        {"\"a\"b\"\nc", ",", {"\"a\"b\"", "c"}},
        {"a;\"x;\ny\";\"\nz\"\nc", ";", {"a;\"x;\ny\";\"\nz\"", "c"}},
        {"1||\"|\n|\"||2\n3", "||", {"1||\"|\n|\"||2", "3"}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        for (const auto& [line, number] : ReadAllLines(c.data, c.delimiter)) {
            lines << line;
        }
        EXPECT_EQ(lines, c.lines) << c.data.toStdString();
    }
}

// Files without a byte-order mark that are not UTF-8 are read as Windows-1252,
// which Qt decodes only through ICU: this checks that it is there and exact.
TEST(CsvText, ReadsWindows1252WhenNotUtf8) {
    // data gets each defined byte from 0x80 to 0xFF once, and expected gets the character it must
    // decode to.
    QByteArray data;
    QString expected;
    const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int b = 0x80; b <= 0xFF; ++b) {
        // Bytes from 0xA0 up decode to the code point of the same value; bytes below that take
        // their entry from high.
        const char16_t c = b < 0xA0 ? high[b - 0x80] : char16_t(b);
        if (c) { // the five bytes the code page leaves undefined are left out
            data += char(b);
            expected += QChar(c);
        }
    }
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    CsvLineReader reader(buffer, ",");
    QString line;
    int number = 0;
    // None of these bytes is a CR, LF, comma or quote, so the whole input is one logical line.
    ASSERT_TRUE(reader.Next(line, number));
    EXPECT_EQ(line, expected);
}

TEST(MarkupPieces, SizesColoursNamesAndValues) {
    // The pairs show that 8 points and below give size 1, 9 to 10 give 2, 12 gives 3, 13 to 17
    // give 4, 18 to 23 give 5, 24 to 35 give 6, and 36 and up give 7. Negative sizes are taken by
    // their magnitude.
    const std::pair<int, int> sizes[] = {{0, 1},  {8, 1},  {9, 2},  {10, 2}, {12, 3},
                                         {13, 4}, {17, 4}, {18, 5}, {23, 5}, {24, 6},
                                         {35, 6}, {36, 7}, {-9, 2}, {-40, 7}};
    for (auto [points, size] : sizes) {
        EXPECT_EQ(HtmlFontSize(points), size) << points;
    }
    // Each channel is written as two lowercase hex digits, with no leading '#'.
    EXPECT_EQ(HtmlColor(QColor(255, 10, 0)), "ff0a00");
    QFont f;
    // A plain font adds no style. Each set flag adds a declaration, and underline and strike-out
    // share one TEXT-DECORATION.
    EXPECT_EQ(CssFontStyle(f), "");
    f.setBold(true);
    f.setUnderline(true);
    f.setStrikeOut(true);
    EXPECT_EQ(CssFontStyle(f), "FONT-WEIGHT: bold; TEXT-DECORATION: underline line-through; ");
    // <, ", & and > become entities, while the apostrophe stays as it is. Tab, CR and LF become
    // numeric references, so an XML parser does not normalise them to blanks. Everything else,
    // U+0085 included, is written as UTF-8.
    EXPECT_EQ(
        XmlAttributeValue(QString::fromUtf8("<\"&'>\u00e9\u03a9\t\r\n\U0001F600\u0085")),
        QByteArray("&lt;&quot;&amp;'&gt;\xc3\xa9\xce\xa9&#9;&#13;&#10;\xf0\x9f\x98\x80\xc2\x85"));
    // Characters XML 1.0 cannot carry at all, not even as references.
    for (const QString& bad : {QString("a\x01"), QString("\x1f"), QString(QChar(0xFFFE)),
                               QString(QChar(0xD800)) + "x", QString(QChar(0xDC00))}) {
        EXPECT_THROW(XmlAttributeValue(bad), std::invalid_argument) << bad.toStdString();
    }
    EXPECT_EQ(XmlFieldType(kx::dataset::ftString), "WideString");
    EXPECT_EQ(XmlFieldType(kx::dataset::ftAutoInc), "AutoInc");
}

TEST(MarkupPieces, XmlNamesAreValidAndReadBackToTheirCaptions) {
    struct Case {
        QString caption;
        QString name;
    };
    const Case cases[] = {
        {"Home Town", "Home_x0020_Town"},
        {"1st", "_x0031_st"},
        {"-a", "_x002D_a"},
        {".a", "_x002E_a"},
        {"a1-.\u00b7", "a1-.\u00b7"}, // allowed after the first character
        {"N\u00ba Cliente", "N_x00BA__x0020_Cliente"},
        {"Largo \u00b5m", "Largo_x0020__x00B5_m"},
        {"\u00d7\u00f7", "_x00D7__x00F7_"},
        {"Gr\u00f6\u00dfe \u03a9", "Gr\u00f6\u00dfe_x0020_\u03a9"},
        {"\u0301a\u0301", "_x0301_a\u0301"}, // a combining mark cannot start a name
        {"a:b", "a_x003A_b"},
        {"<&>\"'", "_x003C__x0026__x003E__x0022__x0027_"},
        {"a_xb", "a_x005F_xb"},
        {"_x0041_", "_x005F_x0041_"},
        {"_X0041_ a_b", "_X0041__x0020_a_b"},
        {"xmlns", "_x0078_mlns"},
        {"XML_id", "_x0058_ML_id"},
        {"xm", "xm"},
        {"\U0001F600 Smile", "\U0001F600_x0020_Smile"},
        {"Smile \U0001F600", "Smile_x0020_\U0001F600"},
        {"Bell\aRing", "Bell_x0007_Ring"},
        {"a\U000F0001", "a_x000F0001_"},
        {"a" + QString(QChar(0xD800)) + "b", "a_xD800_b"},
        {QString("a\x01\x7f"), "a_x0001__x007F_"},
        {"", "_"},
        {"_", "_x005F_"},
        {"__", "__"},
    };
    // Inserting each name into the set checks that no two captions give the same name.
    std::set<QString> names;
    QString doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const QString name = XmlName(c.caption);
        EXPECT_EQ(name.toStdString(), c.name.toStdString());
        EXPECT_EQ(XmlNameCaption(name).toStdString(), c.caption.toStdString());
        EXPECT_TRUE(names.insert(name).second);
        // Each name is used both as an element name and as an attribute name, so the strict parse
        // below covers both uses.
        doc += "<" + name + " " + name + "=\"\"/>\n";
    }
    doc += "</r>\n";
    // Every name is one a strict parser takes, as element and attribute.
    EXPECT_EQ(kx::test::RunXmlLint({"--noout", "-"}, doc.toUtf8()).complaints, "")
        << doc.toStdString();
    // Names no caption gives are read as they stand.
    EXPECT_EQ(XmlNameCaption("a_x41_b_x00G1_c_x"), "a_x41_b_x00G1_c_x");
    // _x00110000_ lies above the Unicode range, so it stays literal, while the _x0041_ after it
    // still decodes to A.
    EXPECT_EQ(XmlNameCaption("_x00110000__x0041_"), "_x00110000_A");
}

TEST(PrintPieces, PlaceholdersAreReplacedInOrder) {
    // The fixed UTC time makes the run the same every time; for &d and &T the test checks only
    // that the placeholder was replaced.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    // &p takes the page number (2) and &N the page count (7).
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
        // The static local is built once for the whole suite and lives until the process exits.
        static QApplication app(argc, argv);
    }
    void SetUp() override {
        kx::test::InstallInProcessHost();
        // The registry is freed in TearDown, so each test starts with an empty one.
        CreateDatabaseRegistry();
        const QString path = dir_.filePath("h.mdb");
        const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
        kx::data::createDatabase(jet);
        kx::data::Connection c;
        c.open(jet);
        // Secret is the middle of the three columns; SetUp hides it below.
        c.execute("CREATE TABLE T (ID COUNTER PRIMARY KEY, Secret TEXT(20), Name TEXT(20))");
        c.execute("INSERT INTO T (Secret, Name) VALUES ('s1', 'one')");
        c.execute("INSERT INTO T (Secret, Name) VALUES ('s2', 'two')");
        c.close();
        // Action 200 is given the ID and the file path, and 202 the ID, the table and an empty
        // last parameter. After that, the registry must hold table T.
        ASSERT_TRUE(Exec(200, {"DB", path.toStdString()}));
        ASSERT_TRUE(Exec(202, {"DB", "T", ""}));
        t_ = Databases().Find("DB")->FindTable("T");
        ASSERT_TRUE(t_);
        // Column 1 is Secret (ID, Secret, Name); ApplyColumns is called afterwards so the grid
        // takes the change.
        t_->DBGrid().Columns()[1].visible = false;
        t_->DBGrid().ApplyColumns();
    }
    void TearDown() override { FreeDatabaseRegistry(); }

    static bool Exec(int action, const std::vector<std::string>& p) {
        std::vector<const char*> params;
        for (const std::string& s : p) {
            params.push_back(s.c_str());
        }
        // The array is padded to six entries with empty strings; the pointers stay valid because p
        // outlives the call.
        params.resize(6, "");
        return ExecAction(action, params.data());
    }
    QByteArray Export(int action, const std::string& options) {
        // Every export writes to the same file "out", and the file is read back straight after.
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
    // The hidden column is dropped from both the header and the rows, and lines end with CR LF.
    EXPECT_EQ(Export(228, "IncludeFieldNames=True"), "ID,Name\r\n1,one\r\n2,two\r\n");
    // IncludeHidden brings Secret back, and Range=Current limits the output to the current record,
    // here the first one.
    EXPECT_EQ(Export(228, "IncludeHidden=True;Range=Current"), "1,s1,one\r\n");
    const QByteArray html = Export(226, "");
    // Class names keep the column's original index, so the hidden column leaves a gap at 1 instead
    // of renumbering Name. The ID column is right-aligned and the text column left-aligned.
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
    // Export is called a second time so the message of the exception can be checked.
    try {
        e.Export();
    } catch (const EDBExportDBGridException& error) {
        EXPECT_STREQ(error.what(), "No grid assigned");
    }
    // A silent exporter records a failure and writes nothing.
    e.Grid = &t_->DBGrid();
    e.FileName = dir_.filePath("no/such/folder/x.html");
    // The exporter starts silent: a path in a folder that does not exist makes Export return false
    // and keep the message. Once Silent is off, the same failure throws.
    EXPECT_FALSE(e.Export());
    EXPECT_NE(e.LastExceptionMessage(), "");
    e.Silent = false;
    EXPECT_ANY_THROW(e.Export());
}

} // namespace
} // namespace kx::plugin
