/*
 * Describes the picture fixtures and the helpers that check a decoded picture. Each table entry
 * gives a file, the format its content should sniff as, its side (0 for metafiles) and a
 * per-channel tolerance. A test reads the bytes with pictureBytes, decodes them, then for each
 * quadrant 0 to 3 samples quadrantMiddle and compares it with quadrantColours()[q] through
 * colourDistance.
 */
#include "tests/platform/imaging/PictureFixtures.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace kx::test {

using kx::imaging::PictureFormat;

// The static is built on the first call and returned by reference. JPEG alone has a tolerance, 40,
// and both TGA files sniff as Unknown.
const QList<PictureFixture>& pictureFixtures() {
    static const QList<PictureFixture> all = {
        {"quadrants.bmp", PictureFormat::Bmp, 16, 0},
        {"quadrants.jpg", PictureFormat::Jpeg, 16, 40},
        {"quadrants.png", PictureFormat::Png, 16, 0},
        {"quadrants.gif", PictureFormat::Gif, 16, 0},
        {"quadrants.tif", PictureFormat::Tiff, 16, 0},
        {"quadrants-24bit.pcx", PictureFormat::Pcx, 16, 0},
        {"quadrants-8bit.pcx", PictureFormat::Pcx, 16, 0},
        {"quadrants-4plane.pcx", PictureFormat::Pcx, 16, 0},
        {"quadrants.ico", PictureFormat::Ico, 16, 0},
        {"quadrants.cur", PictureFormat::Cur, 16, 0},
        {"quadrants.wmf", PictureFormat::Wmf, 0, 0},
        {"quadrants.emf", PictureFormat::Emf, 0, 0},
        {"quadrants.tga", PictureFormat::Unknown, 16, 0},
        {"quadrants-rle.tga", PictureFormat::Unknown, 16, 0},
    };
    return all;
}

// A missing or unreadable file gives an empty array.
QByteArray pictureBytes(const char* file, const QString& folder) {
    QFile f(QDir(folder).filePath(QString::fromLatin1(file)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QList<QColor>& quadrantColours() {
    static const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                          QColor(255, 255, 255)};
    return colours;
}

// quadrant % 2 picks the column and quadrant / 2 the row. At 16x16, quadrant 3 gives (16*3/4,
// 16*3/4) = (12, 12).
QPoint quadrantMiddle(const QSize& size, int quadrant) {
    return QPoint(size.width() * (1 + 2 * (quadrant % 2)) / 4,
                  size.height() * (1 + 2 * (quadrant / 2)) / 4);
}

// Takes the largest difference over red, green, blue and alpha: (250,10,0,255) against red gives
// 10.
int colourDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

} // namespace kx::test
