// The one seam through which files that must not be lost are replaced.
// Tests install their own FileSeam to make any step fail.
#pragma once

#include <QString>

namespace kx::io {

class FileSeam {
public:
    virtual ~FileSeam();
    // Each step throws FileError on failure.
    virtual void syncFile(const QString& path);
    virtual void syncFolder(const QString& folder);
    // Atomic: afterwards target is either the old or the new file.
    virtual void rename(const QString& from, const QString& to);
    virtual void remove(const QString& path);

    // The seam in use; never null. set(nullptr) restores the real one.
    static FileSeam& current();
    static void set(FileSeam* seam);
};

// Makes the complete file staged durable and puts it in place of target in
// one atomic step (sync, rename, sync folder). On failure target is as it
// was and staged is left for the caller to remove.
void replaceFile(const QString& staged, const QString& target);

} // namespace kx::io
