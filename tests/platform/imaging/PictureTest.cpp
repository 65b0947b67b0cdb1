// Every supported picture type, recognised by its content whatever its file
// is called, decoded to the colours it holds; damaged, cut short or
// oversized pictures decode to nothing and never crash.
#include "platform/imaging/Picture.h"
#include "platform/imaging/Metafile.h"
#include "platform/imaging/PcxDecoder.h"
#include "tests/platform/imaging/PictureFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

namespace {

using namespace kx::imaging;
using kx::test::pictureFixtures;

const QString kFixtures = QStringLiteral(KX_TEST_PICTURES);

// Qt SVG, which draws the enhanced metafiles, needs a GUI application.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_imaging_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
};
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiApplication);

void expectQuadrants(const QImage& image, const kx::test::PictureFixture& f) {
    ASSERT_FALSE(image.isNull());
    if (f.side) {
        EXPECT_EQ(image.size(), QSize(f.side, f.side));
    } else {
        EXPECT_GE(image.width(), 16);
        EXPECT_EQ(image.width(), image.height()) << "a square metafile stays square";
    }
    for (int q = 0; q < 4; ++q) {
        const QPoint at = kx::test::quadrantMiddle(image.size(), q);
        const QColor seen = image.pixelColor(at);
        EXPECT_LE(kx::test::colourDistance(seen, kx::test::quadrantColours()[q]), f.tolerance)
            << "quadrant " << q << " is " << seen.name().toStdString();
    }
}

class Pictures : public ::testing::TestWithParam<kx::test::PictureFixture> {};

TEST_P(Pictures, DecodeByContentWithTheirColoursUnderAnyName) {
    const auto& f = GetParam();
    const QByteArray bytes = kx::test::pictureBytes(f.file, kFixtures);
    ASSERT_FALSE(bytes.isEmpty()) << f.file;
    EXPECT_EQ(sniffPicture(bytes), f.format);
    QString error;
    expectQuadrants(decodePicture(bytes, &error), f);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // A wrong extension, or none, changes nothing.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"picture.png", "picture.jpg", "picture"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile::remove(path);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        expectQuadrants(readPictureFile(path), f);
    }
}

