/*
 * Writes a replacement beside the target under a hidden name, ".NAME.partN", and puts it in the
 * target's place through replaceFile only on Commit. The first constructor opens that file itself
 * and may copy the old bytes in. Write then collects bytes in buffer_ and Flush writes them out
 * once 64 KiB have gathered. The second constructor only picks a name that is free for an outside
 * writer and its companion files. Unless Commit succeeded, the destructor removes whatever was
 * staged.
 */
#include "platform/io/StagedFile.h"

#include "platform/io/FileError.h"
#include "platform/io/FileSeam.h"

#include <QFileInfo>

namespace kx::io {

namespace {
constexpr qsizetype kBufferSize = 64 * 1024;

QString stagedName(const QFileInfo& target, int i) {
    // For example, a target at /data/a.txt with i = 2 gives /data/.a.txt.part2.
    return target.absolutePath() + "/." + target.fileName() + ".part" + QString::number(i);
}

// Where the bytes go: through a symbolic link (or a chain of them) to the
// file it names, so that the link stays a link.
QString RealPlace(const QString& target) {
    QFileInfo info(target);
    // The hop limit stops a cycle of links; past it the last link reached is returned as it is.
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops) {
        info = QFileInfo(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}
} // namespace

StagedFile::StagedFile(const QString& target, bool keepContent)
    : target_(target), place_(RealPlace(target)) {
    const QFileInfo info(place_);
    // An empty file name comes from a path that ends in a slash.
    if (info.fileName().isEmpty() || info.isDir()) {
        throw FileError(QStringLiteral("Cannot create file \"%1\".").arg(target));
    }
    for (int i = 0;; ++i) {
        staged_ = stagedName(info, i);
        // Names that exist are skipped up to number 1000; from there on the open is tried whatever
        // the check says.
        if (QFileInfo::exists(staged_) && i < 1000) {
            continue;
        }
        file_.setFileName(staged_);
        // NewOnly refuses a file that already exists, so a name taken between the check and the
        // open is never overwritten.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            break;
        }
        // When the open failed because the file appeared meanwhile, the loop tries the next
        // number. Any other failure, or reaching 1000, throws.
        if (!QFileInfo::exists(staged_) || i >= 1000) {
            const QString reason = file_.errorString();
            staged_.clear();
            throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, reason));
        }
    }
    if (keepContent && info.exists()) {
        try {
            // CopyIn goes through Write, so the old bytes also pass through buffer_ and set tail_.
            CopyIn(place_);
        } catch (...) {
            // A constructor that throws gets no destructor call, so the staged file is closed and
            // removed here.
            file_.close();
            QFile::remove(staged_);
            throw;
        }
    }
}

StagedFile::StagedFile(const QString& target, const WriterCreates& writer)
    : target_(target), place_(RealPlace(target)), companions_(writer.companions),
      writerCreates_(true) {
    const QFileInfo info(place_);
    for (int i = 0;; ++i) {
        staged_ = stagedName(info, i);
        // This loop has no limit; it runs until the staged name and every companion name are all
        // free.
        bool taken = QFileInfo::exists(staged_);
        for (const QString& suffix : companions_) {
            taken = taken || QFileInfo::exists(staged_ + suffix);
        }
        if (!taken) {
            break;
        }
    }
}

void StagedFile::CopyIn(const QString& target) {
    QFile old(target);
    if (!old.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot open file \"%1\". %2").arg(target, old.errorString()));
    }
    while (!old.atEnd()) {
        const QByteArray block = old.read(kBufferSize);
        // An empty read before atEnd means the read failed.
        if (block.isEmpty()) {
            Fail(QStringLiteral("Cannot read file \"%1\". %2").arg(target, old.errorString()));
        }
        Write(block);
    }
}

StagedFile::~StagedFile() {
    if (committed_ || staged_.isEmpty()) {
        return;
    }
    // The file this class opened itself is closed and removed directly. The writer's files go
    // through the seam, and any error is swallowed so that the destructor never throws.
    if (!writerCreates_) {
        file_.close();
        QFile::remove(staged_);
        return;
    }
    try {
        FileSeam::current().remove(staged_);
        for (const QString& suffix : companions_) {
            FileSeam::current().remove(staged_ + suffix);
        }
    } catch (...) {
    }
}

void StagedFile::Fail(const QString& what) {
    throw FileError(what);
}

void StagedFile::Write(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    buffer_ += bytes;
    // Only the last two bytes written are kept, across calls: tail "ab" followed by Write("c")
    // gives "abc".right(2) = "bc".
    tail_ = (tail_ + bytes).right(2);
    if (buffer_.size() >= kBufferSize) {
        Flush();
    }
}

void StagedFile::Flush() {
    // A short write counts as a failure.
    if (!buffer_.isEmpty() && file_.write(buffer_) != buffer_.size()) {
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, file_.errorString()));
    }
    buffer_.clear();
}

void StagedFile::SetPermissions(QFileDevice::Permissions permissions) {
    QFile staged(staged_);
    if (!staged.setPermissions(permissions)) {
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, staged.errorString()));
    }
    permissionsSet_ = true;
}

void StagedFile::Commit() {
    // A writer that creates the file itself leaves file_ unopened, so there is nothing here to
    // flush or close.
    if (!writerCreates_) {
        Flush();
        if (!file_.flush()) {
            Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, file_.errorString()));
        }
        file_.close();
        if (file_.error() != QFileDevice::NoError) {
            Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, file_.errorString()));
        }
    }
    // A replaced file keeps its mode, unless the caller chose one.
    if (!permissionsSet_ && QFileInfo::exists(place_)) {
        QFile staged(staged_);
        // The staged file takes the current mode of the file it replaces.
        if (!staged.setPermissions(QFile::permissions(place_))) {
            Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, staged.errorString()));
        }
    }
    // When this throws, committed_ stays false, so the destructor removes the staged file.
    replaceFile(staged_, place_);
    committed_ = true;
}

} // namespace kx::io
