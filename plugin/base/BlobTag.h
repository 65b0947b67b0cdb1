// The BLOB file tag and the files that stand for BLOB values. A BLOB filled
// from a file ends with a trailer that records the file's extension:
//
//   [extension when longer than 3] 02 'D' 'R' n 04 'K' 'X' 'D' 'B' 03 e1 e2 e3
//
// n is the extension's length (3 to 255, padded with NULs to 3), e1..e3 its
// first three characters ("jpeg" keeps "jpg" there). An older 9-byte form
// without the "DR" part and the long extension is still read.
#pragma once

#include <QByteArray>
#include <QString>

namespace kx::plugin {

// The bytes that follow a file's content when it is stored from a file with
// this extension (without the dot): the long extension when longer than 3,
// then the 13-byte tag.
QByteArray BlobFileTag(const QString& extension);

// What a BLOB holds: where its content ends (the tag cut off) and the
// extension recorded in the tag, or detected from the content ("" when the
// type is unknown). `tagged` tells which.
struct BlobContent {
    qsizetype length = 0;
    qsizetype start = 0; // where a picture starts (detection may skip a header)
    QString extension;   // upper case when detected, as stored when tagged
    bool tagged = false;
};
BlobContent InspectBlob(const QByteArray& blob);

// The default extension of a picture's type found from its content: one of
// "TIF", "GIF", "JPG", "PCX", "BMP", "ICO", "CUR", "PNG", "WMF", "EMF", "TGA";
// "$$$" when unknown. start receives where the picture begins.
QString DetectPictureExtension(const QByteArray& data, qsizetype& start);

} // namespace kx::plugin
