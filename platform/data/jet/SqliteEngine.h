// Internal to the embedded engine: one SQLite database reached through a
// KxSqliteApi table (system SQLite or the SQLCipher wrapper), prepared
// statements, and the mapping between Jet's types and SQLite's values.
#pragma once

#include "platform/data/DataType.h"
#include "platform/data/jet/DatabaseLock.h"
#include "platform/data/jet/SqliteApi.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace kx::data {

const KxSqliteApi* systemSqliteApi();
const KxSqliteApi* sqlcipherApi();

// Jet's view of a declared SQLite column type.
struct JetType {
    DataType type = DataType::Empty;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool isLong = false;
    QString name; // Integer, SmallInt, Float, Currency, Boolean, DateTime, String, Memo, Picture...
};
JetType jetTypeOf(const QString& declaredType);

class SqliteDb {
public:
    // Opens path through api; key (when not empty) is the SQLCipher key.
    // Throws DataError with SQLite's message.
    SqliteDb(const KxSqliteApi* api, const QString& path, int flags, const QByteArray& key);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    const KxSqliteApi* api() const { return api_; }
    struct sqlite3* handle() const {
        return db_;
    }
    bool encrypted() const { return encrypted_; }
    QString path() const { return path_; }

    [[noreturn]] void fail(int rc) const;
    // Runs statements without results.
    void exec(const QString& sql);
    std::int64_t changes() const;
    std::int64_t lastInsertRowid() const;
    bool inTransaction() const;
    // Keeps the file's use announced until the connection is closed.
    void holdLock(std::unique_ptr<DatabaseLock> lock) { lock_ = std::move(lock); }

private:
    const KxSqliteApi* api_;
    struct sqlite3* db_ = nullptr;
    bool encrypted_;
    QString path_;
    std::unique_ptr<DatabaseLock> lock_; // released after the handle is closed
};

class SqliteStmt {
public:
    // Prepares the first statement of sql; tail() is what follows it.
    SqliteStmt(std::shared_ptr<SqliteDb> db, const QString& sql);
    ~SqliteStmt();
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    bool isNull() const { return stmt_ == nullptr; } // sql held only blanks
    QString tail() const { return tail_; }
    int parameterCount() const;
    void bind(int index, const Value& v); // 1-based
    bool step();                          // true: a row is ready
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    QString declaredType(int i) const;
    QString tableName(int i) const;
    QString originName(int i) const;
    int storageClass(int i) const;
    // The column's value as a whole number (0 for NULL), without a Value;
    // for walks over many rowids.
    qint64 int64(int i) const;
    // The column's value in the representation of type t (Empty: by storage).
    Value value(int i, DataType t) const;
    // The column's text as SQLite holds it (valid until the next step), for a
    // column that value() reads as text of a text type; false for NULL and
    // floating point values.
    bool rawText(int i, const char** utf8, qsizetype* size) const;
    SqliteDb& db() const { return *db_; }

private:
    std::shared_ptr<SqliteDb> db_;
    struct sqlite3_stmt* stmt_ = nullptr;
    QString tail_;
    // UTF-8 of bound short texts by parameter, kept until the parameter is
    // bound again, so binding copies nothing and allocates nothing.
    std::vector<std::string> texts_;
    std::string& textBuffer(int index);
};

} // namespace kx::data
