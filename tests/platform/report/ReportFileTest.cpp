// Report files: the header, the page stream and the source text.
#include "ReportTestSupport.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportMessages.h"
#include "platform/report/ReportTexts.h"

#include <QTemporaryDir>

using namespace kx::report;
using namespace kx::report::test;

namespace {

// Two pages covering most of the syntax: free objects on the first, bands on the second, several
// text lines in one object, escaped quotes and backslashes, and frame, colour and format
// attributes.
const char* kSource = R"(kxreport 1
page paper=1 orientation=portrait margins=36,36,36,36
  text Memo1 x=43 y=50 w=335 h=36 size=16 bold sizing=fitwidth fill=white
    "[StatementDetails.BankAccountName]"
  picture Picture1 x=459 y=45 w=108 h=117 field="StatementDetails.BankLogo" fill=white
  rect Shape1 x=187 y=80 w=4 h=4 fill=black frame=all
  line Line1 x=367 y=205 w=0 h=182 width=4
  text Memo18 x=42 y=534 w=180 h=43 size=8 sizing=fixed
    "Beginning balance on [StatementDetails.StatemntBeginDate]"
    "Monthly Deposits "
    "Monthly Withdrawals"
page paper=9 orientation=landscape margins=20,20,20,20
  band PageHeader height=20
    text x=20 y=0 w=200 h=20 italic align=center valign=bottom color=#336699 format="0.00" frame=left,bottom framewidth=0.5 framecolor=red
      "Quote \" and backslash \\ [Page#]"
  band MasterData height=16 dataset=Trans
    picture x=20 y=0 w=16 h=16 file="logo.png"
)";

// Builds a file header: the three signature bytes, a version byte, the connection length as low
// byte then high byte, the connection and a closing zero. For Provider=x; the length bytes are 11
// and 0, and the header is 6 + 11 + 1 = 18 bytes.
QByteArray header(const QByteArray& connection, char version = 2) {
    QByteArray out("VRN");
    out.append(version);
    out.append(static_cast<char>(connection.size() & 0xff));
    out.append(static_cast<char>(connection.size() >> 8));
    out.append(connection);
    out.append('\0');
    return out;
}

// Builds the page stream: bytes 7 and 0, the printer name's length in one byte and a zero, the
// name, a zero, then the source text. HeaderAndStreamCases reads the leading bytes back as
// streamValue 7.
QByteArray stream(const QByteArray& printer, const QByteArray& text) {
    QByteArray out;
    out.append('\x07');
    out.append('\0');
    out.append(static_cast<char>(printer.size()));
    out.append('\0');
    out.append(printer);
    out.append('\0');
    out.append(text);
    return out;
}

} // namespace

TEST(ReportSource, RoundTripKeepsEveryProperty) {
    Report report = reportFromSource(QString::fromUtf8(kSource));
    ASSERT_EQ(report.pages.size(), 2);
    // Five objects: Memo1, Picture1, Shape1, Line1 and Memo18, which keeps its three text lines in
    // order, trailing space included.
    EXPECT_EQ(report.pages[0].objects.size(), 5);
    EXPECT_EQ(report.pages[0].objects[4].lines.last(), QStringLiteral("Monthly Withdrawals"));
    EXPECT_EQ(report.pages[0].objects[4].lines[1], QStringLiteral("Monthly Deposits "));
    EXPECT_EQ(report.pages[1].paperSize, paperSizeForCode(9));
    EXPECT_TRUE(report.pages[1].landscape);
    // The escaped quote and backslash come back as single characters.
    EXPECT_EQ(report.pages[1].bands[0].objects[0].lines[0],
              QStringLiteral("Quote \" and backslash \\ [Page#]"));
    EXPECT_EQ(report.pages[1].bands[0].objects[0].frame, FrameLeft | FrameBottom);
    // These fields are not in kSource; setting them makes the two comparisons below cover them for
    // the source text written with true and for the binary file.
    report.connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\x.mdb;");
    report.printerName = QStringLiteral("Office");
    report.streamValue = 513;
    report.fileVersion = 1;

    Report again = reportFromSource(writeReportSource(report, true));
    EXPECT_EQ(again, report);

    Report fromFile;
    ASSERT_EQ(readReportFile(writeReportFile(report), &fromFile), FileStatus::Loaded);
    EXPECT_EQ(fromFile, report);
}

