// A file written beside its target and put in the target's place in one
// atomic step, so that a failed export never leaves half a file (or no file)
// where a good one stood.
//
//   StagedFile out(path, false);
//   out.Write(bytes);   // any number of times
//   out.Commit();       // until now the old file is untouched
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kx::plugin {

class StagedFile {
public:
    // Creates the staged file in the target's folder. With keepContent the
    // target's present bytes (when it exists) are copied in first. Throws
    // kx::data::DataError when the file cannot be created or read.
    StagedFile(const QString& target, bool keepContent);
    // Removes the staged file unless committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Appends bytes (buffered). Throws DataError when writing fails.
    void Write(const QByteArray& bytes);
    // The bytes the staged file holds so far: its last two, for appending.
    QByteArray Tail() const { return tail_; }
    // Flushes, closes and replaces the target atomically. Throws DataError.
    void Commit();

private:
    [[noreturn]] void Fail(const QString& what);

    QString target_;
    QString staged_;
    QFile file_;
    QByteArray buffer_;
    QByteArray tail_;
    bool committed_ = false;
    void Flush();
    void CopyIn(const QString& target);
};

} // namespace kx::plugin
