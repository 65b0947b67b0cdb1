// The grid's decoded BLOB pictures: each decoded once while kept, the whole
// bounded by size.
#include "plugin/controls/BlobPictureCache.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using kx::plugin::BlobPictureCache;

QByteArray Png(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(BlobPictureCache, DecodesEachPictureOnceAndKnowsWhatIsNone) {
    BlobPictureCache cache;
    const QByteArray red = Png(4, qRgb(255, 0, 0)), blue = Png(4, qRgb(0, 0, 255));
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(cache.Picture(red).pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(cache.Picture(blue).pixel(0, 0), qRgb(0, 0, 255));
    }
    EXPECT_EQ(cache.Decodes(), 2);
    for (int paint = 0; paint < 3; ++paint) {
        QString error;
        EXPECT_TRUE(cache.Picture("no picture at all", &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(cache.Decodes(), 3);
}

TEST(BlobPictureCache, KeepsNoMoreThanItsSize) {
    BlobPictureCache cache(1024 * 1024); // a 256 x 256 picture takes 256 KiB decoded
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(cache.Picture(Png(256, qRgb(i, 0, 0))).isNull());
        EXPECT_LE(cache.Bytes(), cache.MaxBytes());
    }
    EXPECT_GT(cache.Bytes(), 0);
    // The most recent stay; the first went and is decoded again.
    const int decodes = cache.Decodes();
    cache.Picture(Png(256, qRgb(19, 0, 0)));
    EXPECT_EQ(cache.Decodes(), decodes);
    cache.Picture(Png(256, qRgb(0, 0, 0)));
    EXPECT_EQ(cache.Decodes(), decodes + 1);
    // One bigger than the whole is drawn but not kept.
    EXPECT_FALSE(cache.Picture(Png(1024, qRgb(1, 2, 3))).isNull());
    EXPECT_LE(cache.Bytes(), cache.MaxBytes());
}

} // namespace
