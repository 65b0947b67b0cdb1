/*
 * Appends and reads the trailer that marks a BLOB filled from a file, detects picture types from
 * their first bytes, and moves BLOB content between files and fields. LoadBlobFromFile stores a
 * file's bytes followed by BlobFileTag of its extension. InspectBlob finds the 13-byte tag (with
 * any long extension before it) or the older 9-byte one, and otherwise asks
 * DetectPictureExtension. ExportBlobToFile uses InspectBlob to cut the tag and pick an extension,
 * then writes either a new temporary file or a staged file that replaceFile moves over the target.
 */
#include "plugin/tables/BlobFile.h"

#include "platform/data/DataError.h"
#include "platform/dataset/Field.h"
#include "platform/io/FileSeam.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace kx::plugin {

namespace {

// 1 + 2 bytes of "DR", its length byte, 1 + 4 bytes of "KXDB", then 1 + 3 for the short extension;
// the older form lacks the first 4.
constexpr int kTagSize = 13;
constexpr int kOldTagSize = 9;

// True when the byte at `at` equals the length of text and text follows it, as in 02 'D' 'R';
// positions that would run past the end give false.
bool HasTagAt(const QByteArray& b, qsizetype at, const char* text) {
    const qsizetype len = qsizetype(std::strlen(text));
    if (at < 0 || at + 1 + len > b.size() || uchar(b[at]) != len) {
        return false;
    }
    return b.mid(at + 1, len) == QByteArray(text);
}

// Drops the NULs BlobFileTag pads short extensions with, so "gz" padded to three bytes reads back
// "gz".
QString FromLatin(const QByteArray& bytes) {
    QByteArray b = bytes;
    while (!b.isEmpty() && b.back() == '\0') {
        b.chop(1);
    }
    return QString::fromLatin1(b);
}

bool StartsWith(const QByteArray& d, qsizetype at, std::initializer_list<int> bytes) {
    if (at + qsizetype(bytes.size()) > d.size()) {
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

quint16 Word(const QByteArray& d, qsizetype at) {
    return quint16(uchar(d[at]) | (uchar(d[at + 1]) << 8));
}

// A JPEG start that a decoder would accept: SOI followed by a marker.
bool JpegAt(const QByteArray& d, qsizetype at) {
    return d.size() - at > 3 && StartsWith(d, at, {0xFF, 0xD8, 0xFF});
}

// Types known by their first bytes.
QString MagicType(const QByteArray& d, qsizetype at) {
    // The first signature that matches wins; some types also demand a minimum length after `at` so
    // short fragments are not claimed.
    if (StartsWith(d, at, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        return "PNG";
    }
    if (StartsWith(d, at, {'G', 'I', 'F', '8'})) {
        return "GIF";
    }
    if (JpegAt(d, at)) {
        return "JPG";
    }
    if (StartsWith(d, at, {'I', 'I', 0x2A, 0x00}) || StartsWith(d, at, {'M', 'M', 0x00, 0x2A})) {
        return "TIF";
    }
    if (d.size() - at > 14 && StartsWith(d, at, {'B', 'M'})) {
        return "BMP";
    }
    if (StartsWith(d, at, {0x00, 0x00, 0x01, 0x00}) && d.size() - at > 6) {
        return "ICO";
    }
    if (StartsWith(d, at, {0x00, 0x00, 0x02, 0x00}) && d.size() - at > 6) {
        return "CUR";
    }
    if (StartsWith(d, at, {0xD7, 0xCD, 0xC6, 0x9A})) {
        return "WMF";
    }
    if (StartsWith(d, at, {0x01, 0x00, 0x00, 0x00}) && d.size() - at > 44 &&
        d.mid(at + 40, 4) == QByteArray(" EMF")) {
        return "EMF";
    }
    if (d.size() - at > 128 && uchar(d[at]) == 0x0A && uchar(d[at + 1]) <= 5 &&
        uchar(d[at + 2]) == 1) {
        return "PCX";
    }
    // TGA has no signature; its footer marks version 2 files.
    if (d.size() - at > 44 && d.endsWith("TRUEVISION-XFILE.\0")) {
        return "TGA";
    }
    return {};
}

std::atomic<quint32> tempCounter{0};

// Packs local time into the DOS date and time fields at two-second resolution: 13:05:30 gives (13
// << 11) | (5 << 5) | 15 = 26799 in the low half.
quint32 FileDate(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    const quint32 time = quint32((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2));
    return (date << 16) | time;
}

// Creates a new file in the temporary folder, exclusively and owner-only.
QString CreateTempFile(const QString& extension, int& fd) {
    // Names are this number plus the counter in upper-case hexadecimal, so calls within the same
    // two seconds still differ.
    const quint32 base = FileDate(QDateTime::currentDateTime());
    for (int tries = 0; tries < 100000; ++tries) {
        const quint32 n = base + tempCounter.fetch_add(1);
        QString name = QDir(QDir::tempPath()).filePath(QString::number(n, 16).toUpper());
        if (!extension.isEmpty()) {
            name += "." + extension;
        }
        // O_EXCL makes an existing name fail with EEXIST instead of being opened; only that error
        // retries, and any other throws at once.
        fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    0600);
        if (fd >= 0) {
            return name;
        }
        if (errno != EEXIST) {
            throw kx::data::DataError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(name, strerror(errno)));
        }
    }
    throw kx::data::DataError(QStringLiteral("Cannot create a temporary file."));
}

// write may take fewer bytes than asked, so the rest is written in further calls; EINTR retries.
void WriteAll(int fd, const char* data, qsizetype size, const QString& name) {
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size_t(size));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw kx::data::DataError(
                QStringLiteral("Cannot write file \"%1\". %2").arg(name, strerror(errno)));
        }
        data += w;
        size -= w;
    }
}

} // namespace

