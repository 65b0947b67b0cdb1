// Drawing prepared pages: fills, drawing order, lines, rectangles, pictures.
#include "ReportTestSupport.h"

#include "platform/report/ReportOutput.h"
#include "platform/report/ReportPreparer.h"
#include "tests/platform/imaging/PictureFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace kx::report;
using namespace kx::report::test;

namespace {

// Two pixels per point.
QImage render(const PreparedPage& page) {
    // The image is twice the page size in points, and 144 dots per inch is 72 points per inch
    // times that scale, so the image's stated resolution matches the painter's scale.
    QImage image((page.orientedSize() * 2).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(144 / 0.0254));
    image.setDotsPerMeterY(qRound(144 / 0.0254));
    QPainter p(&image);
    p.scale(2, 2);
    paintPage(p, page);
    return image;
}

QColor at(const QImage& image, double x, double y) {
    // Points are doubled and rounded to the nearest pixel: 189,82 reads pixel 378,164.
    return image.pixelColor(qRound(x * 2), qRound(y * 2));
}

// Encodes a single-colour image as PNG bytes, the form a picture field holds here.
QByteArray png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(Render, StatementStyleObjectsDrawInListOrder) {
    ensureApp();
    // Parts of the cover page: a logo box, marker squares, rules, and a
    // white-filled text laid over a black square, which it must hide.
    const Report report = reportFromSource(QStringLiteral(
        "kxreport 1\npage paper=1 margins=36,36,36,36\n"
        "  picture Picture1 x=459 y=45 w=108 h=117 field=\"StatementDetails.BankLogo\" fill=white\n"
        "  rect Shape1 x=187 y=80 w=4 h=4 fill=black frame=all\n"
        "  line Line1 x=367 y=205 w=0 h=182 width=4\n"
        "  line Line4 x=45 y=509 w=306 h=0 width=1\n"
        "  rect Under x=100 y=600 w=40 h=40 fill=black\n"
        "  text Over x=90 y=590 w=60 h=60 size=8 fill=white\n    \"\"\n"
        "  rect Transparent x=200 y=600 w=40 h=40 fill=black\n"
        "  text Clear x=190 y=590 w=60 h=60 size=8\n    \"\"\n"));
    MemoryDataSet details(QStringLiteral("StatementDetails"), {QStringLiteral("BankLogo")});
    // Scaling 216 by 117 to the 108-point box width halves it to 58.5 points high, so red covers y
    // 45 to 103.5 at the top of the box: y 60 and 100 are red and y 120 is white.
    details.addRow({png(QSize(216, 117), Qt::red)}); // twice as wide as high: fills the top half
    details.addRow({QVariant()});
    ReportPreparer preparer(report, lookupOf({&details}), {});
    PreparedReport out;
    ASSERT_TRUE(preparer.prepare(&out));
    QImage image = render(out.pages[0]);
    EXPECT_EQ(at(image, 189, 82), QColor(Qt::black));
    EXPECT_EQ(at(image, 368, 300), QColor(Qt::black)); // 4 points wide, centred: 365..369
    EXPECT_EQ(at(image, 370, 300), QColor(Qt::white));
    // Line4 is one point thick at y 509, covering 508.5 to 509.5, so y 511 is already white.
    EXPECT_EQ(at(image, 200, 509), QColor(Qt::black));
    EXPECT_EQ(at(image, 200, 511), QColor(Qt::white));
    // Over comes after Under in the list and is filled white, so it hides that square; Clear has
    // no fill and leaves its square black.
    EXPECT_EQ(at(image, 120, 620), QColor(Qt::white));
    EXPECT_EQ(at(image, 220, 620), QColor(Qt::black));
    EXPECT_EQ(at(image, 470, 60), QColor(Qt::red));
    EXPECT_EQ(at(image, 560, 100), QColor(Qt::red));
    EXPECT_EQ(at(image, 470, 120), QColor(Qt::white)); // below the scaled logo

    // A statement without a logo prints the picture box white.
    details.moveTo(1);
    // The field is read from the dataset's current row, so preparing after moveTo(1) uses the row
    // with no logo.
    ASSERT_TRUE(preparer.prepare(&out));
    image = render(out.pages[0]);
    EXPECT_EQ(at(image, 470, 60), QColor(Qt::white));
}

// Every picture type prints, from a BLOB value and from a file whose name
// says nothing of its type; a damaged picture prints as the empty box.
TEST(Render, EveryPictureTypePrintsFromFieldAndFile) {
    ensureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Report report = reportFromSource(QStringLiteral(
        "kxreport 1\npage paper=1 margins=36,36,36,36\n"
        "  picture FromField x=100 y=100 w=64 h=64 field=\"Pictures.Bytes\" fill=white\n"
        "  picture FromFile x=300 y=100 w=64 h=64 file=\"picture.dat\" fill=white\n"));
    const QList<QPointF> boxes = {{100, 100}, {300, 100}};
    // SCOPED_TRACE names the fixture in every failure inside the loop.
    for (const auto& f : kx::test::pictureFixtures()) {
        SCOPED_TRACE(f.file);
        const QByteArray bytes = kx::test::pictureBytes(f.file, QStringLiteral(KX_TEST_PICTURES));
        ASSERT_FALSE(bytes.isEmpty());
        QFile file(dir.filePath("picture.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        MemoryDataSet pictures(QStringLiteral("Pictures"), {QStringLiteral("Bytes")});
        pictures.addRow({bytes});
        // The second row holds only the first half of the bytes, a cut-off picture.
        pictures.addRow({bytes.left(bytes.size() / 2)});
        ReportPreparer preparer(report, lookupOf({&pictures}), {});
        // picture.dat is a relative name, found through the base directory.
        preparer.setBaseDir(dir.path());
        PreparedReport out;
        ASSERT_TRUE(preparer.prepare(&out));
        QImage image = render(out.pages[0]);
        for (const QPointF& box : boxes) {
            // Each quadrant of the 64-point box is sampled at its middle and compared with the
            // fixture's quadrant colour, within the fixture's own tolerance.
            for (int q = 0; q < 4; ++q) {
                const QPoint middle = kx::test::quadrantMiddle(QSize(64, 64), q);
                const QColor seen = at(image, box.x() + middle.x(), box.y() + middle.y());
                EXPECT_LE(kx::test::colourDistance(seen, kx::test::quadrantColours()[q]),
                          f.tolerance)
                    << "box at " << box.x() << ", quadrant " << q << ": "
                    << seen.name().toStdString();
            }
        }
        pictures.moveTo(1);
        ASSERT_TRUE(preparer.prepare(&out));
        image = render(out.pages[0]);
        // Only the field box changes with the row; 116,116 lies in its top-left quadrant.
        EXPECT_EQ(at(image, 116, 116), QColor(Qt::white)) << "a damaged picture prints nothing";
    }
}
