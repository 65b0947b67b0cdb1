// The statement's three report files as the build compiled them: header,
// paper, objects and the columns they name; then each report filled from a
// statement in memory, written to PDF and read back with the poppler tools.
#include "tests/app/DbPassword.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/PdfText.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace kx::report;
using namespace kx::report::test;

// Rectangles in failure messages.
void PrintTo(const QRectF& r, std::ostream* os) {
    *os << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height();
}

namespace {

const char* const kCover = "PenwickDEMO.dbr";
const char* const kActivity = "StatementDetailsDEMO.dbr";
const char* const kContinued = "StatementDetailsCntndDEMO.dbr";

// QDir::filePath adds the separator, so the file name joins the directory the build passes in
// KX_TEST_STATEMENT_DIR.
QString reportPath(const char* file) {
    return QDir(QStringLiteral(KX_TEST_STATEMENT_DIR)).filePath(QString::fromUtf8(file));
}

// A file that fails to open records a failure but still returns; readAll on an unopened QFile
// gives an empty array, so the caller goes on and fails on its own checks instead of stopping
// here.
QByteArray fileBytes(const char* file) {
    QFile f(reportPath(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    return f.readAll();
}

// Expects FileStatus::Loaded and prints the parser's detail text if not; the Report is returned
// either way, so callers use ASSERTs on the page count before indexing pages.
Report load(const char* file) {
    Report r;
    QString detail;
    EXPECT_EQ(readReportFile(fileBytes(file), &r, &detail), FileStatus::Loaded)
        << file << ": " << detail.toStdString();
    return r;
}

// The columns of the two tables as the database defines them.
const QStringList kDetailColumns = {
    "ID",
    "ClientName",
    "ClientAddress",
    "ClientCtyStateZip",
    "StateofResidence",
    "OverDrftAcctNmbr",
    "OverDrftAcctType",
    "StatemntBeginDate",
    "StatemntEndDate",
    "ClientAccountNumber",
    "BeginningBalanceonDay1",
    "EndingBalanceonDay31",
    "MonthlyDepositsCredits",
    "MonthlyWithdrwlsDbts",
    "AverageMnthlyLedgerBal",
    "BankName",
    "BankAccountName",
    "BankPhoneEnglish",
    "BankPhoneSpanish",
    "BankAddress",
    "BankCtyStateZip",
    "BankWireRoutingNumber",
    "BankDrctDpstRoutingNumber",
    "BankWebsiteURL",
    "BankLogo",
};
// The six fields of one transaction line; the transactions table holds each of them twenty times,
// suffixed 1 to 20.
const QStringList kLineColumns = {"Transdate", "CheckNumber", "Description",
                                  "Deposits",  "Withdraws",   "EndBalnce"};

QStringList transactionColumns() {
    QStringList out = {QStringLiteral("ID")};
    for (int n = 1; n <= 20; ++n) {
        for (const QString& c : kLineColumns) {
            out << c + QString::number(n);
        }
    }
    return out;
}

// Linear search that returns the first object with the name, or null. The pointer points into
// page.objects, so it is valid only while that page lives unchanged. The header test checks that
// names are unique.
const ReportObject* object(const ReportPage& page, const QString& name) {
    for (const ReportObject& o : page.objects) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

// Every "Table.Column" a report reads: bracketed references in texts and
// the pictures' columns.
QStringList references(const Report& r) {
    // Built once. It captures the text between a '[' and the next ']' when no bracket lies between
    // them, so "Go to [StatementDetails.BankWebsiteURL] " yields
    // "StatementDetails.BankWebsiteURL".
    static const QRegularExpression ref(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    QStringList out;
    // Only the first page is read; value(0) gives an empty default page when there is none, so a
    // report without pages yields an empty list.
    for (const ReportObject& o : r.pages.value(0).objects) {
        if (o.kind == ObjectKind::Picture) {
            // A picture names its column in field, not in bracketed text, so it is added directly.
            out << o.field;
        }
        for (const QString& line : o.lines) {
            for (auto it = ref.globalMatch(line); it.hasNext();) {
                out << it.next().captured(1);
            }
        }
    }
    return out;
}

// ---- Files, header, paper and objects ----

struct ReportCase {
    const char* file;
    // Exact number of objects on the report's single page.
    int objects;
    // The printed transaction lines run from firstLine to lastLine inclusive.
    int firstLine, lastLine; // transaction lines printed; 0 for none
};

// Activity: 16 header objects plus 14 lines of six texts and one rule, 16 + 98 = 114. Continued:
// 16 + 6 * 6 texts + 5 rules = 57, because its last line has no rule.
const ReportCase kReports[] = {
    {kCover, 35, 0, 0},
    {kActivity, 16 + 14 * 7, 1, 14},
    {kContinued, 16 + 6 * 6 + 5, 15, 20},
};

// Checks each file's raw header bytes against the expected connection string, then the same values
// as the parser returns them, then the page setup and every text object's font.
TEST(StatementReportFiles, HeaderLetterPaperAndArial) {
    // PenwickDB.mdb in the authoring folder, joined as the item names are.
    QString folder = QStringLiteral(KX_TEST_PROJECT_DIR);
    // Uses '/' when the folder has a forward slash or has no backslash, and '\' otherwise;
    // "C:\Reports\" gives '\'.
    const QChar sep = folder.contains(u'/') || !folder.contains(u'\\') ? u'/' : u'\\';
    // Trailing separators are dropped so that exactly one separator joins the folder and the
    // database file name.
    while (folder.endsWith(sep)) {
        folder.chop(1);
    }
    const QString connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                               folder + sep + QStringLiteral("PenwickDB.mdb;");
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fileBytes(c.file);
        const QByteArray conn = connection.toUtf8();
        // Header layout: 4 signature bytes, a 2-byte length, the connection bytes, then a NUL, so
        // 7 + length bytes in all. This assert keeps the NUL's index, 6 + length, inside the
        // array.
        ASSERT_GT(bytes.size(), 7 + conn.size());
        EXPECT_EQ(bytes.left(4), QByteArray("VRN\x02", 4));
        // The length is little-endian. '<<' binds tighter than '|', so the byte at 5 is shifted
        // before the OR; a length of 300 is stored as 0x2C then 0x01.
        EXPECT_EQ(quint8(bytes[4]) | quint8(bytes[5]) << 8, conn.size());
        EXPECT_EQ(bytes.mid(6, conn.size()), conn);
        EXPECT_EQ(bytes[6 + conn.size()], '\0');
        // The database password is kept by the startup action only.
        const QByteArray password = kx::test::StatementDbPassword().toUtf8();
        ASSERT_GE(password.size(), 4) << "a password this short cannot be told from other text";
        EXPECT_FALSE(bytes.contains(password));
        // The connection string must not carry a password key either, in any letter case.
        for (const char* key : {"password", "pwd"}) {
            EXPECT_FALSE(connection.contains(QLatin1String(key), Qt::CaseInsensitive)) << key;
        }

        const Report r = load(c.file);
        EXPECT_EQ(r.fileVersion, 2);
        EXPECT_EQ(r.connection, connection);
        EXPECT_FALSE(r.printerName.isEmpty());
        ASSERT_EQ(r.pages.size(), 1);
        const ReportPage& p = r.pages[0];
        // 612 x 792 points is 8.5 x 11 inches at 72 points per inch, in portrait.
        EXPECT_EQ(p.paperCode, 1);
        EXPECT_EQ(p.paperSize, QSizeF(612, 792));
        EXPECT_FALSE(p.landscape);
        // All four margins are 36 points, half an inch.
        EXPECT_EQ(QList<double>({p.marginLeft, p.marginTop, p.marginRight, p.marginBottom}),
                  QList<double>({36, 36, 36, 36}));
        // No bands: every object has a fixed position on the page.
        EXPECT_TRUE(p.bands.isEmpty());
        EXPECT_EQ(p.objects.size(), c.objects);
        QSet<QString> names;
        for (const ReportObject& o : p.objects) {
            // Each name must be non-empty and unique, which object() and expectObjects depend on,
            // since they take the first match.
            EXPECT_TRUE(!o.name.isEmpty() && !names.contains(o.name)) << o.name.toStdString();
            names.insert(o.name);
            if (o.kind == ObjectKind::Text) {
                EXPECT_EQ(o.font.family, QStringLiteral("Arial")) << o.name.toStdString();
                EXPECT_EQ(o.font.charset, 1) << o.name.toStdString();
                EXPECT_EQ(o.color, QColor(Qt::black)) << o.name.toStdString();
                EXPECT_TRUE(o.format.isEmpty()) << o.name.toStdString();
            }
        }
    }
}

// Each reference must be "Table.Column" with exactly one dot, naming a column of either table. For
// transaction columns it collects the line numbers and compares them with the report's range.
TEST(StatementReportFiles, ReferencesNameColumnsOfTheTwoTables) {
    const QStringList transactions = transactionColumns();
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.file);
        const QStringList refs = references(load(c.file));
        EXPECT_FALSE(refs.isEmpty());
        QSet<int> lines;
        for (const QString& ref : refs) {
            const QStringList parts = ref.split(u'.');
            ASSERT_EQ(parts.size(), 2) << ref.toStdString();
            if (parts[0] == u"StatementDetails") {
                EXPECT_TRUE(kDetailColumns.contains(parts[1])) << ref.toStdString();
            } else {
                ASSERT_EQ(parts[0], QStringLiteral("StatementTransactions")) << ref.toStdString();
                EXPECT_TRUE(transactions.contains(parts[1])) << ref.toStdString();
                // Takes the trailing digits as the line number, so "Description14" gives 14. A
                // transaction reference without digits gives 0, which no expected set contains.
                static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
                lines.insert(digits.match(parts[1]).captured(1).toInt());
            }
        }
        QSet<int> expected;
        // The n >= 1 test keeps the set empty for the cover's 0 to 0 range; the activity page
        // expects {1, ..., 14}.
        for (int n = c.firstLine; n >= 1 && n <= c.lastLine; ++n) {
            expected.insert(n);
        }
        EXPECT_EQ(lines, expected);
        // All three reports bind the logo column.
        EXPECT_TRUE(refs.contains(QStringLiteral("StatementDetails.BankLogo")));
    }
}

// One expected object: its kind, box and fill, and the font, alignment and sizing for texts.
struct ObjectCase {
    const char* name;
    ObjectKind kind;
    QRectF rect;
    double size;       // text: points; line: width
    const char* style; // "b" bold, "i" italic
    HAlign align;
    Sizing sizing;
    QColor fill;
};

// Only the listed objects are checked, by name. An ASSERT here returns from this helper, which
// skips the remaining cases. Size means the font size for texts and the width for lines; style
// letters are found with strchr; alignment and sizing are checked only for texts.
void expectObjects(const ReportPage& page, std::initializer_list<ObjectCase> cases) {
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportObject* o = object(page, QString::fromUtf8(c.name));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_EQ(o->rect, c.rect);
        EXPECT_EQ(o->fill, c.fill);
        if (c.kind == ObjectKind::Text) {
            EXPECT_EQ(o->font.size, c.size);
            EXPECT_EQ(o->font.bold, std::strchr(c.style, 'b') != nullptr);
            EXPECT_EQ(o->font.italic, std::strchr(c.style, 'i') != nullptr);
            EXPECT_EQ(o->align, c.align);
            EXPECT_EQ(o->sizing, c.sizing);
        } else if (c.kind == ObjectKind::Line) {
            EXPECT_EQ(o->lineWidth, c.size);
        } else if (c.kind == ObjectKind::Rectangle) {
            EXPECT_EQ(o->frame, FrameAll); // a black filled and framed square
        } else {
            // Any kind other than text, line or rectangle is taken to be a picture, which must be
            // bound to the logo column.
            EXPECT_EQ(o->field, QStringLiteral("StatementDetails.BankLogo"));
        }
    }
}

const QColor kWhite(Qt::white);
const QColor kBlack(Qt::black);
// A default QColor is invalid; cases use it where the object's fill must be unset.
const QColor kNone;
// Short aliases keep each case table row on one line.
constexpr auto kText = ObjectKind::Text;
constexpr auto kLine = ObjectKind::Line;
constexpr auto kRect = ObjectKind::Rectangle;
constexpr auto kPicture = ObjectKind::Picture;
constexpr auto kLeft = HAlign::Left;
constexpr auto kRight = HAlign::Right;
constexpr auto kFixed = Sizing::Fixed;
constexpr auto kFit = Sizing::FitWidth;
constexpr auto kGrow = Sizing::Grow;

// Compares the object names as one space-joined string, so any insertion, removal or reordering
// fails with the whole list shown.
TEST(StatementReportFiles, CoverPageObjectsInDrawingOrder) {
    const Report r = load(kCover);
    ASSERT_EQ(r.pages.size(), 1);
    const ReportPage& page = r.pages[0];
    QStringList order;
    for (const ReportObject& o : page.objects) {
        order << o.name;
    }
    EXPECT_EQ(order.join(u' '),
              QStringLiteral("Memo1 Picture1 Memo2 Memo3 Memo4 Shape1 Shape2 Memo5 Line1 Line2 "
                             "Line3 Memo6 Memo7 Memo8 Memo9 Memo10 Memo11 Memo12 Memo13 Memo14 "
                             "Memo15 Memo16 Memo17 Line4 Memo18 Memo19 Line5 Memo20 Memo21 "
                             "Memo22 Memo23 Memo24 Memo25 Shape3 Memo26"));
    // A sample of the cover's objects with their exact boxes, in points from the page's top-left
    // corner.
    expectObjects(page,
                  {
                      {"Memo1", kText, {43, 50, 335, 36}, 16, "b", kLeft, kFit, kWhite},
                      {"Picture1", kPicture, {459, 45, 108, 117}, 0, "", kLeft, kFixed, kWhite},
                      {"Memo2", kText, {43, 76, 137, 18}, 7, "b", kLeft, kFit, kWhite},
                      {"Shape2", kRect, {247, 80, 4, 4}, 0, "", kLeft, kFixed, kBlack},
                      {"Memo5", kText, {45, 225, 243, 36}, 9, "", kLeft, kFit, kWhite},
                      {"Line1", kLine, {367, 205, 0, 182}, 4, "", kLeft, kFixed, kNone},
                      {"Line2", kLine, {45, 334, 306, 0}, 4, "", kLeft, kFixed, kNone},
                      {"Memo6", kText, {374, 206, 184, 25}, 12, "b", kLeft, kFixed, kWhite},
                      {"Memo7", kText, {376, 231, 198, 18}, 7, "", kLeft, kGrow, kWhite},
                      {"Memo12", kText, {376, 416, 189, 23}, 11, "b", kLeft, kFit, kNone},
                      {"Memo16", kText, {43, 362, 299, 138}, 8, "", kLeft, kGrow, kNone},
                      {"Line4", kLine, {45, 509, 306, 0}, 1, "", kLeft, kFixed, kNone},
                      {"Memo19", kText, {279, 534, 83, 43}, 8, "", kRight, kFixed, kNone},
                      {"Memo21", kText, {279, 580, 84, 19}, 8, "b", kRight, kFixed, kNone},
                      {"Shape3", kRect, {48, 687, 4, 4}, 0, "", kLeft, kFixed, kBlack},
                      {"Memo26", kText, {59, 681, 247, 18}, 8, "", kLeft, kFixed, kNone},
                  });
    // Multi-line texts keep their empty lines and trailing spaces.
    EXPECT_EQ(object(page, QStringLiteral("Memo16"))->lines.size(), 11);
    // The second line of Memo16 is empty and is kept, not dropped.
    EXPECT_EQ(object(page, QStringLiteral("Memo16"))->lines[1], QString());
    // The trailing space after the reference is kept.
    EXPECT_EQ(object(page, QStringLiteral("Memo14"))->lines[2],
              QStringLiteral("Go to [StatementDetails.BankWebsiteURL] "));
    // The spelling "Busniess" is kept as written in the file; the output test looks for the same
    // word.
    EXPECT_EQ(object(page, QStringLiteral("Memo13"))->lines,
              QStringList({QStringLiteral("Your Busniess and [StatementDetails.BankName]")}));
}

// Row tops of the transaction grid and the rules under the rows.
const double kRowTops[] = {276, 309, 342, 374, 406, 438, 470, 502, 534, 566, 598, 630, 662, 694};
// Each rule lies between its row's top and the next row's top: row 0 starts at 276, its rule is at
// 304, and row 1 starts at 309.
const double kRuleYs[] = {304, 338, 370, 402, 434, 466, 498, 530, 562, 594, 626, 658, 690, 722};

// One transaction field's x, width and height, the same in every row; the row's top comes from
// kRowTops.
struct GridColumn {
    const char* column;
    double x, w, h;
    Sizing sizing;
};
// Description is 30 points high and grows, while the two first columns fit their width.
const GridColumn kGrid[] = {
    {"Transdate", 43, 36, 18, Sizing::FitWidth}, {"CheckNumber", 82, 36, 18, Sizing::FitWidth},
    {"Description", 136, 239, 30, Sizing::Grow}, {"Deposits", 381, 60, 21, Sizing::Grow},
    {"Withdraws", 441, 64, 21, Sizing::Grow},    {"EndBalnce", 502, 73, 21, Sizing::Grow},
};

// Checks that both activity pages share one header apart from the heading text, then walks each
// page's grid object by object.
TEST(StatementReportFiles, ActivityPagesShareTheHeaderAndPlaceTheirLines) {
    const Report activity = load(kActivity);
    const Report continued = load(kContinued);
    ASSERT_EQ(activity.pages.size(), 1);
    ASSERT_EQ(continued.pages.size(), 1);
    const ReportPage& a = activity.pages[0];
    const ReportPage& c = continued.pages[0];

    // The first sixteen objects are the header, equal but for the heading.
    for (int i = 0; i < 16; ++i) {
        // Traced by the object's name, since the header indexes are positional.
        SCOPED_TRACE(a.objects[i].name.toStdString());
        // A copy, so the heading can be overwritten without changing the loaded report.
        ReportObject fromContinued = c.objects[i];
        if (fromContinued.name == u"Memo13") {
            EXPECT_EQ(a.objects[i].lines, QStringList({QStringLiteral("Transaction history")}));
            EXPECT_EQ(fromContinued.lines,
                      QStringList({QStringLiteral("Transaction history (continued)")}));
            // Once both headings are checked, the copy takes the activity page's heading so that
            // the full comparison below covers every other property.
            fromContinued.lines = a.objects[i].lines;
        }
        EXPECT_EQ(a.objects[i], fromContinued);
    }
    expectObjects(a, {
                         {"Picture1", kPicture, {459, 45, 108, 117}, 0, "", kLeft, kFixed, kWhite},
                         {"Memo2", kText, {43, 76, 155, 18}, 11, "b", kLeft, kFit, kWhite},
                         {"Memo4", kText, {350, 76, 53, 27}, 11, "b", kLeft, kFit, kWhite},
                         {"Shape1", kRect, {257, 80, 4, 4}, 0, "", kLeft, kFixed, kBlack},
                         {"Line2", kLine, {45, 194, 522, 0}, 4, "", kLeft, kFixed, kNone},
                         {"Memo13", kText, {41, 214, 306, 32}, 11, "b", kLeft, kFit, kNone},
                         {"Line1", kLine, {45, 211, 522, 0}, 1, "", kLeft, kFixed, kNone},
                         {"Memo1", kText, {43, 255, 36, 18}, 8, "i", kLeft, kFixed, kWhite},
                         {"Memo5", kText, {82, 244, 49, 27}, 8, "i", kLeft, kFixed, kWhite},
                         {"Line3", kLine, {45, 273, 522, 0}, 1, "", kLeft, kFixed, kNone},
                         {"Memo9", kText, {504, 243, 72, 29}, 8, "i", kLeft, kFixed, kWhite},
                     });
    // Two lines, the first with a trailing space.
    EXPECT_EQ(object(a, QStringLiteral("Memo5"))->lines,
              QStringList({QStringLiteral("Check "), QStringLiteral("Number")}));

    // Then each line's six texts and the rule under it, in line order; the
    // continued page has no rule under its last line.
    struct PageCase {
        const ReportPage* page;
        int first, last;
    };
    // Both pages are walked from index 16, the first object after the header.
    for (const PageCase& pc : {PageCase{&a, 1, 14}, PageCase{&c, 15, 20}}) {
        qsizetype i = 16;
        for (int n = pc.first; n <= pc.last; ++n) {
            const int row = n - pc.first;
            SCOPED_TRACE(n);
            for (const GridColumn& g : kGrid) {
                ASSERT_LT(i, pc.page->objects.size());
                // i moves through the objects in order: six texts, then the rule under the line.
                const ReportObject& o = pc.page->objects[i++];
                EXPECT_EQ(o.kind, ObjectKind::Text);
                EXPECT_EQ(o.rect, QRectF(g.x, kRowTops[row], g.w, g.h)) << g.column;
                EXPECT_EQ(o.sizing, g.sizing) << g.column;
                EXPECT_EQ(o.font.size, 8);
                EXPECT_FALSE(o.font.bold || o.font.italic);
                EXPECT_EQ(o.align, HAlign::Left);
                EXPECT_EQ(o.fill, kWhite);
                EXPECT_EQ(o.lines, QStringList({QStringLiteral("[StatementTransactions.%1%2]")
                                                    .arg(QLatin1String(g.column))
                                                    .arg(n)}));
            }
            if (n == 20) {
                continue;
            }
            ASSERT_LT(i, pc.page->objects.size());
            const ReportObject& rule = pc.page->objects[i++];
            EXPECT_EQ(rule.kind, ObjectKind::Line);
            EXPECT_EQ(rule.rect, QRectF(45, kRuleYs[row], 522, 0));
            EXPECT_EQ(rule.lineWidth, 1);
        }
        // No objects past the grid: the activity page ends at 16 + 14 * 7 = 114.
        EXPECT_EQ(i, pc.page->objects.size());
    }
}

// ---- Filled from a statement and written to PDF ----

using Word = kx::test::PdfWord;

QString run(const QString& program, const QStringList& args) {
    return kx::test::RunTool(program, args);
}

// The words of a one-page PDF, in points from the page's top-left corner.
QList<Word> words(const QString& pdf) {
    return kx::test::PdfWords(pdf);
}

// Lists every place a word occurs as " (xMin, yMin)-(xMax, yMax)", or " nowhere", for failure
// messages.
QString describe(const QList<Word>& all, const QString& text) {
    QString out;
    for (const Word& w : all) {
        if (w.text == text) {
            out += QStringLiteral(" (%1, %2)-(%3, %4)")
                       .arg(w.xMin)
                       .arg(w.yMin)
                       .arg(w.xMax)
                       .arg(w.yMax);
        }
    }
    return out.isEmpty() ? QStringLiteral(" nowhere") : out;
}

// Where a word should land. A text's first line starts 2 points right of its
// box's left edge and 1 point below its top (the engine's padding); a
// right-aligned text ends 2 points left of the box's right edge.
struct Spot {
    const char* word;
    double x, y;
    bool right = false; // x is the box's right edge
};

// A spot passes when some word with the same text has its left edge, or its right edge for
// right-aligned spots, and its top within 1.5 points of the padded position. For "$1,250.00" at
// 362, the word's xMax must lie within 1.5 of 360 and its yMin within 1.5 of 535.
void expectWordsAt(const QList<Word>& all, std::initializer_list<Spot> spots) {
    constexpr double kTolerance = 1.5;
    for (const Spot& s : spots) {
        const QString text = QString::fromUtf8(s.word);
        bool found = false;
        for (const Word& w : all) {
            // Padding: the left edge is expected at x + 2 and the right edge at x - 2.
            const double dx = s.right ? w.xMax - (s.x - 2) : w.xMin - (s.x + 2);
            if (w.text == text && std::abs(dx) <= kTolerance &&
                std::abs(w.yMin - (s.y + 1)) <= kTolerance) {
                found = true;
            }
        }
        // EXPECT, not ASSERT, so every missing spot is reported in one run.
        EXPECT_TRUE(found) << s.word << " expected at " << s.x << ", " << s.y << "; found"
                           << describe(all, text).toStdString();
    }
}

// Only whole words match, so "Busniess" must be a word of its own.
bool contains(const QList<Word>& all, const QString& text) {
    return std::any_of(all.begin(), all.end(), [&](const Word& w) { return w.text == text; });
}

// Encodes the image as PNG in memory, as the logo column holds it. If saving fails, the bytes stay
// empty.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sample text of a transaction column in line n: "03/05", "Chk5", "Desc5" ...
QString sample(const QString& column, int n) {
    if (column == u"Transdate") {
        return QStringLiteral("03/%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    static const QMap<QString, QString> prefix = {{"CheckNumber", "Chk"},
                                                  {"Description", "Desc"},
                                                  {"Deposits", "Cr"},
                                                  {"Withdraws", "Db"},
                                                  {"EndBalnce", "Bal"}};
    // A column missing from the map gets an empty prefix and yields only the number.
    return prefix.value(column) + QString::number(n);
}

class StatementReportOutput : public ::testing::Test {
protected:
    // Runs once, before the suite's first test.
    static void SetUpTestSuite() { ensureApp(); }

    void SetUp() override {
        // Sets the default locale to C for every test, so output that follows the default locale
        // does not vary between machines.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir_.isValid());
        // Each test starts with an empty logo; the logo test sets its own.
        setDetails(QByteArray());
        // The first transaction record: ID 1, then the samples in transactionColumns order.
        QVariantList line{1};
        for (int n = 1; n <= 20; ++n) {
            for (const QString& c : kLineColumns) {
                line << sample(c, n);
            }
        }
        transactions_.addRow(line);
        // A second transaction record, which the reports must not print.
        QVariantList second{2};
        for (int i = 1; i < transactionColumns().size(); ++i) {
            second << QStringLiteral("Second");
        }
        transactions_.addRow(second);
    }

    // Two statements; the second, with this logo, is current and is the one printed.
    void setDetails(const QByteArray& logo) {
        // Amounts are stored as text in different shapes, such as "$1,250.00", "2016.4" and
        // "3,100.00", and the cover test expects each to print exactly as given.
        const QMap<QString, QVariant> values = {
            {"ID", 2},
            {"ClientName", "Avery Lindqvist"},
            {"ClientAddress", "12 Harbour Road"},
            {"ClientCtyStateZip", "Portland, OR 97201"},
            {"StateofResidence", "Oregon"},
            {"OverDrftAcctNmbr", "55501234"},
            {"OverDrftAcctType", "Savings"},
            {"StatemntBeginDate", "03/01/24"},
            {"StatemntEndDate", "03/31/24"},
            {"ClientAccountNumber", "7712345678"},
            {"BeginningBalanceonDay1", "$1,250.00"},
            {"EndingBalanceonDay31", "2016.4"},
            {"MonthlyDepositsCredits", "3,100.00"},
            {"MonthlyWithdrwlsDbts", "2333.60"},
            {"AverageMnthlyLedgerBal", "1804.12"},
            {"BankName", "Penwick Bank"},
            {"BankAccountName", "Premier Business Checking"},
            {"BankPhoneEnglish", "(800) 555-0100"},
            {"BankPhoneSpanish", "(800) 555-0199"},
            {"BankAddress", "1 Market Square"},
            {"BankCtyStateZip", "Salem, OR 97301"},
            {"BankWireRoutingNumber", "121000358"},
            {"BankDrctDpstRoutingNumber", "121042882"},
            {"BankWebsiteURL", "penwick.example"},
            {"BankLogo", logo},
        };
        // The first record holds "Other" plus the column name in each field, such as
        // "OtherClientName", so any word from it starts with "Other".
        QVariantList other, current;
        for (const QString& c : kDetailColumns) {
            other << QStringLiteral("Other") + c;
            current << values.value(c);
        }
        // Rebuilt on each call, which drops the earlier rows; unique_ptr frees the old set.
        details_ =
            std::make_unique<MemoryDataSet>(QStringLiteral("StatementDetails"), kDetailColumns);
        details_->addRow(other);
        details_->addRow(current);
        // Makes the second row, index 1, current.
        details_->moveTo(1);
    }

    // Prepares a report on the data sets and writes it to a PDF; the
    // prepared page is kept in prepared_.
    QString render(const char* file) {
        // Loads the file, turns off the progress display, gives the engine both data sets,
        // prepares exactly one page, exports it and checks the PDF's page size.
        ReportEngine engine;
        QString error;
        EXPECT_TRUE(engine.loadFromFile(reportPath(file), &error)) << error.toStdString();
        engine.setShowProgress(false);
        // The engine gets pointers to data sets owned by the fixture, and these outlive the
        // engine.
        engine.setDataSetLookup(lookupOf({details_.get(), &transactions_}));
        EXPECT_TRUE(engine.prepare());
        EXPECT_EQ(engine.preparedPageCount(), 1);
        // Kept so the logo test can read the prepared items after the engine is gone.
        prepared_ = engine.prepared();
        // The name follows the report file, so a later render of the same report in one test
        // overwrites the earlier PDF.
        const QString path = dir_.filePath(QString::fromUtf8(file) + QStringLiteral(".pdf"));
        EXPECT_TRUE(engine.exportPdf(path, QString(), 1, &error)) << error.toStdString();
        // The pdfinfo output must show a 612 x 792 point page; " +" accepts any run of spaces.
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size: +612 x 792 pts"))))
            << info.toStdString();
        return path;
    }

    // The page as pixels, one per point.
    QImage raster(const QString& pdf) {
        // With -singlefile, pdftoppm writes base + ".png"; at 72 dpi one pixel is one point. Each
        // call overwrites the same page.png.
        const QString base = dir_.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, base});
        QImage image(base + QStringLiteral(".png"));
        EXPECT_EQ(image.size(), QSize(612, 792));
        return image;
    }