// The extension is cut to 255 Latin-1 bytes so its length fits one byte, and padded with NULs to
// 3. "png" gives the 13-byte tag alone; "jpeg" gives "jpeg", then the tag with length 4 and short
// form "jpg", 17 bytes in all.
QByteArray BlobFileTag(const QString& extension) {
    QByteArray ext = extension.toLatin1().left(255);
    while (ext.size() < 3) {
        ext.append('\0');
    }
    QByteArray shortExt = ext.left(3);
    if (ext.compare("jpeg", Qt::CaseInsensitive) == 0) {
        shortExt = ext.left(1) + ext.mid(1, 1) + ext.mid(3, 1); // "jpg" in the case given
    }
    QByteArray tag;
    if (ext.size() > 3) {
        tag += ext;
    }
    tag += '\x02';
    tag += "DR";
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
    // Buffers that start with the little-endian words 1 and 256 are taken as a bitmap from byte 8.
    if (data.size() >= 4 && Word(data, 0) == 1 && Word(data, 2) == 256) {
        start = 8;
        return "BMP";
    }
    // Otherwise the first 256 bytes are scanned for a bitmap start, then for a JPEG start; start
    // receives the offset found.
    for (qsizetype i = 0; i + 1 < scan; ++i) {
        if (data[i] == 'B' && data[i + 1] == 'M' && data.size() - i > 14) {
            start = i;
            return "BMP";
        }
    }
    for (qsizetype i = 0; i + 1 < scan; ++i) {
        if (JpegAt(data, i)) {
            start = i;
            return "JPG";
        }
    }
    return "$$$";
}

BlobContent InspectBlob(const QByteArray& b) {
    BlobContent c;
    c.length = b.size();
    const qsizetype n = b.size();
    // Worked case: 100 content bytes, "jpeg" and the tag make n = 117. b[107] holds 4, so the
    // extension is bytes 100 to 103 and the length is 100.
    if (n > 12 && HasTagAt(b, n - 13, "DR") && HasTagAt(b, n - 9, "KXDB") && uchar(b[n - 4]) == 3) {
        const int extLen = uchar(b[n - 10]);
        c.tagged = true;
        // A length of 3 or less means no long extension precedes the tag, so the three short bytes
        // are used.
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
    if (n == 0) {
        return c;
    }
    c.extension = DetectPictureExtension(b, c.start);
    // Unknown content leaves extension empty here; ExportBlobToFile turns that back into "$$$".
    if (c.extension == "$$$") {
        c.extension.clear();
    }
    return c;
}

void LoadBlobFromFile(kx::dataset::Field& field, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw kx::data::DataError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        throw kx::data::DataError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    }
    // Only the part after the last dot of the file name itself is used, so a dot in a folder name
    // is ignored; no dot gives an empty extension, stored as three NULs.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    bytes += BlobFileTag(dot < 0 ? QString() : name.mid(dot + 1));
    field.SetAsBytes(bytes);
}

bool ExportBlobToFile(const kx::dataset::Field& field, QString& fileName, QString& error) {
    try {
        const QByteArray blob = field.AsBytes();
        const BlobContent c = InspectBlob(blob);
        QString ext = c.extension;
        if (!c.tagged && ext.isEmpty()) {
            ext = "$$$";
        }
        if (fileName.isEmpty()) {
            int fd = -1;
            const QString name = CreateTempFile(ext, fd);
            // On a failed write the descriptor is closed and the partial file removed before the
            // error goes on.
            try {
                WriteAll(fd, blob.constData(), c.length, name);
            } catch (...) {
                ::close(fd);
                QFile::remove(name);
                throw;
            }
            // close can report a write error late, so its failure also removes the file.
            if (::close(fd) != 0) {
                QFile::remove(name);
                throw kx::data::DataError(QStringLiteral("Cannot write file \"%1\".").arg(name));
            }
            fileName = name;
            return true;
        }
        QString target = fileName;
        // "report.*" with extension PNG becomes "report.PNG": only the star is cut.
        if (target.endsWith(".*")) {
            target.chop(1);
            target += ext;
        }
        // Written beside the target and put in its place in one step, so a
        // failed export never leaves half a file under the name asked for.
        QFileInfo info(target);
        int fd = -1;
        QString staged;
        // Hidden names ".name.part0", ".name.part1" and so on beside the target are tried until
        // one can be created exclusively.
        for (int i = 0; fd < 0; ++i) {
            staged = info.absolutePath() + "/." + info.fileName() + ".part" + QString::number(i);
            fd = ::open(QFile::encodeName(staged).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 && errno != EEXIST) {
                throw kx::data::DataError(
                    QStringLiteral("Cannot create file \"%1\". %2").arg(target, strerror(errno)));
            }
        }
        try {
            WriteAll(fd, blob.constData(), c.length, target);
            if (::close(fd) != 0) {
                // Cleared before throwing so the catch does not close it a second time.
                fd = -1;
                throw kx::data::DataError(QStringLiteral("Cannot write file \"%1\".").arg(target));
            }
            fd = -1;
            kx::io::replaceFile(staged, target);
        } catch (...) {
            if (fd >= 0) {
                ::close(fd);
            }
            QFile::remove(staged);
            throw;
        }
        fileName = target;
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        if (auto* de = dynamic_cast<const kx::data::DataError*>(&e)) {
            error = de->message();
        }
        return false;
    }
}

} // namespace kx::plugin