// Cut short anywhere past its start, a picture shows nothing rather than
// garbage, and decoding returns.
TEST_P(Pictures, CutShortDecodeToNothing) {
    const auto& f = GetParam();
    const QByteArray bytes = kx::test::pictureBytes(f.file, kFixtures);
    ASSERT_FALSE(bytes.isEmpty());
    for (const qsizetype keep :
         {qsizetype(0), qsizetype(1), qsizetype(8), bytes.size() / 3, bytes.size() / 2}) {
        SCOPED_TRACE(keep);
        QString error;
        EXPECT_TRUE(decodePicture(bytes.left(keep), &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

// Bytes flipped throughout never crash the decoder (the fuzz target goes
// further); whatever comes out keeps to the limits.
TEST_P(Pictures, DamagedBytesNeverCrash) {
    const auto& f = GetParam();
    const QByteArray bytes = kx::test::pictureBytes(f.file, kFixtures);
    ASSERT_FALSE(bytes.isEmpty());
    // Each metafile decoding forks a child: every eighth byte keeps the run short.
    const qsizetype step = f.side ? 1 : 8;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        for (const uchar value : {uchar(0x00), uchar(0xFF), uchar(bytes[at] ^ 0x80)}) {
            QByteArray damaged = bytes;
            damaged[at] = char(value);
            const QImage image = decodePicture(damaged);
            if (!image.isNull()) {
                EXPECT_LE(image.width(), kMaxPictureSide);
                EXPECT_LE(image.height(), kMaxPictureSide);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryType, Pictures, ::testing::ValuesIn(pictureFixtures()),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.file);
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// A PCX header that promises more than the caps, or more than its bytes
// could hold, is refused before anything that size is allocated.
TEST(Pcx, RefusesPicturesBeyondTheCapsOrTheirBytes) {
    QByteArray header(128, '\0');
    header[0] = 0x0A;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    header[65] = 3;
    auto sized = [&](int width, int height, int bytesPerLine) {
        QByteArray h = header;
        h[8] = char((width - 1) & 0xFF);
        h[9] = char((width - 1) >> 8);
        h[10] = char((height - 1) & 0xFF);
        h[11] = char((height - 1) >> 8);
        h[66] = char(bytesPerLine & 0xFF);
        h[67] = char(bytesPerLine >> 8);
        return h;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // One run byte pair fills 63 bytes: 4096 of them would fill 256 KiB at most.
    QByteArray runs;
    for (int i = 0; i < 4096; ++i) {
        runs += "\xFF\x10";
    }
    const QList<Case> cases = {
        {"too wide", sized(kMaxPictureSide + 1, 1, kMaxPictureSide + 1) + runs},
        {"too many bytes", sized(16000, 16000, 16000) + runs},
        {"lines shorter than the width", sized(64, 1, 63) + runs},
        {"too few bytes for the lines", sized(4000, 4000, 4000) + runs},
        {"no planes",
         [&] {
             QByteArray h = sized(4, 4, 4);
             h[65] = 0;
             return h + runs;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decodePcx(c.bytes, kMaxPictureSide, kMaxPictureBytes).isNull());
    }
    // The same header within the caps and with its bytes decodes.
    const QImage small = decodePcx(sized(64, 64, 64) + runs, kMaxPictureSide, kMaxPictureBytes);
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.pixelColor(63, 63), QColor(0x10, 0x10, 0x10));
}

// A bitmap header whose sizes multiply past 64 bits is refused, not
// computed with (found by the fuzz target; the sanitizer build saw it).
TEST(Bitmap, SizesBeyondTheCapsAreRefusedWithoutOverflow) {
    QByteArray bitmap = kx::test::pictureBytes("quadrants.bmp", kFixtures);
    ASSERT_FALSE(bitmap.isEmpty());
    struct Case {
        const char* what;
        qint32 width, height;
        quint16 bits;
    };
    const Case cases[] = {
        {"wide, tall and deep", -155189264, 1644167152, 65535},
        {"one past the side", kMaxPictureSide + 1, 16, 4},
        {"upside down and too tall", 16, -kMaxPictureSide - 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = bitmap;
        std::memcpy(damaged.data() + 18, &c.width, 4);
        std::memcpy(damaged.data() + 22, &c.height, 4);
        std::memcpy(damaged.data() + 28, &c.bits, 2);
        EXPECT_TRUE(decodePicture(damaged).isNull());
    }
}

// A metafile's record chain that leaves the data or never ends is refused
// before the metafile library reads it.
TEST(Metafile, RecordChainsThatLeaveTheDataAreRefused) {
    const QByteArray wmf = kx::test::pictureBytes("quadrants.wmf", kFixtures);
    const QByteArray emf = kx::test::pictureBytes("quadrants.emf", kFixtures);
    ASSERT_TRUE(wmfRecordsSound(wmf));
    ASSERT_TRUE(emfRecordsSound(emf));

    QByteArray wmfLong = wmf;
    wmfLong[22 + 18] = char(0xFF); // the first record's size in words
    QByteArray wmfZero = wmf;
    wmfZero[22 + 18] = 0;
    // The header's longest record decides libwmf's buffer: past the file's
    // size it asked for gigabytes (a fuzz finding); shorter than a record
    // that follows, the buffer would not hold it.
    QByteArray wmfHugeLongest = wmf;
    wmfHugeLongest[22 + 12 + 3] = 0x45;
    QByteArray wmfShortLongest = wmf;
    wmfShortLongest[22 + 12] = 3;
    QByteArray emfLong = emf;
    emfLong[108 + 6] = 0x10; // a megabyte longer than the file
    QByteArray emfOdd = emf;
    emfOdd[108 + 4] = 30; // not a multiple of four
    QByteArray emfNoEnd = emf.left(emf.size() - 20);
    for (const QByteArray& bad : {wmfLong, wmfZero, wmfHugeLongest, wmfShortLongest}) {
        EXPECT_FALSE(wmfRecordsSound(bad));
        EXPECT_TRUE(decodeWmf(bad, 256).isNull());
    }
    for (const QByteArray& bad : {emfLong, emfOdd, emfNoEnd}) {
        EXPECT_FALSE(emfRecordsSound(bad));
        EXPECT_TRUE(decodeEmf(bad, 256).isNull());
    }
}

// A small, well-framed WMF on which libwmf spends many seconds (a fuzz
// finding) gives nothing once its time is up, and the caller goes on.
TEST(Metafile, ALibraryThatTakesTooLongGivesNothing) {
    const QByteArray slow = kx::test::pictureBytes(
        "wmf-slow-rectangle", kFixtures + QStringLiteral("/../../fuzz/corpus/Picture"));
    ASSERT_FALSE(slow.isEmpty());
    ASSERT_TRUE(wmfRecordsSound(slow));
    EXPECT_TRUE(decodeWmf(slow, kMaxMetafileSide, 200).isNull());
}

// A metafile is drawn no larger than asked, in its own proportions.
TEST(Metafile, DrawnWithinTheSizeAsked) {
    for (const char* file : {"quadrants.wmf", "quadrants.emf"}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = kx::test::pictureBytes(file, kFixtures);
        const QImage natural = sniffPicture(bytes) == PictureFormat::Wmf ? decodeWmf(bytes, 4096)
                                                                         : decodeEmf(bytes, 4096);
        const QImage small =
            sniffPicture(bytes) == PictureFormat::Wmf ? decodeWmf(bytes, 20) : decodeEmf(bytes, 20);
        ASSERT_FALSE(natural.isNull());
        ASSERT_FALSE(small.isNull());
        EXPECT_EQ(small.size(), QSize(20, 20));
        EXPECT_EQ(small.pixelColor(15, 15), QColor(255, 255, 255));
    }
}

} // namespace
