/*
 * Tells a picture type from the bytes that begin at `at` by trying signatures in a fixed order and
 * returning the first that matches, with Unknown when none does. Each test goes through
 * startsWith, which refuses to read past the data, and some add a minimum length. pictureExtension
 * gives the names used in messages, and picturePatterns the file-dialog patterns.
 */
#include "platform/imaging/PictureFormat.h"

#include <initializer_list>

namespace kx::imaging {

namespace {

// False when at is negative or the list runs past the end, so callers need no bounds check for
// these bytes.
bool startsWith(const QByteArray& d, qsizetype at, std::initializer_list<int> bytes) {
    if (at < 0 || at + qsizetype(bytes.size()) > d.size()) {
        return false;
    }
    qsizetype i = at;
    for (int c : bytes) {
        if (uchar(d[i++]) != c) {
            return false;
        }
    }
    return true;
}

// Icons and cursors share a directory header; only its type word differs.
bool iconDirectory(const QByteArray& d, qsizetype at, int type) {
    // More than six bytes must follow at, and the count word at at+4 must be nonzero; a header of
    // zeros with count 0 is refused.
    return startsWith(d, at, {0x00, 0x00, type, 0x00}) && d.size() - at > 6 &&
           (uchar(d[at + 4]) | uchar(d[at + 5])) != 0;
}

} // namespace

PictureFormat sniffPicture(const QByteArray& d, qsizetype at) {
    if (startsWith(d, at, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        return PictureFormat::Png;
    }
    if (startsWith(d, at, {'G', 'I', 'F', '8'})) {
        return PictureFormat::Gif;
    }
    // More than three bytes must be present, not just the three compared.
    if (d.size() - at > 3 && startsWith(d, at, {0xFF, 0xD8, 0xFF})) {
        return PictureFormat::Jpeg;
    }
    if (startsWith(d, at, {'I', 'I', 0x2A, 0x00}) || startsWith(d, at, {'M', 'M', 0x00, 0x2A})) {
        return PictureFormat::Tiff;
    }
    // BMP needs more than 14 bytes besides the two letters.
    if (d.size() - at > 14 && startsWith(d, at, {'B', 'M'})) {
        return PictureFormat::Bmp;
    }
    if (iconDirectory(d, at, 1)) {
        return PictureFormat::Ico;
    }
    if (iconDirectory(d, at, 2)) {
        return PictureFormat::Cur;
    }
    // A placeable metafile's key, or a plain one's header (type 1 or 2, nine words).
    if (startsWith(d, at, {0xD7, 0xCD, 0xC6, 0x9A}) ||
        startsWith(d, at, {0x01, 0x00, 0x09, 0x00, 0x00, 0x03}) ||
        startsWith(d, at, {0x02, 0x00, 0x09, 0x00, 0x00, 0x03})) {
        return PictureFormat::Wmf;
    }
    // More than 44 bytes, with " EMF" at offset 40, the same mark emfRecordsSound checks.
    if (startsWith(d, at, {0x01, 0x00, 0x00, 0x00}) && d.size() - at > 44 &&
        d.mid(at + 40, 4) == QByteArray(" EMF")) {
        return PictureFormat::Emf;
    }
    // The first two byte tests are those of PCX readHeader, and the third matches its refusal of
    // encodings above 1.
    if (d.size() - at > 128 && uchar(d[at]) == 0x0A && uchar(d[at + 1]) <= 5 &&
        uchar(d[at + 2]) <= 1) {
        return PictureFormat::Pcx;
    }
    // The footer test looks at the end of the whole data, whatever at is.
    if (d.size() - at > 44 && d.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18))) {
        return PictureFormat::Tga;
    }
    return PictureFormat::Unknown;
}

QString pictureExtension(PictureFormat format) {
    switch (format) {
    case PictureFormat::Unknown:
        return {};
    case PictureFormat::Bmp:
        return QStringLiteral("BMP");
    case PictureFormat::Jpeg:
        return QStringLiteral("JPG");
    case PictureFormat::Png:
        return QStringLiteral("PNG");
    case PictureFormat::Gif:
        return QStringLiteral("GIF");
    case PictureFormat::Tiff:
        return QStringLiteral("TIF");
    case PictureFormat::Pcx:
        return QStringLiteral("PCX");
    case PictureFormat::Ico:
        return QStringLiteral("ICO");
    case PictureFormat::Cur:
        return QStringLiteral("CUR");
    case PictureFormat::Wmf:
        return QStringLiteral("WMF");
    case PictureFormat::Emf:
        return QStringLiteral("EMF");
    case PictureFormat::Tga:
        return QStringLiteral("TGA");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString picturePatterns() {
    return QStringLiteral("*.bmp *.dib *.jpg *.jpeg *.png *.gif *.tif *.tiff *.pcx *.ico *.cur "
                          "*.wmf *.emf *.tga");
}

} // namespace kx::imaging
