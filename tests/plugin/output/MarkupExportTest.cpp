// HTML pages and XML data packets through the test host.
#include "tests/plugin/output/OutputHostFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>

namespace {

using kx::test::OutputHostTest;

class MarkupExportTest : public OutputHostTest {};

const char* kTable = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n";

QString AnnCells() {
    return "<td class=\"column0\">1</td><td class=\"column1\">Ann</td>"
           "<td class=\"column2\">10.5</td><td class=\"column3\">1</td>"
           "<td class=\"column4\">True</td><td class=\"column5\">line1\r\nline2</td>"
           "<td class=\"column6\">&nbsp;</td><td class=\"column7\">Oslo</td>";
}

TEST_F(MarkupExportTest, DefaultHtmlHasStyleHeadingsAndEscapedRows) {
    const std::string file = Path("list.html");
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML", {file, "Title=A & B"}));
    ASSERT_EQ(Error(), "");
    const QString html = QString::fromUtf8(Read(file));
    EXPECT_TRUE(html.startsWith("<html><head><title>A &amp; B</title>\r\n"
                                "<style type=text/css>\r\n.odd {FONT-FAMILY: "))
        << html.toStdString();
    // Without alternate colours the even rows look like the odd ones.
    static const QRegularExpression odd(
        "\\.odd( \\{FONT-FAMILY: [^;]+; FONT-SIZE: \\d+pt; +COLOR: #[0-9a-f]{6}; "
        "BACKGROUND: #[0-9a-f]{6};\\})\r\n\\.even(.*)\r\n");
    const auto m = odd.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_EQ(m.captured(1), m.captured(2));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(html.contains(QRegularExpression(
            QString("\r\n\\.Column%1 \\{TEXT-ALIGN: (left|right|center);\\}\r\n").arg(i))))
            << i;
    }
    EXPECT_TRUE(html.contains(".Column7 {TEXT-ALIGN: left;}\r\n\r\n</style>\r\n</head><body>\r\n"
                              "\r\n" +
                              QString(kTable) + "<tr>\r\n<th bgcolor=\"#"));
    static const QRegularExpression th(
        "<th bgcolor=\"#[0-9a-f]{6}\" align=\"left\"><font face=\"[^\"]+\" color=\"#[0-9a-f]{6}\" "
        "size=\"[1-7]\">Home Town</font></th>\r\n</tr>\r\n");
    EXPECT_TRUE(html.contains(th)) << html.toStdString();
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
    Table("Clients", "vrnNext");
    Table("Clients", "vrnPrev");
    const std::string file = Path("one.html");
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML",
                      {file, "Range=Current;IncludeFieldNames=False;HTMLHeader=<html>|<body>;"
                             "HTMLFooter=</body>|</html>|"}));
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(QString::fromUtf8(Read(file)), "<html>\r\n<body>\r\n\r\n" + QString(kTable) +
                                                 "<tr class=\"odd\">" + AnnCells() +
                                                 "</tr>\r\n</table>\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(host_->variable("DB.Clients.$RecNum"), "1");
    // Without column titles the style rules for the columns stay.
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML", {file, "IncludeFieldNames=0"}));
    const QString html = QString::fromUtf8(Read(file));
    EXPECT_TRUE(html.contains(".Column7 {TEXT-ALIGN: "));
    EXPECT_FALSE(html.contains("<th"));
    EXPECT_EQ(html.count("<tr class="), 3);
}

TEST_F(MarkupExportTest, XmlPacketIsWellFormedAndReadsBack) {
    const std::string file = Path("data.xml");
    Write(file, "old");
    ASSERT_TRUE(Table("Clients", "vrnExportToXML", {file, ""}));
    ASSERT_EQ(Error(), "");
    const QByteArray bytes = Read(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"));
    EXPECT_TRUE(bytes.contains("&#937;slo")); // outside Latin-1: a character reference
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
    EXPECT_EQ(types.size(), 8u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value("Notes").toString().toStdString(), "line1\r\nline2");
    EXPECT_EQ(rows[1].value("Notes").toString().toStdString(), "say \"hi\"");
    EXPECT_EQ(rows[2].value("Name").toString().toStdString(), "<Cid & Co>");
    EXPECT_EQ(rows[2].value("Home_x0020_Town").toString().toStdString(), "\u03a9slo");
    EXPECT_FALSE(rows[0].hasAttribute("Photo")); // no value of a picture
    EXPECT_EQ(rows[0].size(), 7);

    Table("Clients", "vrnLast");
    ASSERT_TRUE(Table("Clients", "vrnExportToXML", {file, "Range=CURRENT"}));
    EXPECT_EQ(QString::fromLatin1(Read(file)).count("<ROW "), 1);
    EXPECT_TRUE(Read(file).contains("Name=\"&lt;Cid &amp; Co&gt;\""));
}

TEST_F(MarkupExportTest, FailedExportIsReportedAndKeepsTheOldFile) {
    const std::string target = Path("folder.html");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    ASSERT_TRUE(Table("Clients", "vrnExportToHTML", {target, ""}));
    EXPECT_NE(Error(), "");
    ASSERT_TRUE(Table("Clients", "vrnExportToXML", {Path("no/such/folder.xml"), ""}));
    EXPECT_NE(Error(), "");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"clients.mdb"});
}

} // namespace
