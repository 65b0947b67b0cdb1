// A file written beside its target and put in the target's place in one
// atomic step, so that a failed export never leaves half a file (or no file)
// where a good one stood. A replaced file keeps its mode, and a target that
// is a symbolic link is written through: the file it names is replaced and
// the link stays.
//
//   StagedFile out(path, false);
//   out.Write(bytes);   // any number of times
//   out.Commit();       // until now the old file is untouched
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace kx::io {

class StagedFile {
public:
    // Creates the staged file in the target's folder. With keepContent the
    // target's present bytes (when it exists) are copied in first. Throws
    // FileError when the file cannot be created or read.
    StagedFile(const QString& target, bool keepContent);

    // Staging for a writer that creates the file itself at Path() (SQLite).
    struct WriterCreates {
        // Suffixes of files the writer may leave beside it ("-journal").
        QStringList companions;
    };
    // Picks a staged path beside target where neither the file nor any
    // companion exists, and creates nothing. Never throws.
    StagedFile(const QString& target, const WriterCreates& writer);

    // Removes the staged file (and its companions) unless committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Where the staged file is, for a writer that opens it itself; that
    // writer must have closed it before Commit.
    QString Path() const { return staged_; }

    // Appends bytes (buffered). Throws FileError when writing fails.
    void Write(const QByteArray& bytes);
    // The bytes the staged file holds so far: its last two, for appending.
    QByteArray Tail() const { return tail_; }
    // The file takes these permissions now, and keeps them in the target's
    // place. Throws FileError.
    void SetPermissions(QFileDevice::Permissions permissions);
    // Flushes, closes and replaces the target atomically. Throws FileError.
    void Commit();

private:
    [[noreturn]] void Fail(const QString& what);

    QString target_; // as given, for messages
    QString place_;  // the file replaced: the target, or the file its link names
    QString staged_;
    QFile file_;
    QByteArray buffer_;
    QByteArray tail_;
    QStringList companions_;
    bool writerCreates_ = false;
    bool permissionsSet_ = false;
    bool committed_ = false;
    void Flush();
    void CopyIn(const QString& target);
};

} // namespace kx::io
