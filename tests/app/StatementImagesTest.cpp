// The drawn pictures as files: size, 8-bit RGBA PNG, and real content.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

#include <cstdint>

namespace {

struct ImageCase {
    const char* file;
    int width, height;
    bool opaque; // a page or splash background must cover every pixel
};

const ImageCase kImages[] = {
    {"Splash-Final.png", 750, 375, true},
    {"alert2.png", 50, 50, false},
    {"questionmark.png", 72, 72, false},
    {"background.png", 1000, 550, true},
    {"LOGO.png", 750, 80, false},
    {"startbutton.png", 250, 70, false},
    {"1.png", 80, 80, false},
    {"2.png", 80, 80, false},
    {"3.png", 80, 80, false},
    {"4.png", 80, 80, false},
    {"printer2.png", 300, 300, false},
    {"orangecheckmark.png", 80, 80, false},
};

QString pathOf(const char* file) {
    return QDir(QStringLiteral(KX_TEST_IMAGE_DIR)).filePath(file);
}

// Reads four bytes from the given offset as an unsigned big-endian number. Each byte is cast to
// uint8_t first so a byte of 0x80 or above is not sign-extended. For example, the bytes 00 00 02
// EE give 750.
uint32_t bigEndian(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// Each file's first 33 bytes are checked against the PNG standard's layout: the 8-byte signature,
// then the IHDR chunk's length and type, its 13 bytes of data and its CRC (8 + 4 + 4 + 13 + 4 =
// 33).
TEST(StatementImages, AreEightBitRgbaPngsOfTheirSize) {
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.file);
        QFile f(pathOf(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.read(33);
        ASSERT_EQ(b.size(), 33);
        EXPECT_EQ(b.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(b.mid(12, 4), QByteArray("IHDR"));
        // In IHDR the width sits at offset 16 and the height at offset 20. Bit depth is at 24,
        // colour type at 25 (6 is RGBA) and interlace method at 28; compression and filter at 26
        // and 27 go unchecked.
        EXPECT_EQ(bigEndian(b, 16), uint32_t(c.width));
        EXPECT_EQ(bigEndian(b, 20), uint32_t(c.height));
        EXPECT_EQ(int(b[24]), 8) << "bit depth";
        EXPECT_EQ(int(b[25]), 6) << "colour type";
        EXPECT_EQ(int(b[28]), 0) << "interlaced";
    }
}

TEST(StatementImages, HoldAPictureNotAnEmptyCanvas) {
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.file);
        // Converting to ARGB32 makes qAlpha read a real alpha value whatever the stored format is.
        // A missing or unreadable file gives a null image, which the next line rejects.
        const QImage image = QImage(pathOf(c.file)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        qint64 covered = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                covered += qAlpha(p) == 255;
                colours.insert(p);
            }
        const qint64 all = qint64(image.width()) * image.height();
        if (c.opaque) {
            EXPECT_EQ(covered, all);
        } else {
            // A picture with transparency still needs more than a tenth of its pixels fully
            // opaque; for an 80 x 80 step picture that is more than 640 of 6400.
            EXPECT_GT(covered, all / 10);
        }
        // More than 16 distinct colours rules out a flat fill or a blank canvas.
        EXPECT_GT(colours.size(), 16);
    }
}

// The digits are drawn with a font; without one the four steps would match.
TEST(StatementImages, StepPicturesShowDifferentNumbers) {
    const QImage one(pathOf("1.png"));
    // QImage's != compares pixel contents, so this fails only when two step pictures are
    // pixel-identical.
    for (const char* other : {"2.png", "3.png", "4.png"})
        EXPECT_NE(one, QImage(pathOf(other))) << other;
}

} // namespace
