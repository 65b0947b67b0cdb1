// Picture types told apart by their content, whatever a file is called.
#pragma once

#include <QByteArray>
#include <QString>

namespace kx::imaging {

enum class PictureFormat { Unknown, Bmp, Jpeg, Png, Gif, Tiff, Pcx, Ico, Cur, Wmf, Emf, Tga };

// The type the bytes at `at` begin with; Unknown when no signature matches.
// A TGA is only recognised by the footer of version 2 files.
PictureFormat sniffPicture(const QByteArray& data, qsizetype at = 0);

// The usual three-letter extension of a type, upper case ("JPG", "TIF");
// empty for Unknown.
QString pictureExtension(PictureFormat format);

// The types this system shows, as file-dialog patterns ("*.bmp *.jpg ...").
QString picturePatterns();

} // namespace kx::imaging
