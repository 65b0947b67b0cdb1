// The BLOB file tag written by LoadBlobFromFile and read back by the export,
// and the picture type detection for BLOBs stored without a tag.
#include "plugin/objects/BlobFile.h"
#include "tests/platform/imaging/PictureFixtures.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <gtest/gtest.h>

namespace kx::plugin {
namespace {

// Builds a byte array from int values, so the tag bytes, including zeros and control values, can
// be listed without escapes.
QByteArray Bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int c : b) {
        out += char(c);
    }
    return out;
}

struct TagCase {
    const char* extension;
    QByteArray expected;
};

// Only the four-letter extensions, jpeg and JPEG, appear in full ahead of the fixed trailer, with
// their case kept. Three-letter and shorter ones appear only in the trailer, with zero bytes
// filling the unused places.
TEST(BlobFileTag, EndsWithExtensionAndTagBytes) {
    const TagCase cases[] = {
        {"jpeg",
         QByteArray("jpeg") + Bytes({2, 'D', 'R', 4, 4, 'K', 'X', 'D', 'B', 3, 'j', 'p', 'g'})},
        {"gif", Bytes({2, 'D', 'R', 3, 4, 'K', 'X', 'D', 'B', 3, 'g', 'i', 'f'})},
        {"", Bytes({2, 'D', 'R', 3, 4, 'K', 'X', 'D', 'B', 3, 0, 0, 0})},
        {"JPEG",
         QByteArray("JPEG") + Bytes({2, 'D', 'R', 4, 4, 'K', 'X', 'D', 'B', 3, 'J', 'P', 'G'})},
        {"ps", Bytes({2, 'D', 'R', 3, 4, 'K', 'X', 'D', 'B', 3, 'p', 's', 0})},
    };
    for (const TagCase& c : cases) {
        EXPECT_EQ(BlobFileTag(c.extension), c.expected) << c.extension;
    }
}

// A 300-character extension is cut to 255 bytes and followed by the 13 trailer bytes. The byte
// three places after the cut extension holds 255.
TEST(BlobFileTag, LongExtensionIsCutTo255) {
    const QByteArray tag = BlobFileTag(QString(300, 'x'));
    EXPECT_EQ(tag.size(), 255 + 13);
    EXPECT_EQ(uchar(tag[255 + 3]), 255);
}

// InspectBlob must report each tagged blob as tagged and return its extension. It must also return
// a length that covers exactly the original content, so the tag is cut off. The old short form is
// accepted as well.
TEST(InspectBlob, ReadsTagsAndCutsThemOff) {
    const QByteArray content = "some bytes of a file";
    struct Case {
        QByteArray blob;
        QString extension;
    } cases[] = {
        {content + BlobFileTag("gif"), "gif"},
        {content + BlobFileTag("jpeg"), "jpeg"},
        {content + BlobFileTag("tiff"), "tiff"},
        // The older 9-byte form: "KXDB" and the short extension only.
        {content + Bytes({4, 'K', 'X', 'D', 'B', 3, 'b', 'm', 'p'}), "bmp"},
    };
    for (const Case& c : cases) {
        const BlobContent r = InspectBlob(c.blob);
        EXPECT_TRUE(r.tagged);
        EXPECT_EQ(r.extension, c.extension);
        EXPECT_EQ(c.blob.left(r.length), content);
    }
}

// Without a tag, the extension comes from the picture's own bytes in upper case, and the length is
// the whole buffer because nothing is cut.
TEST(InspectBlob, DetectsPicturesWithoutTag) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    struct Case {
        const char* format;
        const char* extension;
    } cases[] = {{"PNG", "PNG"}, {"BMP", "BMP"}, {"JPG", "JPG"}, {"GIF", "GIF"}};
    for (const Case& c : cases) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, c.format)) {
            continue; // no writer for this format here
        }
        const BlobContent r = InspectBlob(data);
        EXPECT_FALSE(r.tagged);
        EXPECT_EQ(r.extension, c.extension) << c.format;
        EXPECT_EQ(r.length, data.size());
    }
}

// Every picture type the decoders show names its BLOB file's extension,
// found from the content alone.
TEST(InspectBlob, NamesEveryPictureTypeFromItsContent) {
    // Several fixtures share one expected extension: three PCX variants and two TGA variants.
    const QHash<QString, QString> expected = {
        {"quadrants.bmp", "BMP"},      {"quadrants.jpg", "JPG"},
        {"quadrants.png", "PNG"},      {"quadrants.gif", "GIF"},
        {"quadrants.tif", "TIF"},      {"quadrants-24bit.pcx", "PCX"},
        {"quadrants-8bit.pcx", "PCX"}, {"quadrants-4plane.pcx", "PCX"},
        {"quadrants.ico", "ICO"},      {"quadrants.cur", "CUR"},
        {"quadrants.wmf", "WMF"},      {"quadrants.emf", "EMF"},
        {"quadrants.tga", "TGA"},      {"quadrants-rle.tga", "TGA"},
    };
    // Tying the map's size to the fixture list makes a newly added fixture without an expected
    // extension fail here. Without this check, it would be compared against an empty string.
    ASSERT_EQ(expected.size(), kx::test::pictureFixtures().size());
    for (const auto& f : kx::test::pictureFixtures()) {
        SCOPED_TRACE(f.file);
        const QByteArray bytes = kx::test::pictureBytes(f.file, QStringLiteral(KX_TEST_PICTURES));
        ASSERT_FALSE(bytes.isEmpty());
        const BlobContent r = InspectBlob(bytes);
        EXPECT_FALSE(r.tagged);
        EXPECT_EQ(r.extension, expected.value(QString::fromLatin1(f.file)));
        // Each fixture's picture must be found at its first byte, with no header ahead of it.
        EXPECT_EQ(r.start, 0);
    }
}

TEST(InspectBlob, FindsBitmapAndJpegBehindAHeader) {
    // Preset to -1 so the assertions below prove that each call writes the start offset.
    qsizetype start = -1;
    // First word 1, second 256: a bitmap at offset 8.
    QByteArray ole = Bytes({1, 0, 0, 1, 0, 0, 0, 0}) + QByteArray("BM") + QByteArray(40, '\0');
    EXPECT_EQ(DetectPictureExtension(ole, start), "BMP");
    EXPECT_EQ(start, 8);
    // The JPEG signature sits after 20 filler bytes, so the reported start is 20.
    const QByteArray jpeg = QByteArray(20, 'z') + Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
    EXPECT_EQ(DetectPictureExtension(jpeg, start), "JPG");
    EXPECT_EQ(start, 20);
    // With no known signature, DetectPictureExtension returns "$$$", while InspectBlob leaves the
    // extension empty.
    EXPECT_EQ(DetectPictureExtension("plain text, no picture", start), "$$$");
    EXPECT_TRUE(InspectBlob("plain text, no picture").extension.isEmpty());
}

} // namespace
} // namespace kx::plugin
