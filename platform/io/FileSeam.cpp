/*
 * Wraps the POSIX calls that sync, rename and remove files behind a FileSeam whose methods can be
 * overridden, and turns each failure into a FileError naming the step, the path and the errno
 * text. A static real seam serves until set() installs another. replaceFile runs its three steps
 * in order through whichever seam is current, so a test seam can make any one of them fail.
 */
#include "platform/io/FileSeam.h"

#include "platform/io/FileError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kx::io {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw FileError(QStringLiteral("%1 '%2' failed: %3.")
                        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

// The path is opened only so that fsync has a descriptor. errno is saved across close so that the
// message reports the failure of fsync, not of close.
void syncPath(const QString& path, int flags, const char* what) {
    int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        fail(QString::fromLatin1(what), path);
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    errno = saved;
    if (rc != 0)
        fail(QString::fromLatin1(what), path);
}

// Used whenever currentSeam is nullptr, which is also what set(nullptr) restores.
FileSeam realSeam;
FileSeam* currentSeam = nullptr;

} // namespace

FileSeam::~FileSeam() = default;

void FileSeam::syncFile(const QString& path) {
    syncPath(path, O_RDONLY, "Syncing");
}

void FileSeam::syncFolder(const QString& folder) {
    syncPath(folder, O_RDONLY | O_DIRECTORY, "Syncing");
}

void FileSeam::rename(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("Renaming to"), to);
}

void FileSeam::remove(const QString& path) {
    // A file that is already gone (ENOENT) counts as removed, so removing twice does not throw.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("Removing"), path);
}

FileSeam& FileSeam::current() {
    return currentSeam ? *currentSeam : realSeam;
}

void FileSeam::set(FileSeam* seam) {
    currentSeam = seam;
}

void replaceFile(const QString& staged, const QString& target) {
    FileSeam& fs = FileSeam::current();
    // The staged bytes are made durable before the rename. Otherwise a crash could leave the
    // target name on a file whose data never reached the disk.
    fs.syncFile(staged);
    fs.rename(staged, target);
    // Syncing the containing folder makes the new directory entry made by the rename durable as
    // well.
    fs.syncFolder(QFileInfo(target).absolutePath());
}

} // namespace kx::io
