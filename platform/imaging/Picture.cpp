#include "platform/imaging/Picture.h"

#include "platform/imaging/Metafile.h"
#include "platform/imaging/PcxDecoder.h"
#include "platform/imaging/TgaDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstdlib>

namespace kx::imaging {

namespace {

// The name of Qt's reader for a type it reads; "" for the others.
const char* qtFormat(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return "bmp";
    case PictureFormat::Jpeg:
        return "jpeg";
    case PictureFormat::Png:
        return "png";
    case PictureFormat::Gif:
        return "gif";
    case PictureFormat::Tiff:
        return "tiff";
    case PictureFormat::Ico:
    case PictureFormat::Cur:
        return "ico";
    default:
        return "";
    }
}

// Whether a picture of this size may be decoded and kept.
bool withinLimits(const QSize& size) {
    return size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide &&
           qint64(size.width()) * size.height() * 4 <= kMaxPictureBytes;
}

// Qt's readers, the size checked before any pixel is allocated.
QImage readWithQt(const QByteArray& bytes, const char* format, QString* error) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead()) {
        if (error) {
            *error = reader.errorString();
        }
        return {};
    }
    const QSize size = reader.size();
    if (size.isValid() && !withinLimits(size)) {
        if (error) {
            *error = QStringLiteral("The picture is too large.");
        }
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && error) {
        *error = reader.errorString();
    }
    return image;
}

// Qt's reader shows an uncompressed bitmap cut short with its missing lines
// blank; here it counts as damaged, as every other type cut short does.
bool bitmapComplete(const QByteArray& d) {
    constexpr qsizetype kInfoAt = 14;
    if (d.size() < kInfoAt + 16) {
        return false;
    }
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    auto dword = [p](qsizetype at) {
        return quint32(p[at]) | (quint32(p[at + 1]) << 8) | (quint32(p[at + 2]) << 16) |
               (quint32(p[at + 3]) << 24);
    };
    const quint32 infoSize = dword(kInfoAt);
    if (infoSize < 40 || d.size() < kInfoAt + 40) {
        return true; // an old core header: Qt's reader checks it alone
    }
    const quint32 compression = dword(kInfoAt + 16);
    if (compression != 0 && compression != 3) {
        return true; // run-length data has no size known in advance
    }
    const qint64 width = qint32(dword(kInfoAt + 4));
    const qint64 height = qint32(dword(kInfoAt + 8));
    const qint64 bits = p[kInfoAt + 14] | (p[kInfoAt + 15] << 8);
    if (std::abs(width) > kMaxPictureSide || std::abs(height) > kMaxPictureSide) {
        return false; // beyond the caps, whatever follows
    }
    const qint64 rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
    return qint64(dword(10)) + rowBytes * std::abs(height) <= d.size();
}

// Qt's readers refuse, once for all, to allocate more than the caps allow.
void allocationLimitOnce() {
    static const bool set = [] {
        QImageReader::setAllocationLimit(int(kMaxPictureBytes / (1024 * 1024)));
        return true;
    }();
    (void)set;
}

} // namespace

QImage decodePicture(const QByteArray& bytes, QString* error) {
    allocationLimitOnce();
    if (bytes.isEmpty()) {
        if (error) {
            *error = QStringLiteral("There is no picture.");
        }
        return {};
    }
    const PictureFormat format = sniffPicture(bytes);
    QImage image;
    switch (format) {
    case PictureFormat::Pcx:
        image = decodePcx(bytes, kMaxPictureSide, kMaxPictureBytes);
        break;
    case PictureFormat::Wmf:
        image = decodeWmf(bytes, kMaxMetafileSide);
        break;
    case PictureFormat::Emf:
        image = decodeEmf(bytes, kMaxMetafileSide);
        break;
    case PictureFormat::Tga:
        image = decodeTga(bytes, kMaxPictureSide, kMaxPictureBytes);
        break;
    case PictureFormat::Unknown:
        // TGA files of the first version carry no signature at all.
        if (looksLikeTga(bytes, kMaxPictureSide)) {
            image = decodeTga(bytes, kMaxPictureSide, kMaxPictureBytes);
        }
        break;
    case PictureFormat::Bmp:
        if (bitmapComplete(bytes)) {
            image = readWithQt(bytes, "bmp", error);
        }
        break;
    default:
        image = readWithQt(bytes, qtFormat(format), error);
        break;
    }
    if (image.isNull() || !withinLimits(image.size())) {
        if (error && error->isEmpty()) {
            *error =
                format == PictureFormat::Unknown
                    ? QStringLiteral("The picture's type is not known.")
                    : QStringLiteral("The %1 picture is damaged.").arg(pictureExtension(format));
        }
        return {};
    }
    return image;
}

QImage readPictureFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return {};
    }
    // A file larger than any picture allowed is not read into memory.
    if (file.size() > kMaxPictureBytes) {
        if (error) {
            *error = QStringLiteral("The picture is too large.");
        }
        return {};
    }
    return decodePicture(file.readAll(), error);
}

} // namespace kx::imaging
