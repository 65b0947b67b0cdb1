/*
 * Writes a file beside its target and swaps it into place only on Commit. The constructor creates
 * a new hidden sibling of the target. Write collects bytes in a buffer that Flush writes out once
 * it reaches 64 KiB. Commit flushes, closes and replaces the target. Until Commit succeeds, the
 * destructor removes the sibling.
 */
#include "plugin/output/StagedFile.h"

#include "platform/data/DataError.h"
#include "platform/data/FileSeam.h"

#include <QFileInfo>

namespace kx::plugin {

namespace {
constexpr qsizetype kBufferSize = 64 * 1024;
}

StagedFile::StagedFile(const QString& target, bool keepContent) : target_(target) {
    const QFileInfo info(target);
    // An empty file name, or a target that is a folder, fails before any file is made.
    if (info.fileName().isEmpty() || info.isDir()) {
        throw kx::data::DataError(QStringLiteral("Cannot create file \"%1\".").arg(target));
    }
    // Tries ".name.part0", ".name.part1" and so on, skipping names that exist; NewOnly makes the
    // open fail if the name appears meanwhile, and then the next number is tried; from 1000 on, a
    // failed open throws.
    for (int i = 0;; ++i) {
        staged_ = info.absolutePath() + "/." + info.fileName() + ".part" + QString::number(i);
        if (QFileInfo::exists(staged_) && i < 1000) {
            continue;
        }
        file_.setFileName(staged_);
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            break;
        }
        if (!QFileInfo::exists(staged_) || i >= 1000) {
            const QString reason = file_.errorString();
            staged_.clear();
            throw kx::data::DataError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(target, reason));
        }
    }
    // The error path removes the staged file itself, because a destructor does not run when the
    // constructor throws.
    if (keepContent && info.exists()) {
        try {
            CopyIn(target);
        } catch (...) {
            file_.close();
            QFile::remove(staged_);
            throw;
        }
    }
}

void StagedFile::CopyIn(const QString& target) {
    QFile old(target);
    if (!old.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot open file \"%1\". %2").arg(target, old.errorString()));
    }
    // Kept with the mode of the file it replaces.
    file_.setPermissions(old.permissions());
    while (!old.atEnd()) {
        const QByteArray block = old.read(kBufferSize);
        if (block.isEmpty()) {
            Fail(QStringLiteral("Cannot read file \"%1\". %2").arg(target, old.errorString()));
        }
        Write(block);
    }
}

StagedFile::~StagedFile() {
    if (!committed_ && !staged_.isEmpty()) {
        file_.close();
        QFile::remove(staged_);
    }
}

void StagedFile::Fail(const QString& what) {
    throw kx::data::DataError(what);
}

void StagedFile::Write(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    buffer_ += bytes;
    // Only the last two bytes are kept; for example, "ab" and then "c" leave "bc", and copied-in
    // content counts too.
    tail_ = (tail_ + bytes).right(2);
    if (buffer_.size() >= kBufferSize) {
        Flush();
    }
}

void StagedFile::Flush() {
    // A short write throws before the buffer is cleared.
    if (!buffer_.isEmpty() && file_.write(buffer_) != buffer_.size()) {
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, file_.errorString()));
    }
    buffer_.clear();
}

void StagedFile::Commit() {
    Flush();
    if (!file_.flush()) {
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, file_.errorString()));
    }
    file_.close();
    // Closing writes out QFile's own buffer and can fail, so the error is checked again after
    // close.
    if (file_.error() != QFileDevice::NoError) {
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(target_, file_.errorString()));
    }
    // If replaceFile throws, committed_ stays false and the destructor removes the staged file.
    kx::data::replaceFile(staged_, target_);
    committed_ = true;
}

} // namespace kx::plugin