TEST(ReportSource, ErrorsNameTheLine) {
    struct Case {
        const char* name;
        const char* source;
        int line;
    };
    // Every case must fail, report the line of the fault with the version line counted as 1, and
    // leave the report empty, even the printer name set beforehand; an open string is reported at
    // the line where it starts.
    const Case cases[] = {
        {"no version line", "page paper=1\n", 1},
        {"newer version", "kxreport 9\n", 1},
        {"unknown keyword", "kxreport 1\npage paper=1\nbox x=1\n", 3},
        {"unknown attribute", "kxreport 1\npage paper=1\ntext x=1 colour=red\n", 3},
        {"bad number", "kxreport 1\npage paper=1\ntext x=one\n", 3},
        {"negative width", "kxreport 1\npage paper=1\nrect w=-4\n", 3},
        {"open string", "kxreport 1\npage paper=1\ntext x=1\n  \"open\n", 4},
        {"text line without text", "kxreport 1\npage paper=1\n\"lost\"\n", 3},
        {"band before page", "kxreport 1\nband MasterData\n", 2},
        {"unknown band", "kxreport 1\npage paper=1\nband Middle height=3\n", 3},
        {"unknown paper", "kxreport 1\npage paper=4711\n", 2},
        {"margins fill the paper", "kxreport 1\npage paper=1 margins=306,0,306,0\n", 2},
        {"slanted line", "kxreport 1\npage paper=1\nline w=3 h=3\n", 3},
        {"bad colour", "kxreport 1\npage paper=1\nrect fill=nocolour\n", 3},
    };
    for (const Case& c : cases) {
        Report r;
        r.printerName = QStringLiteral("kept?");
        SourceError err;
        EXPECT_FALSE(parseReportSource(QString::fromUtf8(c.source), &r, &err)) << c.name;
        EXPECT_EQ(err.line, c.line) << c.name << ": " << err.toString().toStdString();
        EXPECT_TRUE(r.isEmpty() && r.printerName.isEmpty()) << c.name;
    }
}

TEST(ReportFile, HeaderAndStreamCases) {
    const QByteArray text = "kxreport 1\npage paper=1\n  rect x=1 y=1 w=2 h=2\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        FileStatus status;
    };
    // VRN with version 1 or 2 is the only header accepted; a wrong signature, letter case or
    // version is NoHeader, and once the header matches, any later fault is Damaged. The cut cases
    // count bytes: left(9) of a header keeps its 6 fixed bytes and 3 connection bytes, which cuts
    // Provider=x; short or ends right after abc so X lands where the zero belongs; left(6) of a
    // stream keeps only P and r of Printer.
    const Case cases[] = {
        {"version 2", header("Provider=x;") + stream("P", text), FileStatus::Loaded},
        {"version 1", header("", 1) + stream("", text), FileStatus::Loaded},
        {"empty file", QByteArray(), FileStatus::NoHeader},
        {"other signature", "VRX" + header("").mid(3) + stream("P", text), FileStatus::NoHeader},
        {"version 0", header("", 0) + stream("P", text), FileStatus::NoHeader},
        {"version 3", header("", 3) + stream("P", text), FileStatus::NoHeader},
        {"lower-case signature", "vrn\x02" + header("").mid(4) + stream("P", text),
         FileStatus::NoHeader},
        {"connection cut short", header("Provider=x;").left(9), FileStatus::Damaged},
        {"no zero after connection", header("abc").left(9) + "X" + stream("P", text),
         FileStatus::Damaged},
        {"header only", header("abc"), FileStatus::Damaged},
        {"printer cut short", header("") + stream("Printer", text).left(6), FileStatus::Damaged},
        {"stream not text", header("") + stream("P", "kxreport 1\npage paper=1\n\xff\xfe"),
         FileStatus::Damaged},
        {"stream with a zero byte", header("") + stream("P", text + '\0'), FileStatus::Damaged},
        {"stream of another engine", header("") + stream("P", "\x01\x02\x03junk"),
         FileStatus::Damaged},
        {"empty stream", header("") + stream("P", ""), FileStatus::Damaged},
    };
    for (const Case& c : cases) {
        Report r;
        r.printerName = QStringLiteral("left over");
        QString detail;
        EXPECT_EQ(readReportFile(c.bytes, &r, &detail), c.status) << c.name;
        // A failed read leaves the report empty and clears the printer name set before.
        EXPECT_EQ(r.isEmpty(), c.status != FileStatus::Loaded) << c.name;
        if (c.status == FileStatus::Loaded) {
            EXPECT_EQ(r.pages[0].objects.size(), 1) << c.name;
        } else {
            EXPECT_TRUE(r.printerName.isEmpty()) << c.name;
            // A detail text comes only with Damaged; NoHeader gives none.
            EXPECT_EQ(detail.isEmpty(), c.status == FileStatus::NoHeader) << c.name;
        }
    }
    Report r;
    // Version 1 with a non-empty connection still fills every header and stream field.
    ASSERT_EQ(readReportFile(header("Provider=x;", 1) + stream("Laser 5", text), &r),
              FileStatus::Loaded);
    EXPECT_EQ(r.fileVersion, 1);
    EXPECT_EQ(r.connection, QStringLiteral("Provider=x;"));
    EXPECT_EQ(r.printerName, QStringLiteral("Laser 5"));
    EXPECT_EQ(r.streamValue, 7);
}

