// The embedded engine's lock file between processes: a file that another
// process has open is not compacted, a file being compacted does not open,
// and the lock file goes with its last user.
#include "platform/data/jet/DatabaseLock.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/DatabaseHolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx::data;
using kx::test::DatabaseHolder;

namespace {

// Each test starts from shared.mdb in its own temporary folder with one empty table t; the
// Connections in SetUp and Rows end their use when they go out of scope, which the Compact()
// checks that expect success rely on.
class DatabaseLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("shared.mdb");
        createDatabase(Jet(path_));
        Connection c;
        c.open(Jet(path_));
        c.execute("CREATE TABLE t (id INTEGER)");
    }
    static QString Jet(const QString& path) {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";";
    }
    // Returns the DataError text, or an empty string when compaction succeeded, so tests compare
    // it with InUse() or "".
    QString Compact() {
        try {
            compactDatabase(Jet(path_), Jet(dir_.filePath("out.mdb")));
        } catch (const DataError& e) {
            return e.message();
        }
        return {};
    }
    int Rows() {
        Connection c;
        c.open(Jet(path_));
        auto rs = c.openRecordSet("SELECT COUNT(*) FROM t");
        return rs->value(0).toInt();
    }
    // Expected refusal text, with the path in the platform's separators as the engine reports it.
    QString InUse() const {
        return "Could not use '" + QDir::toNativeSeparators(path_) + "'; file already in use.";
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(DatabaseLockTest, FileOpenInAnotherProcessIsNotCompacted) {
    DatabaseHolder other(Jet(path_));
    ASSERT_EQ(other.reply(), "open");
    EXPECT_EQ(Compact(), InUse());
    EXPECT_FALSE(QFile::exists(dir_.filePath("out.mdb")));
    // Both go on with the one file.
    EXPECT_EQ(other.run("INSERT INTO t VALUES (1)"), "ok");
    EXPECT_EQ(Rows(), 1);
    // Only after the other process finishes does compaction go through, and the lock file is
    // removed along with that last user.
    other.finish();
    EXPECT_EQ(Compact(), "");
    EXPECT_FALSE(QFile::exists(DatabaseLock::lockFilePath(path_)));
}

TEST_F(DatabaseLockTest, FileHeldExclusivelyDoesNotOpenInAnotherProcess) {
    {
        DatabaseLock exclusive(path_, DatabaseLock::Mode::Exclusive);
        EXPECT_TRUE(QFile::exists(DatabaseLock::lockFilePath(path_)));
        DatabaseHolder other(Jet(path_));
        // The holder reports a failed open as "error: " followed by the engine's message.
        EXPECT_EQ(other.reply(), "error: " + InUse());
    }
    // With the exclusive lock released at the end of the block, the same file opens and takes
    // writes.
    DatabaseHolder other(Jet(path_));
    EXPECT_EQ(other.reply(), "open");
    EXPECT_EQ(other.run("INSERT INTO t VALUES (2)"), "ok");
}

TEST_F(DatabaseLockTest, UsesWithinOneProcess) {
    {
        Connection a, b; // shared uses add up
        a.open(Jet(path_));
        b.open(Jet(path_));
        a.close();
        EXPECT_EQ(Compact(), InUse()); // b still has it
    }
    {
        // The rewriting use opens the file itself.
        DatabaseLock exclusive(path_, DatabaseLock::Mode::Exclusive);
        EXPECT_EQ(Compact(), "");
        Connection inside;
        // A plain open in the same process also succeeds while this process holds the exclusive
        // lock.
        EXPECT_NO_THROW(inside.open(Jet(path_)));
    }
    EXPECT_FALSE(QFile::exists(DatabaseLock::lockFilePath(path_)));
}

// The lock path replaces the last extension with .ldb and appends .ldb when there is none; a name
// already ending in .LDB gets .ldb appended, so the two paths never coincide.
TEST(DatabaseLockFile, StandsBesideTheDatabase) {
    const struct {
        const char* database;
        const char* lock;
    } cases[] = {
        {"/d/app.mdb", "/d/app.ldb"},
        {"/d/app.v2.sqlite", "/d/app.v2.ldb"},
        {"/d/noext", "/d/noext.ldb"},
        {"/d/odd.LDB", "/d/odd.LDB.ldb"}, // never the database itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseLock::lockFilePath(c.database), c.lock) << c.database;
}

} // namespace
