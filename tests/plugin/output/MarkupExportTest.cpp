// HTML pages and XML data packets through the test host.
#include "tests/plugin/output/OutputHostFixture.h"
#include "tests/plugin/output/XmlLint.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <map>

namespace {

using kx::test::OutputHostTest;

// Adds nothing to the host fixture; StrictMarkupTest builds on it to add its own one-row table.
class MarkupExportTest : public OutputHostTest {};

// The opening tag of the table each page writes before its rows, ended by CRLF as every line of
// the page is; expected pages are built from it.
const char* kTable = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n";

// The first Clients row's cells as a page writes them: Amount shows the raw value 10.5, the memo
// keeps its CRLF inside the cell, and the empty seventh column gets &nbsp; so the cell is not
// blank.
QString AnnCells() {
    return "<td class=\"column0\">1</td><td class=\"column1\">Ann</td>"
           "<td class=\"column2\">10.5</td><td class=\"column3\">1</td>"
           "<td class=\"column4\">True</td><td class=\"column5\">line1\r\nline2</td>"
           "<td class=\"column6\">&nbsp;</td><td class=\"column7\">Oslo</td>";
}

// The title option goes through escaping as well as the rows: "A & B" must come out as "A &amp; B"
// inside the title element.
TEST_F(MarkupExportTest, DefaultHtmlHasStyleHeadingsAndEscapedRows) {
    const std::string file = Path("list.html");
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML", {file, "Title=A & B"}));
    ASSERT_EQ(Error(), "");
    const QString html = QString::fromUtf8(Read(file));
    EXPECT_TRUE(html.startsWith("<html><head><meta http-equiv=\"Content-Type\" "
                                "content=\"text/html; charset=utf-8\"><title>A &amp; B</title>\r\n"
                                "<style type=text/css>\r\n.odd {FONT-FAMILY: "))
        << html.toStdString();
    // Without alternate colours the even rows look like the odd ones.
    static const QRegularExpression odd(
        "\\.odd( \\{FONT-FAMILY: [^;]+; FONT-SIZE: \\d+pt; +COLOR: #[0-9a-f]{6}; "
        "BACKGROUND: #[0-9a-f]{6};\\})\r\n\\.even(.*)\r\n");
    // Group 1 is the body of the .odd rule and group 2 the rest of the .even line, so equal
    // captures mean both classes give the same font, size, colour and background.
    const auto m = odd.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_EQ(m.captured(1), m.captured(2));
    // One alignment rule per column index, 0 to 7, for the eight Clients columns.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(html.contains(QRegularExpression(
            QString("\r\n\\.Column%1 \\{TEXT-ALIGN: (left|right|center);\\}\r\n").arg(i))))
            << i;
    }
    // The style block ends with the last column rule, then the body opens straight into the table
    // and the heading row's first cell.
    EXPECT_TRUE(html.contains(".Column7 {TEXT-ALIGN: left;}\r\n\r\n</style>\r\n</head><body>\r\n"
                              "\r\n" +
                              QString(kTable) + "<tr>\r\n<th bgcolor=\"#"));
    // The last heading cell is Home Town, left-aligned, with an HTML font size in the 1 to 7
    // range; the heading row's closing tag follows it.
    static const QRegularExpression th(
        "<th bgcolor=\"#[0-9a-f]{6}\" align=\"left\"><font face=\"[^\"]+\" color=\"#[0-9a-f]{6}\" "
        "size=\"[1-7]\">Home Town</font></th>\r\n</tr>\r\n");
    EXPECT_TRUE(html.contains(th)) << html.toStdString();
    // Data rows start right after the heading row, the first with class odd; the classes then
    // alternate, as the next two checks show.
    EXPECT_TRUE(html.contains("</tr>\r\n<tr class=\"odd\">" + AnnCells() + "</tr>\r\n"));
    EXPECT_TRUE(html.contains("<tr class=\"even\"><td class=\"column0\">2</td>"
                              "<td class=\"column1\">Bob, Jr.</td>"));
    EXPECT_TRUE(html.contains("<tr class=\"odd\"><td class=\"column0\">3</td>"
                              "<td class=\"column1\">&lt;Cid &amp; Co&gt;</td>"));
    EXPECT_TRUE(html.contains("<td class=\"column5\">say &quot;hi&quot;</td>"));
    EXPECT_TRUE(html.contains("<td class=\"column7\">\xce\xa9slo</td>"));
    EXPECT_TRUE(html.endsWith("</tr>\r\n</table>\r\n</body></html>\r\n"));
}