TEST(ReportFile, EngineShowsMessageOnlyForDamagedStream) {
    ensureApp();
    QStringList shown;
    MessageHandler old = setMessageHandler([&](const QString& t) { shown << t; });
    ReportEngine engine;
    // A header with a valid stream loads, and a file without a header loads as an empty report;
    // neither shows a message.
    engine.loadFromBytes(header("") + stream("P", "kxreport 1\npage paper=1\n"));
    EXPECT_FALSE(engine.report().isEmpty());
    engine.loadFromBytes("Just some file");
    EXPECT_TRUE(engine.report().isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(engine.prepare());
    EXPECT_EQ(engine.preparedPageCount(), 0);
    // bogus fails the source parse, so the stream is Damaged: the report is emptied and exactly
    // one message is shown.
    engine.loadFromBytes(header("") + stream("P", "kxreport 1\npage paper=1\nbogus\n"));
    EXPECT_TRUE(engine.report().isEmpty());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Invalid report file format.")});
    setMessageHandler(old);

    QString error;
    EXPECT_FALSE(engine.loadFromFile(QStringLiteral("/nonexistent/report.dbr"), &error));
    // The error text names the path that could not be read.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/report.dbr")));
}

TEST(ReportFile, SaveWritesWhatLoadReads) {
    QTemporaryDir dir;
    Report report = reportFromSource(QString::fromUtf8(kSource));
    // A non-ASCII connection string must survive saving and loading.
    report.connection = QString::fromUtf8("Data Source=/tmp/Bänk.mdb;");
    const QString path = dir.filePath(QStringLiteral("a.dbr"));
    QString error;
    ASSERT_TRUE(saveReportFile(path, report, &error)) << error.toStdString();
    ReportEngine engine;
    ASSERT_TRUE(engine.loadFromFile(path, &error));
    EXPECT_EQ(engine.report(), report);
    // Saving into a directory that does not exist fails and fills the error.
    EXPECT_FALSE(saveReportFile(dir.filePath(QStringLiteral("missing/a.dbr")), report, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportTexts, SetByOptionNameKeepsTheOthers) {
    ReportTexts texts;
    // Texts are set by option name in any letter case; page sets the page field.
    EXPECT_TRUE(texts.set(QStringLiteral("page"), QStringLiteral("Seite")));
    // In this pattern %p takes the page and %t the total, so page 3 of 12 gives 3/12.
    EXPECT_TRUE(texts.set(QStringLiteral("PageXOfY"), QStringLiteral("%p/%t")));
    // Pages is not an option name, so set() refuses it.
    EXPECT_FALSE(texts.set(QStringLiteral("Pages"), QStringLiteral("x")));
    EXPECT_EQ(texts.page, QStringLiteral("Seite"));
    EXPECT_EQ(texts.pageOf(3, 12), QStringLiteral("3/12"));
    ReportTexts defaults;
    // With the two changed fields put back, the remaining fields still show the default texts, so
    // each set() touched only its own field.
    texts.page = defaults.page;
    texts.pageXOfY = defaults.pageXOfY;
    EXPECT_EQ(texts.title, QStringLiteral("Report Preview"));
    EXPECT_EQ(texts.printingReport, QStringLiteral("Printing Report"));
    EXPECT_EQ(defaults.pageOf(2, 5), QStringLiteral("Page 2 of 5"));
}
