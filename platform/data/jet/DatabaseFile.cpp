/*
 * Creates and compacts embedded database files described by Jet connection strings. Both
 * operations parse their strings, check that the destination is absent, resolve the password, and
 * write through a StagedFile that is committed only after the SQLite handle has gone, so the
 * destination file appears only once it is complete. Compaction holds an exclusive DatabaseLock on
 * the source. Unencrypted copies use VACUUM INTO; any encryption change goes through SQLCipher by
 * attaching the staged file and exporting into it, then copying user_version and application_id
 * across.
 */
#include "platform/data/jet/DatabaseFile.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseLock.h"
#include "platform/data/jet/JetFileUpgrade.h"
#include "platform/data/jet/JetSession.h"
#include "platform/data/jet/SqliteEngine.h"
#include "platform/io/FileError.h"
#include "platform/io/StagedFile.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace kx::data {

namespace {

// Accepts "true" or "yes" in any case, or "1" or "-1", with surrounding blanks; anything else,
// including empty, is false.
bool isTrue(const QString& v) {
    QString t = v.trimmed();
    return t.compare(u"true", Qt::CaseInsensitive) == 0 ||
           t.compare(u"yes", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1";
}

// Builds an SQL string literal with quotes doubled: it's becomes 'it''s'.
QString literal(const QString& s) {
    QString t = s;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

// The staged database file; SQLite creates it and may leave a journal beside it.
io::StagedFile stageDatabase(const QString& target) {
    return io::StagedFile(target, io::StagedFile::WriterCreates{{QStringLiteral("-journal")}});
}

// Puts the staged file in place; the file seam's failures reach callers of
// this layer as DataError, with the same text.
void commit(io::StagedFile& staged) {
    try {
        staged.Commit();
    } catch (const io::FileError& e) {
        throw DataError(e.message());
    }
}

// An empty path, an existing file and a parent that is not a directory each throw their own
// message.
void requireAbsent(const QString& path) {
    if (path.isEmpty())
        throw DataError(QStringLiteral("The connection string names no Data Source."));
    if (QFileInfo::exists(path))
        throw DataError(QStringLiteral("Database already exists."));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw DataError(QStringLiteral("'%1' is not a valid path.").arg(path));
}

// The key is tested with contains, not isEmpty, so an empty New Database Password wins and yields
// an unencrypted file even when Database Password is set.
QString newPassword(const ConnectionString& cs, const QString& fallback) {
    if (cs.contains(QStringLiteral("Jet OLEDB:New Database Password")))
        return cs.value(QStringLiteral("Jet OLEDB:New Database Password"));
    if (cs.contains(QStringLiteral("Jet OLEDB:Database Password")))
        return cs.value(QStringLiteral("Jet OLEDB:Database Password"));
    return fallback;
}

void requireKeyForEncryption(const ConnectionString& cs, const QString& password) {
    // Encrypt Database only demands a password; whether the file is encrypted follows from the
    // password alone.
    if (isTrue(cs.value(QStringLiteral("Jet OLEDB:Encrypt Database"))) && password.isEmpty())
        throw DataError(QStringLiteral("Encrypting a database needs a database password."));
}

} // namespace

void createDatabase(const QString& connectionString) {
    ConnectionString cs = ConnectionString::parse(connectionString);
    const QString path = cs.value(QStringLiteral("Data Source"));
    requireAbsent(path);
    const QString password = newPassword(cs, QString());
    requireKeyForEncryption(cs, password);
    io::StagedFile staged = stageDatabase(path);
    {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
        // An empty password opens the file through system SQLite; otherwise SQLCipher opens it
        // with the password as key.
        SqliteDb db(password.isEmpty() ? systemSqliteApi() : sqlcipherApi(), staged.Path(), flags,
                    password.toUtf8());
        // Writing page 1 now gives the file its header (and its encryption).
        db.exec(QStringLiteral("PRAGMA application_id = 1263027266; PRAGMA user_version = %1;")
                    .arg(kJetFileVersion));
    }
    // The inner scope has ended by now, so db is gone before the staged file is put in place.
    commit(staged);
}

void compactDatabase(const QString& sourceConnection, const QString& destinationConnection) {
    ConnectionString src = ConnectionString::parse(sourceConnection);
    ConnectionString dst = ConnectionString::parse(destinationConnection);
    const QString srcPath = src.value(QStringLiteral("Data Source"));
    const QString dstPath = dst.value(QStringLiteral("Data Source"));
    const QString srcPassword = src.value(QStringLiteral("Jet OLEDB:Database Password"));
    if (!QFileInfo(srcPath).isFile())
        throw DataError(couldNotFindFileMessage(srcPath));
    requireAbsent(dstPath);
    if (QFileInfo(srcPath).canonicalFilePath() == QFileInfo(dstPath).absoluteFilePath())
        throw DataError(QStringLiteral("Database already exists."));
    // A destination naming no password keeps the source's password.
    const QString dstPassword = newPassword(dst, srcPassword);
    requireKeyForEncryption(dst, dstPassword);
    // Like the desktop engine, compaction needs the file to itself.
    DatabaseLock exclusive(srcPath, DatabaseLock::Mode::Exclusive);

    // Opening checks the password and the file before anything is written.
    // (Read-write only so that the destination can be attached; main is
    // never written.)
    std::shared_ptr<SqliteDb> db = openJetFile(srcPath, srcPassword, false);
    io::StagedFile staged = stageDatabase(dstPath);
    if (!db->encrypted() && dstPassword.isEmpty()) {
        // Unencrypted to unencrypted: VACUUM INTO writes the compacted copy straight to the staged
        // path.
        db->exec(QStringLiteral("VACUUM INTO %1").arg(literal(staged.Path())));
    } else {
        // Encrypting, decrypting and re-keying go through sqlcipher_export.
        // ATTACH creates files only with the main database's CREATE flag;
        // main itself exists and is never written.
        QByteArray key = db->encrypted() ? srcPassword.toUtf8() : QByteArray();
        // The first handle is dropped before reopening, so only one handle to the source exists at
        // a time. key is empty for an unencrypted source.
        db.reset();
        db = std::make_shared<SqliteDb>(sqlcipherApi(), srcPath,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, key);
        // Read from main here so they can be set on kx_out after the export.
        int userVersion = 0, appId = 0;
        {
            SqliteStmt a(db, QStringLiteral("PRAGMA user_version"));
            if (a.step())
                userVersion = a.value(0, DataType::Integer).toInt();
            SqliteStmt b(db, QStringLiteral("PRAGMA application_id"));
            if (b.step())
                appId = b.value(0, DataType::Integer).toInt();
        }
        // An empty dstPassword gives KEY '', which attaches an unencrypted destination.
        db->exec(QStringLiteral("ATTACH DATABASE %1 AS kx_out KEY %2")
                     .arg(literal(staged.Path()), literal(dstPassword)));
        try {
            db->exec(QStringLiteral("SELECT sqlcipher_export('kx_out')"));
            db->exec(
                QStringLiteral("PRAGMA kx_out.user_version = %1; PRAGMA kx_out.application_id = %2")
                    .arg(userVersion)
                    .arg(appId));
            db->exec(QStringLiteral("DETACH DATABASE kx_out"));
        } catch (...) {
            // The detach is best effort, and its own error is swallowed so the original error is
            // rethrown. The staged file is then never committed.
            try {
                db->exec(QStringLiteral("DETACH DATABASE kx_out"));
            } catch (...) {
            }
            throw;
        }
    }
    // The handle must be released before commit moves the finished file into place.
    db.reset();
    commit(staged);
}

} // namespace kx::data