TEST_F(MarkupExportTest, HtmlOptionsReplaceHeaderFooterAndRange) {
    // Moving forward and back leaves the first record current, which Range=Current then exports
    // alone.
    Table("Clients", "vrnNext");
    Table("Clients", "vrnPrev");
    const std::string file = Path("one.html");
    // Parts split on '|': the header's two lines each end in CRLF and are followed by a blank
    // line, while the footer's trailing '|' adds no empty line.
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML",
                      {file, "Range=Current;IncludeFieldNames=False;HTMLHeader=<html>|<body>;"
                             "HTMLFooter=</body>|</html>|"}));
    ASSERT_EQ(Error(), "");
    // A replaced header drops the default head and style block, and IncludeFieldNames=False drops
    // the heading row.
    EXPECT_EQ(QString::fromUtf8(Read(file)), "<html>\r\n<body>\r\n\r\n" + QString(kTable) +
                                                 "<tr class=\"odd\">" + AnnCells() +
                                                 "</tr>\r\n</table>\r\n</body>\r\n</html>\r\n");
    // Exporting the current record does not move the cursor.
    EXPECT_EQ(host_->variable("DB.Clients.$RecNum"), "1");
    // Without column titles the style rules for the columns stay.
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML", {file, "IncludeFieldNames=0"}));
    const QString html = QString::fromUtf8(Read(file));
    EXPECT_TRUE(html.contains(".Column7 {TEXT-ALIGN: "));
    EXPECT_FALSE(html.contains("<th"));
    // With the default range all three rows are written; "0" is read as false like "False".
    EXPECT_EQ(html.count("<tr class="), 3);
}

TEST_F(MarkupExportTest, XmlPacketIsWellFormedAndReadsBack) {
    const std::string file = Path("data.xml");
    // A file already in place shows that a successful export replaces it.
    Write(file, "old");
    ASSERT_TRUE(Table("Clients", "vrnExportToXML", {file, ""}));
    ASSERT_EQ(Error(), "");
    const QByteArray bytes = Read(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(bytes.contains("\"\xce\xa9slo\"")); // as UTF-8 bytes, not a reference
    // Start elements are recorded in document order; FIELD types are kept by ATTRNAME and ROW
    // attribute sets in row order.
    QXmlStreamReader xml(bytes);
    std::map<QString, QString> types;
    std::vector<QXmlStreamAttributes> rows;
    QStringList path;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            path << xml.name().toString();
            if (xml.name() == u"FIELD") {
                types[xml.attributes().value("ATTRNAME").toString()] =
                    xml.attributes().value("FIELDTYPE").toString();
            } else if (xml.name() == u"ROW") {
                rows.push_back(xml.attributes());
            }
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(path.mid(0, 4), QStringList({"DATAPACKET", "METADATA", "FIELDS", "FIELD"}));
    EXPECT_EQ(types["ID"], "AutoInc");
    EXPECT_EQ(types["Name"], "WideString");
    EXPECT_EQ(types["Amount"], "Currency");
    EXPECT_EQ(types["Qty"], "Integer");
    EXPECT_EQ(types["Active"], "Boolean");
    EXPECT_EQ(types["Notes"], "Memo");
    // A title with a blank is written as a valid name.
    EXPECT_EQ(types["Home_x0020_Town"], "WideString");
    // Eight fields, Photo among them: the picture gets a FIELD entry but, as checked below, no
    // attribute in a row, so a row holds seven.
    EXPECT_EQ(types.size(), 8u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value("Notes").toString().toStdString(), "line1\r\nline2");
    EXPECT_EQ(rows[1].value("Notes").toString().toStdString(), "say \"hi\"");
    EXPECT_EQ(rows[2].value("Name").toString().toStdString(), "<Cid & Co>");
    EXPECT_EQ(rows[2].value("Home_x0020_Town").toString().toStdString(), "\u03a9slo");
    EXPECT_FALSE(rows[0].hasAttribute("Photo")); // no value of a picture
    EXPECT_EQ(rows[0].size(), 7);

    // The last record is "<Cid & Co>"; the range value is matched in upper case too, and the
    // single row escapes markup inside its attribute.
    Table("Clients", "vrnLast");
    ASSERT_TRUE(Table("Clients", "vrnExportToXML", {file, "Range=CURRENT"}));
    EXPECT_EQ(QString::fromLatin1(Read(file)).count("<ROW "), 1);
    EXPECT_TRUE(Read(file).contains("Name=\"&lt;Cid &amp; Co&gt;\""));
}

// The attributes of the packet's FIELD and ROW elements, read with Qt's
// reader, which honours the declared encoding.
struct Packet {
    QStringList names;
    std::vector<QXmlStreamAttributes> rows;
    std::string error;
};

// Reads to the end, keeping the FIELD names in order and each ROW's attributes; errorString is
// empty when the reader met no error, so callers compare it with "".
Packet ReadPacket(const QByteArray& bytes) {
    Packet p;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == u"FIELD") {
                p.names << xml.attributes().value("ATTRNAME").toString();
            } else if (xml.name() == u"ROW") {
                p.rows.push_back(xml.attributes());
            }
        }
    }
    p.error = xml.errorString().toStdString();
    return p;
}

