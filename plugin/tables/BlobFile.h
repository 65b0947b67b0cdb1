// The BLOB file tag and the files that stand for BLOB values. A BLOB filled
// from a file ends with a trailer that records the file's extension:
//
//   [extension when longer than 3] 02 'D' 'R' n 04 'K' 'X' 'D' 'B' 03 e1 e2 e3
//
// n is the extension's length (3 to 255, padded with NULs to 3), e1..e3 its
// first three characters ("jpeg" keeps "jpg" there). An older 9-byte form
// without the "DR" part and the long extension is still read.
#ifndef KX_PLUGIN_TABLES_BLOBFILE_H
#define KX_PLUGIN_TABLES_BLOBFILE_H

#include <QByteArray>
#include <QString>

namespace kx::dataset {
class Field;
}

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

// Replaces the field's content with the file's bytes followed by its tag.
// The data set must be in edit or insert state. Throws the data layer's error
// when the file cannot be read.
void LoadBlobFromFile(kx::dataset::Field& field, const QString& fileName);

// Writes the field's content without its tag to fileName. An empty name makes
// a new file in the temporary folder (exclusive, owner-only, extension from
// the tag or the content); a name ending in ".*" gets that extension. The
// name written is returned in fileName. False with error set on failure.
bool ExportBlobToFile(const kx::dataset::Field& field, QString& fileName, QString& error);

} // namespace kx::plugin

#endif
