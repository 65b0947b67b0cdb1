// The one decoder of pictures for grid cells, field pictures, the player's
// picture objects and report pictures. The type comes from the content, not
// from a file name: BMP, JPEG, PNG, GIF, TIFF, PCX, ICO, CUR, WMF, EMF, TGA.
// Nothing a file holds can make decoding crash, hang or take unbounded
// memory: pictures beyond the limits below, damaged or cut short, decode to a
// null image, which callers show as an empty box.
#pragma once

#include "platform/imaging/PictureFormat.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kx::imaging {

// No picture is larger than this a side, nor its pixels larger in memory.
constexpr int kMaxPictureSide = 16384;
constexpr qsizetype kMaxPictureBytes = qsizetype(256) * 1024 * 1024;
// Metafiles have no pixels of their own; they are drawn at most this large a side.
constexpr int kMaxMetafileSide = 2048;

// The picture the bytes hold; a null image, with a reason in error, when
// they hold none that can be shown.
QImage decodePicture(const QByteArray& bytes, QString* error = nullptr);

// The picture in a file, by its content; a null image when it cannot be read.
QImage readPictureFile(const QString& path, QString* error = nullptr);

} // namespace kx::imaging