    // QTemporaryDir removes the directory and its files when the fixture ends.
    QTemporaryDir dir_;
    std::unique_ptr<MemoryDataSet> details_;
    // Created with all 121 columns; SetUp adds its two rows.
    MemoryDataSet transactions_{QStringLiteral("StatementTransactions"), transactionColumns()};
    // The engine's prepared output from the last render.
    PreparedReport prepared_;
};

// Spots use the boxes from the file; right-aligned boxes give their right edge, such as Memo19 at
// 279 + 83.
TEST_F(StatementReportOutput, CoverPagePrintsTheCurrentStatement) {
    const QList<Word> all = words(render(kCover));
    expectWordsAt(all, {
                           {"Premier", 43, 50},
                           {"Account", 43, 76},
                           {"03/01/24", 199, 76},
                           {"03/31/24", 258, 76},
                           {"Avery", 45, 225},
                           {"Questions?", 374, 206},
                           {"Available", 376, 231},
                           {"(800)", 378, 264},
                           {"En", 378, 290},
                           {"Online:", 378, 303},
                           {"Write:", 378, 330},
                           {"Account", 376, 416},
                           {"Your", 41, 338},
                           {"Below", 378, 439},
                           {"Business", 378, 516},
                           {"Account", 43, 362},
                           {"Activity", 41, 513},
                           {"Beginning", 42, 534},
                           {"$1,250.00", 279 + 83, 534, true},
                           {"Ending", 42, 580},
                           {"2016.4", 279 + 84, 580, true},
                           {"Average", 42, 605},
                           {"1804.12", 279 + 84, 605, true},
                           {"Overdraft", 41, 641},
                           {"Your", 41, 660},
                           {"Savings", 59, 681},
                       });
    // Glued to the label, amounts as entered, texts exactly as written.
    for (const char* text : {"Number:7712345678", "3,100.00", "2333.60", "Busniess", "espanol:",
                             "penwick.example", "Oregon", "121042882", "121000358", "55501234"}) {
        // Words such as "Number:7712345678" must come out as one word, with the label and value
        // joined.
        EXPECT_TRUE(contains(all, QString::fromUtf8(text))) << text;
    }
    // Nothing of the statement that is not current.
    for (const Word& w : all) {
        // A word starting with "Other" would mean the first, non-current statement was printed.
        EXPECT_FALSE(w.text.startsWith(u"Other")) << w.text.toStdString();
    }
}

