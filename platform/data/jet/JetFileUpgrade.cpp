// The one-time upgrade of older embedded database files.
#include "platform/data/jet/JetFileUpgrade.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/JetSql.h"
#include "platform/data/jet/SqliteEngine.h"

#include <QStringList>
#include <memory>

namespace kx::data {

namespace {

constexpr int kApplicationId = 1263027266;

qint64 pragma(const std::shared_ptr<SqliteDb>& db, const char* name) {
    SqliteStmt st(db, QStringLiteral("PRAGMA ") + QLatin1String(name));
    return st.step() ? st.value(0, DataType::BigInt).toLongLong() : 0;
}

} // namespace

void upgradeJetFile(SqliteDb& raw) {
    // SqliteStmt wants shared ownership; this one does not own the connection.
    std::shared_ptr<SqliteDb> db(&raw, [](SqliteDb*) {});
    // A file with another application_id is not ours, and a file already at kJetFileVersion or
    // later needs nothing, so both are left untouched.
    if (pragma(db, "application_id") != kApplicationId ||
        pragma(db, "user_version") >= kJetFileVersion)
        return;
    try {
        // BEGIN IMMEDIATE takes the write lock before the scan, so no other writer can change a
        // table between reading the columns and updating them.
        db->exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const DataError&) {
        return; // busy: the next opening upgrades it
    }
    try {
        QStringList tables;
        {
            // The escaped underscore keeps LIKE from treating it as a wildcard, so only names that
            // begin with the literal text sqlite_ are skipped.
            SqliteStmt st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
            while (st.step())
                tables << st.value(0, DataType::VarWChar).toString();
        }
        for (const QString& table : tables) {
            QStringList bits;
            // Each table_info row has the column name in field 1 and the declared type in field 2;
            // only columns declared BIT are collected.
            SqliteStmt st(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteSqlName(table)));
            while (st.step())
                if (st.value(2, DataType::VarWChar)
                        .toString()
                        .compare(u"BIT", Qt::CaseInsensitive) == 0)
                    bits << st.value(1, DataType::VarWChar).toString();
            // A stored 1 becomes -1, while 0 and Null are unchanged.
            for (const QString& c : bits)
                db->exec(QStringLiteral("UPDATE %1 SET %2 = -1 WHERE %2 = 1")
                             .arg(quoteSqlName(table), quoteSqlName(c)));
        }
        // The indexes are rebuilt and the version is raised inside the same transaction, so a
        // failure leaves the file at its old version and the next opening tries again.
        db->exec(QStringLiteral("REINDEX NOCASE; PRAGMA user_version = %1; COMMIT")
                     .arg(kJetFileVersion));
    } catch (...) {
        try {
            db->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        // The original exception is rethrown after the rollback; any error from ROLLBACK itself is
        // swallowed.
        throw;
    }
}

} // namespace kx::data
