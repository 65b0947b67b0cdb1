/*
 * Backs BLOB values with files. A BLOB's bytes go into a field together with a tag that names the
 * source file's extension, and they come back out, without the tag, into a named file or into a
 * new file in a folder private to the process. BlobFolder makes that folder on first need with
 * mkdtemp and keeps its path in a heap string; RemoveBlobFolder deletes both, and the next
 * BlobFolder call makes a fresh folder. New temporary names come from the current time plus a
 * shared counter and are created with O_EXCL. Failures travel as the data layer's DataError, which
 * ExportBlobToFile turns into its error text.
 */
#include "plugin/objects/BlobFile.h"

#include "platform/data/DataError.h"
#include "platform/dataset/Field.h"
#include "platform/io/StagedFile.h"
#include "plugin/base/BlobTag.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kx::plugin {

namespace {

// Shared by every call and thread, so two names made within the same second still differ.
std::atomic<quint32> tempCounter{0};

// Not a static object: unloading closes the tables (which delete their files
// here) from a static destructor that may run after those of this file.
QString* g_blobFolder = nullptr;

// Packs the time into 32 bits: years since 1980, month and day in the high half; hour, minute and
// halved seconds in the low half. For example, 10:30:20 gives a low half of (10<<11)|(30<<5)|10 =
// 21450. Steps shorter than two seconds are lost, and the counter makes up for that.
quint32 FileDate(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    const quint32 date = quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    const quint32 time = quint32((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2));
    return (date << 16) | time;
}

// Creates a new file in the process's BLOB folder, exclusively and owner-only.
QString CreateTempFile(const QString& extension, int& fd) {
    const QDir folder(BlobFolder());
    const quint32 base = FileDate(QDateTime::currentDateTime());
    // Each try uses base plus the next counter value, in upper-case hex. On EEXIST the next number
    // is tried, any other error ends the search at once, and the search gives up after 100000
    // taken names.
    for (int tries = 0; tries < 100000; ++tries) {
        const quint32 n = base + tempCounter.fetch_add(1);
        QString name = folder.filePath(QString::number(n, 16).toUpper());
        if (!extension.isEmpty()) {
            name += "." + extension;
        }
        // O_EXCL fails when the name already exists, so a file already at that path is never
        // opened; 0600 keeps the new file owner-only.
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

// Loops because write may take fewer bytes than asked; EINTR retries the same remaining chunk.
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

QString BlobFolder() {
    // The cached folder is reused only while it is still a directory; if it was removed from
    // outside, a new one is made.
    if (g_blobFolder && QFileInfo(*g_blobFolder).isDir()) {
        return *g_blobFolder;
    }
    // mkdtemp replaces the six X's in place, which is why the pattern is held in a writable byte
    // array.
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath("kxblobs-XXXXXX"));
    if (!::mkdtemp(pattern.data())) { // mode 0700
        throw kx::data::DataError(QStringLiteral("Cannot create a temporary folder in \"%1\". %2")
                                      .arg(QDir::tempPath(), strerror(errno)));
    }
    // The old record is dropped only after the new folder exists, so a failed mkdtemp leaves the
    // previous path in place.
    RemoveBlobFolder(); // one that vanished under us
    g_blobFolder = new QString(QFile::decodeName(pattern));
    return *g_blobFolder;
}

void RemoveBlobFolder() {
    if (g_blobFolder) {
        QDir(*g_blobFolder).removeRecursively();
        delete g_blobFolder;
        g_blobFolder = nullptr;
    }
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
    // The extension comes from the file name alone, after its last dot: "a.tar.gz" is tagged "gz",
    // and a name without a dot gets an empty extension.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    bytes += BlobFileTag(dot < 0 ? QString() : name.mid(dot + 1));
    field.SetAsBytes(bytes);
}

bool ExportBlobToFile(const kx::dataset::Field& field, QString& fileName, QString& error) {
    try {
        const QByteArray blob = field.AsBytes();
        // c.length is the content length without the tag, so only those leading bytes are written.
        const BlobContent c = InspectBlob(blob);
        QString ext = c.extension;
        // An untagged BLOB whose content suggests no extension is written with "$$$".
        if (!c.tagged && ext.isEmpty()) {
            ext = "$$$";
        }
        if (fileName.isEmpty()) {
            int fd = -1;
            const QString name = CreateTempFile(ext, fd);
            // On a write failure the descriptor is closed and the partial file removed before the
            // error goes on.
            try {
                WriteAll(fd, blob.constData(), c.length, name);
            } catch (...) {
                ::close(fd);
                QFile::remove(name);
                throw;
            }
            // A failing close can still mean lost data, so the file is removed in that case too.
            if (::close(fd) != 0) {
                QFile::remove(name);
                throw kx::data::DataError(QStringLiteral("Cannot write file \"%1\".").arg(name));
            }
            fileName = name;
            return true;
        }
        QString target = fileName;
        // "out.*" becomes "out." plus the extension; with "png" that gives "out.png".
        if (target.endsWith(".*")) {
            target.chop(1);
            target += ext;
        }
        // Staged, so a failed export never leaves half a file under the name asked for.
        kx::io::StagedFile out(target, false);
        out.Write(QByteArray::fromRawData(blob.constData(), c.length));
        out.Commit();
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