// For each activity page it checks the header words and the heading, then, for all twenty lines,
// that each line's six samples are either at their grid position or absent.
TEST_F(StatementReportOutput, ActivityPagesSplitTheLinesAtFourteen) {
    struct Case {
        const char* file;
        const char* heading;
        int first, last;
    };
    for (const Case& c :
         {Case{kActivity, "history", 1, 14}, Case{kContinued, "(continued)", 15, 20}}) {
        SCOPED_TRACE(c.file);
        const QList<Word> all = words(render(c.file));
        expectWordsAt(all, {
                               {"Account", 43, 76},
                               {"03/01/24", 268, 76},
                               {"03/31/24", 350, 76},
                               {"Transaction", 41, 214},
                               {"Date", 43, 255},
                               {"Check", 82, 244},
                               {"Description", 137, 253},
                               {"Credits", 380, 253},
                               {"Debits", 441, 253},
                               {"Ending", 504, 243},
                           });
        EXPECT_TRUE(contains(all, QString::fromUtf8(c.heading)));
        // "(continued)" appears only on the page whose lines start at 15.
        EXPECT_EQ(contains(all, QStringLiteral("(continued)")), c.first == 15);
        for (int n = 1; n <= 20; ++n) {
            const bool printed = n >= c.first && n <= c.last;
            // Printed lines take their top from their position on the page; 0 is never used for
            // lines that are not printed.
            const double top = printed ? kRowTops[n - c.first] : 0;
            SCOPED_TRACE(n);
            for (const GridColumn& g : kGrid) {
                const QString word = sample(QLatin1String(g.column), n);
                if (printed) {
                    const QByteArray w = word.toUtf8();
                    // w lives until the end of this block, which keeps the pointer in the Spot
                    // valid through the call.
                    expectWordsAt(all, {{w.constData(), g.x, top}});
                } else {
                    EXPECT_FALSE(contains(all, word)) << word.toStdString();
                }
            }
        }
        // Nothing from the second transaction record.
        EXPECT_FALSE(contains(all, QStringLiteral("Second")));
    }
}

