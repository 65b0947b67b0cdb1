/*
 * Maps byte content to decoded images through a QCache. Its 64-bit key mixes two seeded qHash
 * results with the length, and the stored bytes decide whether a hit is really the same data.
 */
#include "plugin/controls/BlobPictureCache.h"

#include "platform/imaging/Picture.h"

#include <algorithm>

namespace kx::plugin {

BlobPictureCache::BlobPictureCache(qsizetype maxBytes) : cache_(maxBytes) {}

QImage BlobPictureCache::Picture(const QByteArray& data, QString* error) {
    const quint64 key =
        (quint64(qHash(data, 0x4b58)) << 32) ^ quint64(qHash(data, 0x1234)) ^ quint64(data.size());
    // A key collision with different bytes falls through to a fresh decode, and the insert below
    // then replaces the entry under that key.
    if (const Entry* hit = cache_.object(key); hit && hit->data == data) {
        if (error && hit->image.isNull()) {
            *error = hit->error;
        }
        return hit->image;
    }
    // A failed decode is counted and cached too, so the same bad bytes are not decoded again while
    // their entry stays.
    ++decodes_;
    auto* entry = new Entry{data, QImage(), QString()};
    entry->image = kx::imaging::decodePicture(entry->data, &entry->error);
    const QImage image = entry->image;
    if (error && image.isNull()) {
        *error = entry->error;
    }
    // Too big a picture is dropped at once: it is drawn, not kept.
    cache_.insert(key, entry, std::max<qsizetype>(1, image.sizeInBytes() + data.size()));
    return image;
}

} // namespace kx::plugin
