/*
 * Writes and reads the trailer that records a stored file's extension at the end of a BLOB.
 * BlobFileTag() builds it; InspectBlob() first tries the 13-byte form, then the older 9-byte form,
 * and otherwise sniffs the content through DetectPictureExtension(). That sniffing tries known
 * signatures at offset 0, then two fixed header words, then a scan of the first 256 bytes, and TGA
 * last.
 */
#include "plugin/base/BlobTag.h"

#include "platform/imaging/Picture.h"
#include "platform/imaging/PictureFormat.h"
#include "platform/imaging/TgaDecoder.h"


namespace kx::plugin {

namespace {

constexpr int kTagSize = 13;
constexpr int kOldTagSize = 9;

bool HasTagAt(const QByteArray& b, qsizetype at, const char* text) {
    const qsizetype len = qsizetype(std::strlen(text));
    // The byte at `at` is a length prefix that must equal the text's length, and the whole field
    // must lie inside the data.
    if (at < 0 || at + 1 + len > b.size() || uchar(b[at]) != len) {
        return false;
    }
    return b.mid(at + 1, len) == QByteArray(text);
}

QString FromLatin(const QByteArray& bytes) {
    QByteArray b = bytes;
    // Removes the NUL padding of short extensions, so "ab\0" reads as "ab".
    while (!b.isEmpty() && b.back() == '\0') {
        b.chop(1);
    }
    return QString::fromLatin1(b);
}

quint16 Word(const QByteArray& d, qsizetype at) {
    return quint16(uchar(d[at]) | (uchar(d[at + 1]) << 8));
}

// Types known by their first bytes.
QString MagicType(const QByteArray& d, qsizetype at) {
    return kx::imaging::pictureExtension(kx::imaging::sniffPicture(d, at));
}

} // namespace

QByteArray BlobFileTag(const QString& extension) {
    QByteArray ext = extension.toLatin1().left(255);
    while (ext.size() < 3) {
        ext.append('\0');
    }
    QByteArray shortExt = ext.left(3);
    if (ext.compare("jpeg", Qt::CaseInsensitive) == 0) {
        // Letters 0, 1 and 3 of "jpeg" are kept, so "JPEG" gives "JPG".
        shortExt = ext.left(1) + ext.mid(1, 1) + ext.mid(3, 1); // "jpg" in the case given
    }
    QByteArray tag;
    if (ext.size() > 3) {
        tag += ext;
    }
    tag += '\x02';
    tag += "DR";
    // One length byte: ext is cut to 255 above and padded to at least 3.
    tag += char(uchar(ext.size()));
    tag += '\x04';
    tag += "KXDB";
    tag += '\x03';
    tag += shortExt;
    return tag;
}

QString DetectPictureExtension(const QByteArray& data, qsizetype& start) {
    start = 0;
    QString type = MagicType(data, 0);
    if (!type.isEmpty()) {
        return type;
    }
    const qsizetype scan = std::min<qsizetype>(data.size(), 256);
    // Header words 1 and 256 put the picture at offset 8.
    if (data.size() >= 4 && Word(data, 0) == 1 && Word(data, 2) == 256) {
        start = 8;
        return "BMP";
    }
    for (qsizetype i = 0; i + 1 < scan; ++i) {
        // A "BM" counts only when more than 14 bytes follow its position.
        if (data[i] == 'B' && data[i + 1] == 'M' && data.size() - i > 14) {
            start = i;
            return "BMP";
        }
    }
    for (qsizetype i = 0; i + 1 < scan; ++i) {
        if (kx::imaging::sniffPicture(data, i) == kx::imaging::PictureFormat::Jpeg) {
            start = i;
            return "JPG";
        }
    }
    // Last, as it has no signature: a TGA header of a kind the decoder reads.
    if (kx::imaging::looksLikeTga(data, kx::imaging::kMaxPictureSide)) {
        return "TGA";
    }
    return "$$$";
}

BlobContent InspectBlob(const QByteArray& b) {
    BlobContent c;
    c.length = b.size();
    const qsizetype n = b.size();
    // Trailer offsets from the end: length byte and "DR" at n-13, extension length at n-10, length
    // byte and "KXDB" at n-9, 3 at n-4, short extension in the last 3 bytes.
    if (n > 12 && HasTagAt(b, n - 13, "DR") && HasTagAt(b, n - 9, "KXDB") && uchar(b[n - 4]) == 3) {
        const int extLen = uchar(b[n - 10]);
        c.tagged = true;
        // A long extension sits just before the tag: for "jpeg" extLen is 4 and the content is the
        // first n-17 bytes.
        if (extLen >= 4 && n - kTagSize - extLen >= 0) {
            c.extension = FromLatin(b.mid(n - kTagSize - extLen, extLen));
            c.length = n - kTagSize - extLen;
        } else {
            c.extension = FromLatin(b.mid(n - 3, 3));
            c.length = n - kTagSize;
        }
        return c;
    }
    if (n > 8 && HasTagAt(b, n - 9, "KXDB") && uchar(b[n - 4]) == 3) {
        c.tagged = true;
        c.extension = FromLatin(b.mid(n - 3, 3));
        c.length = n - kOldTagSize;
        return c;
    }
    // An empty BLOB stays untagged, with no extension and length 0.
    if (n == 0) {
        return c;
    }
    c.extension = DetectPictureExtension(b, c.start);
    // Unknown content gives an empty extension, not "$$$".
    if (c.extension == "$$$") {
        c.extension.clear();
    }
    return c;
}

} // namespace kx::plugin
