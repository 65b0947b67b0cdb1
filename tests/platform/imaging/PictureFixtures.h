// The picture fixtures (tests/fixtures/pictures): every type, each the same
// quadrants, red and lime above, blue and white below.
#pragma once

#include "platform/imaging/PictureFormat.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace kx::test {

struct PictureFixture {
    const char* file;
    kx::imaging::PictureFormat format; // what its content says; TGA 1 says nothing
    int side;                          // 0: a metafile, drawn at a size of its own
    int tolerance;                     // per channel; lossy JPEG differs a little
};

const QList<PictureFixture>& pictureFixtures();

// The bytes of a fixture; empty when it is missing.
QByteArray pictureBytes(const char* file, const QString& folder);

// The colours of the quadrants, in the order red, lime, blue, white.
const QList<QColor>& quadrantColours();

// Where a quadrant's middle is in a picture of this size (0 top left, 1 top
// right, 2 bottom left, 3 bottom right).
QPoint quadrantMiddle(const QSize& size, int quadrant);

// How far the colour at a point is from the expected one, the largest of
// the three channels.
int colourDistance(const QColor& a, const QColor& b);

} // namespace kx::test
