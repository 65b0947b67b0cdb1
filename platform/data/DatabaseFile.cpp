/*
 * Creates new database files and writes compacted copies of existing ones for Jet-style connection
 * strings, using SQLite or SQLCipher. Both work through a StagedFile beside the target, and the
 * staged file is moved onto the target name only after it is fully written. createDatabase writes
 * the header, encrypted when a password is given. compactDatabase copies with VACUUM INTO or, when
 * encryption is involved, with sqlcipher_export. The SQLite handle is released before every move.
 */
#include "platform/data/DatabaseFile.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/FileSeam.h"
#include "platform/data/JetSession.h"
#include "platform/data/SqliteEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace kx::data {

namespace {

// Accepts "true", "yes", "1" and "-1" after trimming, the words in any letter case: " Yes " is
// true, while "0" or an empty value is false.
bool isTrue(const QString& v) {
    QString t = v.trimmed();
    return t.compare(u"true", Qt::CaseInsensitive) == 0 ||
           t.compare(u"yes", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1";
}

// Makes a SQL string literal by doubling single quotes: it's becomes 'it''s'.
QString literal(const QString& s) {
    QString t = s;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

// A new file beside target, removed again unless released.
class StagedFile {
public:
    explicit StagedFile(const QString& target) {
        QFileInfo fi(target);
        // The name is hidden by a leading dot and differs per attempt: a.db is staged as .a.db.kx,
        // then eight hex digits, then .tmp, in the same directory.
        path_ = fi.absoluteDir().filePath(
            QStringLiteral(".%1.kx%2.tmp")
                .arg(fi.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
    }
    ~StagedFile() {
        // Until moveTo succeeds, the staged file and SQLite's -journal beside it are removed.
        // Failures are swallowed because this may run during unwinding.
        if (!released_) {
            try {
                FileSeam::current().remove(path_);
                FileSeam::current().remove(path_ + QStringLiteral("-journal"));
            } catch (...) {
            }
        }
    }
    QString path() const { return path_; }
    void moveTo(const QString& target) {
        replaceFile(path_, target);
        // Set only after replaceFile returns, so a failed move leaves the staged file to the
        // destructor.
        released_ = true;
    }

private:
    QString path_;
    bool released_ = false;
};

void requireAbsent(const QString& path) {
    if (path.isEmpty())
        throw DataError(QStringLiteral("The connection string names no Data Source."));
    if (QFileInfo::exists(path))
        throw DataError(QStringLiteral("Database already exists."));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw DataError(QStringLiteral("'%1' is not a valid path.").arg(path));
}

QString newPassword(const ConnectionString& cs, const QString& fallback) {
    // Presence of the key, not its value, decides: an explicitly empty New Database Password wins
    // over the old password and the fallback, and gives an unencrypted file.
    if (cs.contains(QStringLiteral("Jet OLEDB:New Database Password")))
        return cs.value(QStringLiteral("Jet OLEDB:New Database Password"));
    if (cs.contains(QStringLiteral("Jet OLEDB:Database Password")))
        return cs.value(QStringLiteral("Jet OLEDB:Database Password"));
    return fallback;
}

void requireKeyForEncryption(const ConnectionString& cs, const QString& password) {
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
    StagedFile staged(path);
    {
        // The inner scope closes the database before the move. With no password the plain system
        // SQLite API is used and the file is not encrypted.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
        SqliteDb db(password.isEmpty() ? systemSqliteApi() : sqlcipherApi(), staged.path(), flags,
                    password.toUtf8());
        // Writing page 1 now gives the file its header (and its encryption).
        db.exec(QStringLiteral("PRAGMA application_id = 1263027266; PRAGMA user_version = 1;"));
    }
    staged.moveTo(path);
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
    // Without a password of its own, the copy keeps the source's password.
    const QString dstPassword = newPassword(dst, srcPassword);
    requireKeyForEncryption(dst, dstPassword);

    // Opening checks the password and the file before anything is written.
    // (Read-write only so that the destination can be attached; main is
    // never written.)
    std::shared_ptr<SqliteDb> db = openJetFile(srcPath, srcPassword, false);
    StagedFile staged(dstPath);
    // A plain source copied to a plain file needs no SQLCipher: VACUUM INTO writes a compacted
    // copy to the staged path.
    if (!db->encrypted() && dstPassword.isEmpty()) {
        db->exec(QStringLiteral("VACUUM INTO %1").arg(literal(staged.path())));
    } else {
        // Encrypting, decrypting and re-keying go through sqlcipher_export.
        // ATTACH creates files only with the main database's CREATE flag;
        // main itself exists and is never written.
        QByteArray key = db->encrypted() ? srcPassword.toUtf8() : QByteArray();
        // The source handle is closed first and then reopened through the SQLCipher API, with the
        // source's key or with none when the source is plain.
        db.reset();
        db = std::make_shared<SqliteDb>(sqlcipherApi(), srcPath,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, key);
        // The two header values are read from main so that they can be set on the copy after the
        // export.
        int userVersion = 0, appId = 0;
        {
            SqliteStmt a(db, QStringLiteral("PRAGMA user_version"));
            if (a.step())
                userVersion = a.value(0, DataType::Integer).toInt();
            SqliteStmt b(db, QStringLiteral("PRAGMA application_id"));
            if (b.step())
                appId = b.value(0, DataType::Integer).toInt();
        }
        // The copy's key is the destination password; an empty key makes SQLCipher attach the copy
        // unencrypted, which is how decrypting works.
        db->exec(QStringLiteral("ATTACH DATABASE %1 AS kx_out KEY %2")
                     .arg(literal(staged.path()), literal(dstPassword)));
        try {
            db->exec(QStringLiteral("SELECT sqlcipher_export('kx_out')"));
            db->exec(
                QStringLiteral("PRAGMA kx_out.user_version = %1; PRAGMA kx_out.application_id = %2")
                    .arg(userVersion)
                    .arg(appId));
            db->exec(QStringLiteral("DETACH DATABASE kx_out"));
        } catch (...) {
            // kx_out is detached on failure so that the handle can close. The first error is then
            // rethrown, and the staged file's destructor removes it.
            try {
                db->exec(QStringLiteral("DETACH DATABASE kx_out"));
            } catch (...) {
            }
            throw;
        }
    }
    db.reset();
    staged.moveTo(dstPath);
}

} // namespace kx::data
