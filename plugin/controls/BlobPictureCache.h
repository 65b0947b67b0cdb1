// Pictures decoded from BLOB values for the grid's cells. Painting a cell
// again finds its picture here instead of decoding the bytes once more; the
// pictures held are bounded by their size in memory, the least recently used
// going first.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

namespace kx::plugin {

class BlobPictureCache {
public:
    explicit BlobPictureCache(qsizetype maxBytes = 32 * 1024 * 1024);

    // The picture data holds, decoded on first sight of these bytes; a null
    // image, with the decoder's text in error, when they hold none.
    QImage Picture(const QByteArray& data, QString* error = nullptr);

    // Decoded bytes (and the bytes kept to recognise them) held now.
    qsizetype Bytes() const { return cache_.totalCost(); }
    qsizetype MaxBytes() const { return cache_.maxCost(); }
    // Decodings so far.
    int Decodes() const { return decodes_; }

private:
    struct Entry {
        QByteArray data; // told apart from other bytes with the same key
        QImage image;
        QString error;
    };
    QCache<quint64, Entry> cache_;
    int decodes_ = 0;
};

} // namespace kx::plugin
