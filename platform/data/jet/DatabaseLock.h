// Who uses an embedded database file, told to other processes through a
// lock file beside it ("name.ldb" for "name.mdb"), as the desktop engine
// does. Every open connection holds it shared; whatever replaces or rewrites
// the whole file holds it exclusively, so that no process is left working on
// a file that is no longer the database.
#pragma once

#include <QString>

namespace kx::data {

class DatabaseLock {
public:
    enum class Mode { Shared, Exclusive };

    // Takes the lock without waiting. Throws DataError "Could not use
    // '<path>'; file already in use." when another process holds it in a
    // mode that excludes this one; for Exclusive, also when a connection of
    // this process has the file open. Inside an exclusive use of this
    // process, further uses (the rewriting connection's own) are granted.
    // Where no lock file can be made (a read-only folder) the use goes
    // unannounced.
    DatabaseLock(const QString& databasePath, Mode mode);
    // The last use of this process removes the lock file when no other
    // process holds it.
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // The lock file that stands beside databasePath.
    static QString lockFilePath(const QString& databasePath);

private:
    QString key_;
    Mode mode_;
};

} // namespace kx::data