// Decodes the whole buffer in one call; any invalid UTF-8 sequence sets the decoder's error flag.
bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decode(QStringConverter::Utf8);
    const QString text = decode(bytes);
    return !decode.hasError();
}

class StrictMarkupTest : public MarkupExportTest {
protected:
    void SetUp() override {
        MarkupExportTest::SetUp();
        kx::data::Connection c;
        c.open(Jet());
        // The counter gives the one row ID 1, which the error message in the control-character
        // test names as "Record 1".
        c.execute("CREATE TABLE Odd (ID COUNTER PRIMARY KEY, A MEMO, B TEXT(20))");
        c.execute("INSERT INTO Odd (A, B) VALUES ('', 'b')");
        c.close();
        ASSERT_TRUE(Table("Odd", "vrnOpenTable", {""}));
        ASSERT_EQ(Error(), "");
    }
    // Puts value in column A of the one row and shows it under title.
    void Show(const QString& title, const QString& value) {
        {
            kx::data::Connection c;
            c.open(Jet());
            // Single quotes are doubled so values such as <&>"' stay one SQL literal.
            c.execute("UPDATE Odd SET A = '" + QString(value).replace("'", "''") + "'");
            c.close();
        }
        // The update went through a separate connection, so the host's table is refreshed before
        // exporting.
        ASSERT_TRUE(Table("Odd", "vrnRefresh"));
        ASSERT_TRUE(Table("Odd", "vrnSetColumnTitles", {("A=" + title).toStdString()}));
        ASSERT_EQ(Error(), "");
    }
    // The text of a node of an HTML file as libxml2 reads it, charset and all.
    static std::string HtmlText(const std::string& file, const QString& xpath) {
        // string(...) makes xmllint print the node's text content; any complaint means libxml2 did
        // not read the page cleanly.
        const auto run = kx::test::RunXmlLint(
            {"--html", "--xpath", "string(" + xpath + ")", QString::fromStdString(file)});
        EXPECT_EQ(run.complaints, "");
        // xmllint ends what it prints with a line break.
        return (run.out.endsWith('\n') ? run.out.chopped(1) : run.out).toStdString();
    }
};

