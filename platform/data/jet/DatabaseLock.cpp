#include "platform/data/jet/DatabaseLock.h"

#include "platform/data/DataError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kx::data {

namespace {

// The uses of one database file by this process: one lock file descriptor
// however many connections share it, since flock() excludes descriptors of
// one process from each other as well.
struct Use {
    int fd = -1; // -1: unannounced (no lock file could be made)
    int shared = 0;
    int exclusive = 0;
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::map<QString, Use>& registry() {
    static auto* uses = new std::map<QString, Use>; // outlives static destructors
    return *uses;
}

[[noreturn]] void inUse(const QString& path) {
    throw DataError(QStringLiteral("Could not use '%1'; file already in use.")
                        .arg(QDir::toNativeSeparators(path)));
}

QString keyOf(const QString& databasePath) {
    const QFileInfo fi(databasePath);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// Opens the lock file and locks it without waiting; returns -1 when no lock
// file can be had, throws when another process holds a conflicting lock.
int openLocked(const QString& databasePath, const QString& lockPath, int operation) {
    const QByteArray name = QFile::encodeName(lockPath);
    // A lock file being removed by its last user is held exclusively for a
    // moment: a few short tries tell that apart from a real user.
    for (int busy = 0;;) {
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EACCES)
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, operation | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK)
                return -1;
            if (++busy >= 5)
                inUse(databasePath);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Its last user may have removed it between open and flock; then
        // this descriptor locks a file nobody else will look at.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

} // namespace

QString DatabaseLock::lockFilePath(const QString& databasePath) {
    const QFileInfo fi(databasePath);
    if (fi.suffix().compare(u"ldb", Qt::CaseInsensitive) == 0)
        return fi.filePath() + QStringLiteral(".ldb");
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(base + QStringLiteral(".ldb"));
}

DatabaseLock::DatabaseLock(const QString& databasePath, Mode mode)
    : key_(keyOf(databasePath)), mode_(mode) {
    std::lock_guard<std::mutex> guard(registryMutex());
    auto it = registry().find(key_);
    if (it != registry().end()) {
        Use& use = it->second;
        if (mode == Mode::Shared)
            ++use.shared;
        else if (use.exclusive > 0)
            ++use.exclusive;
        else
            inUse(databasePath); // a connection of this process has it open
        return;
    }
    Use use;
    use.fd = openLocked(databasePath, lockFilePath(key_), mode == Mode::Shared ? LOCK_SH : LOCK_EX);
    (mode == Mode::Shared ? use.shared : use.exclusive) = 1;
    registry().emplace(key_, use);
}

DatabaseLock::~DatabaseLock() {
    std::lock_guard<std::mutex> guard(registryMutex());
    auto it = registry().find(key_);
    if (it == registry().end())
        return;
    Use& use = it->second;
    --(mode_ == Mode::Shared ? use.shared : use.exclusive);
    if (use.shared > 0 || use.exclusive > 0)
        return;
    if (use.fd >= 0) {
        // Only while nobody else holds it may the lock file go; whoever
        // opens it meanwhile sees it gone and makes a new one.
        if (::flock(use.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(QFile::encodeName(lockFilePath(key_)).constData());
        ::close(use.fd);
    }
    registry().erase(it);
}

} // namespace kx::data