TEST_F(StatementReportOutput, LogoFillsItsBoxFromTheTopLeftOrLeavesItWhite) {
    // A solid red square, so logo pixels can be told from white ones by color alone.
    QImage logo(128, 128, QImage::Format_RGB32);
    logo.fill(QColor(200, 0, 0));
    struct Case {
        const char* name;
        QByteArray blob;
        bool drawn;
    };
    // A valid PNG, empty bytes and bytes that are not an image; the last two must leave the image
    // null and the box white.
    const Case cases[] = {
        {"logo", png(logo), true},
        {"no logo", QByteArray(), false},
        {"not a picture", QByteArray("not a picture"), false},
    };
    for (const char* file : {kCover, kActivity, kContinued}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.name);
            setDetails(c.blob);
            const QImage page = raster(render(file));
            // The picture: the second object on the cover, the first on the activity pages.
            const PreparedItem item = prepared_.pages.value(0).items.value(file == kCover ? 1 : 0);
            EXPECT_EQ(item.kind, ObjectKind::Picture);
            EXPECT_EQ(item.rect, QRectF(459, 45, 108, 117));
            EXPECT_EQ(item.fill, kWhite);
            EXPECT_EQ(item.image.isNull(), !c.drawn);
            // 128 x 128 into 108 x 117 keeps its proportions: 108 x 108 from the
            // top-left corner, white below. Pixels on the logo's edge are skipped.
            int redAbove = 0, whiteAbove = 0, whiteBelow = 0, rest = 0;
            // Scans inside the box 459 to 567 by 45 to 162, one pixel in from each edge: rows 46
            // to 160 and columns 460 to 565.
            for (int y = 46; y < 45 + 117 - 1; ++y) {
                for (int x = 460; x < 459 + 108 - 1; ++x) {
                    // Skips rows 152 to 154 around the logo's bottom at 45 + 108 = 153, and column
                    // 565 next to its right edge, where pixels may be blended.
                    if (std::abs(y - (45 + 108)) <= 1 || x >= 459 + 108 - 2) {
                        continue;
                    }
                    const QColor px = page.pixelColor(x, y);
                    const bool red = px.red() > 150 && px.green() < 60 && px.blue() < 60;
                    const bool white = px.red() > 245 && px.green() > 245 && px.blue() > 245;
                    const bool above = y < 45 + 108;
                    // Each bool adds 0 or 1.
                    redAbove += red && above;
                    whiteAbove += white && above;
                    whiteBelow += white && !above;
                    rest += !red && !white;
                }
            }
            // When drawn, red appears above the logo's bottom; otherwise that area is white.
            EXPECT_EQ(redAbove > 0, c.drawn);
            EXPECT_EQ(whiteAbove > 0, !c.drawn);
            // Rows 155 to 160 lie below a 108-point logo in every case, so some white is always
            // found there.
            EXPECT_GT(whiteBelow, 0);
            // Every scanned pixel must be clearly red or white.
            EXPECT_EQ(rest, 0);
        }
    }
}

// The rules under the rows, read from the page's pixels in the description column.
TEST_F(StatementReportOutput, RulesRunUnderTheRows) {
    struct Case {
        const char* file;
        int rows;
        bool ruleUnderLast;
    };
    // The activity page has 14 rows with a rule under each; the continued page has 6 and no rule
    // under its last.
    for (const Case& c : {Case{kActivity, 14, true}, Case{kContinued, 6, false}}) {
        SCOPED_TRACE(c.file);
        const QImage page = raster(render(c.file));
        for (int row = 0; row < c.rows; ++row) {
            // Reads column 300, inside the description column, at rows y - 1 and y, since a
            // one-point rule at y may fall across two pixel rows; the darker of the two is used.
            const int y = static_cast<int>(kRuleYs[row]);
            const int darkest = std::min(qGray(page.pixel(300, y - 1)), qGray(page.pixel(300, y)));
            // A rule is expected under every row but the last, and under the last only on the
            // activity page. Grey below 160 counts as a rule.
            const bool expected = row + 1 < c.rows || c.ruleUnderLast;
            EXPECT_EQ(darkest < 160, expected) << "rule at " << y << ": grey " << darkest;
        }
    }
}

} // namespace