TEST_F(StrictMarkupTest, AwkwardTitlesAndValuesGiveFilesStrictParsersAccept) {
    struct Case {
        QString title; // as set; a grid shows the field name for an empty one
        QString name;  // in the packet; MarkupPieces reads the same ones back
        QString value;
        QString shownTitle; // in the page, when not the title
    };
    // Characters not allowed in an XML name become _xHHHH_ with four upper-case hex digits: a
    // leading digit, the first letter of "xmlns", a leading underscore that would look like such
    // an escape, and control characters; the emoji is kept as is.
    const Case cases[] = {
        {"N\u00ba Cliente", "N_x00BA__x0020_Cliente", "42", {}},
        {"Largo \u00b5m", "Largo_x0020__x00B5_m", "3.5", {}},
        {"1st", "_x0031_st", "first", {}},
        {"Home Town", "Home_x0020_Town", "a  b ", {}},
        {"<&>\"'", "_x003C__x0026__x003E__x0022__x0027_", "<&>\"' &amp; &#9;", {}},
        {"Smile \U0001F600", "Smile_x0020_\U0001F600", "\U0001F600 and \u03a9", {}},
        {"a:b", "a_x003A_b", "c:d", {}},
        {"xmlns", "_x0078_mlns", "not a namespace", {}},
        {"_x0041_", "_x005F_x0041_", "_x0041_", {}},
        {"Bell\aRing", "Bell_x0007_Ring", "tab\tCR LF\r\nend", "BellRing"},
        {"", "A", "\u00a0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        Show(c.title, c.value);
        // An empty title makes the grid show the field name, so the page's heading is A.
        const QString title = c.title.isEmpty() ? QStringLiteral("A") : c.title;

        const std::string xmlFile = Path("odd.xml");
        ASSERT_TRUE(Table("Odd", "vrnExportToXML", {xmlFile, ""}));
        ASSERT_EQ(Error(), "");
        const QByteArray xml = Read(xmlFile);
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        EXPECT_TRUE(IsUtf8(xml));
        EXPECT_EQ(kx::test::XmlLintComplaints(xmlFile), "") << xml.toStdString();
        const Packet p = ReadPacket(xml);
        ASSERT_EQ(p.error, "");
        // ID and B keep their names; only column A's name changes from case to case.
        ASSERT_EQ(p.names.join('|').toStdString(), ("ID|" + c.name + "|B").toStdString());
        ASSERT_EQ(p.rows.size(), 1u);
        // Values read back unchanged, including tab, CR LF and doubled or trailing blanks, which
        // attribute normalisation would otherwise turn into single blanks.
        EXPECT_EQ(p.rows[0].value(c.name).toString().toStdString(), c.value.toStdString());
        EXPECT_EQ(p.rows[0].value("B"), u"b");

        const std::string htmlFile = Path("odd.html");
        ASSERT_TRUE(Table("Odd", "vrnExportToHTML", {htmlFile, ""}));
        ASSERT_EQ(Error(), "");
        const QByteArray html = Read(htmlFile);
        EXPECT_TRUE(IsUtf8(html));
        EXPECT_EQ(kx::test::XmlLintComplaints(htmlFile, true), "") << html.toStdString();
        // th[2] is column A's heading; tr[1] is the heading row, so tr[2]/td[2] is column A of the
        // one data row.
        EXPECT_EQ(HtmlText(htmlFile, "//th[2]"),
                  (c.shownTitle.isEmpty() ? title : c.shownTitle).toStdString());
        EXPECT_EQ(HtmlText(htmlFile, "//tr[2]/td[2]"), c.value.toStdString());
    }
}

TEST_F(StrictMarkupTest, ValuesXmlCannotHoldFailTheExportAndLeaveThePage) {
    const std::string xmlFile = Path("odd.xml");
    Write(xmlFile, "old");
    // U+0001, U+001B and U+000C are control characters XML 1.0 does not allow.
    for (const QString& value : {QString("a\x01z"), QString("a\x1bz"), QString("a\x0cz")}) {
        SCOPED_TRACE(value.toStdString());
        Show("Notes", value);
        ASSERT_TRUE(Table("Odd", "vrnExportToXML", {xmlFile, ""}));
        // Builds the code the error names: '\x1b' is 27, written as hex "1b", padded to "001b",
        // then upper-cased to "U+001B".
        const QString code =
            QString("U+%1").arg(int(value[1].unicode()), 4, 16, QChar('0')).toUpper();
        EXPECT_EQ(Error(),
                  ("Record 1, column \"Notes\": " + code + " is not a character XML 1.0 allows")
                      .toStdString());
        // The failed export leaves the earlier file's contents in place.
        EXPECT_EQ(Read(xmlFile), "old");

        // A page is for reading: the character is left out.
        const std::string htmlFile = Path("odd.html");
        ASSERT_TRUE(Table("Odd", "vrnExportToHTML", {htmlFile, ""}));
        ASSERT_EQ(Error(), "");
        EXPECT_EQ(kx::test::XmlLintComplaints(htmlFile, true), "");
        // Here the page leaves the character out: "a\x01z" is shown as "az".
        EXPECT_EQ(HtmlText(htmlFile, "//tr[2]/td[2]"), "az");
    }
}

// "same" differs from "Same" only in case yet still gets the suffix _2, so names are compared
// without case.
TEST_F(StrictMarkupTest, RepeatedTitlesGetNumberedNames) {
    ASSERT_TRUE(Table("Odd", "vrnSetColumnTitles", {"A=Same;B=same"}));
    const std::string file = Path("odd.xml");
    ASSERT_TRUE(Table("Odd", "vrnExportToXML", {file, ""}));
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(kx::test::XmlLintComplaints(file), "");
    EXPECT_EQ(ReadPacket(Read(file)).names.join('|').toStdString(), "ID|Same|same_2");
}

TEST_F(MarkupExportTest, FailedExportIsReportedAndKeepsTheOldFile) {
    const std::string target = Path("folder.html");
    // A folder standing at the target path makes the HTML export fail; the XML target's folder
    // does not exist.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML", {target, ""}));
    EXPECT_NE(Error(), "");
    ASSERT_TRUE(Table("Clients", "vrnExportToXML", {Path("no/such/folder.xml"), ""}));
    EXPECT_NE(Error(), "");
    // The open database's lock file stands beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"clients.ldb", "clients.mdb"}));
}

} // namespace
