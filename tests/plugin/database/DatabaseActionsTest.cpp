// The database actions through the test host: opening by connection string
// and by file, the embedded engine's files with and without password,
// creating, compacting, closing, the status variable and vrnExecSQL.
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "tests/support/DatabaseHolder.h"
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kx::test::FakeHost;

// Each test gets a new temporary folder as [PubDir] and its own FakeHost. The one QApplication is
// made before the first test and shared by every test in the suite.
class DatabaseActions : public ::testing::Test {
protected:
    // The host's application: one the plug-in made would go with its copy.
    static void SetUpTestSuite() {
        // argc and argv are static because QApplication keeps references to them for its whole
        // life.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_database_actions_test";
            static char* argv[] = {name, nullptr};
            // The application is never deleted, so it lives until the process ends.
            new QApplication(argc, argv);
        }
    }

    // ASSERT stops the test before anything is written if the temporary folder could not be made.
    // Names given without a folder are then looked up in [PubDir].
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        host_.variables["[PubDir]"] = dir_.path().toStdString();
    }

    // The copy stays loaded (see HostOptions): its databases must not outlive
    // this host, whose callbacks they would call when the process ends.
    void TearDown() override { host_.message(2); }

    // Joins a name onto the test's temporary folder.
    std::string Path(const std::string& name) const {
        return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // Reads [vrnError], which each action clears or sets (see the write count in
    // OpensByConnectionString).
    std::string Error() const { return host_.variable("[vrnError]"); }

    // Creates an embedded database file with a table t of two rows.
    void MakeDatabase(const std::string& name, const std::string& password = "") {
        // The password goes in as a "Password=" option, and an empty password sends no option.
        ASSERT_TRUE(host_.exec("vrnCreateAccessDatabase",
                               {Path(name), password.empty() ? "" : "Password=" + password}));
        ASSERT_EQ(Error(), "");
        ASSERT_TRUE(host_.exec("vrnOpenAccessDatabase", {"MK", name, password}));
        ASSERT_EQ(Error(), "");
        // "|" separates the three statements. The action's result is not checked; Error() is what
        // tells whether it worked.
        host_.exec("vrnExecSQL", {"MK",
                                  "CREATE TABLE t (id INTEGER, name TEXT(20));|"
                                  "INSERT INTO t VALUES (1, 'one');|"
                                  "INSERT INTO t VALUES (2, 'two')",
                                  ""});
        ASSERT_EQ(Error(), "");
        // Closing MK frees the file for the test's own opens and for compaction.
        host_.exec("vrnCloseDatabase", {"MK"});
    }

    // Rows of t, read past the plug-in through the data layer.
    int RowCount(const std::string& name, const std::string& password = "") {
        // The Jet provider string is built by hand so the count does not depend on the plug-in. A
        // missing or wrong password makes open or the query throw DataError, which the password
        // tests rely on.
        kx::data::Connection c;
        QString cs =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(Path(name)) +
            ";";
        if (!password.empty()) {
            cs += "Jet OLEDB:Database Password=" + QString::fromStdString(password) + ";";
        }
        c.open(cs);
        auto rows = c.openRecordSet("SELECT COUNT(*) AS n FROM t");
        return rows->value(0).toInt();
    }

    // Table windows are widgets of this process's Qt: the copy stays loaded.
    static FakeHost::Options HostOptions() {
        FakeHost::Options o;
        o.unloadAtEnd = false;
        return o;
    }

    // Members are destroyed in reverse order, so host_ is destroyed before dir_ removes the
    // folder.
    QTemporaryDir dir_;
    FakeHost host_{HostOptions()};
};

TEST_F(DatabaseActions, OpensEmbeddedFilesByNameAndExtension) {
    // Each name starts at 2 rows and gets one insert, so RowCount must give 3, upper-case
    // "SQLITE3" included.
    for (const char* name : {"sales.mdb", "a.sqlite", "b.SQLITE3", "c.db3"}) {
        SCOPED_TRACE(name);
        MakeDatabase(name);
        // Given without folder: found in the publication folder.
        ASSERT_TRUE(host_.exec("vrnOpenDatabase", {"DB", name}));
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(host_.variable("DB.$Status"), "Connected");
        host_.exec("vrnExecSQL", {"DB", "INSERT INTO t VALUES (3, 'three')", ""});
        EXPECT_EQ(Error(), "");
        host_.exec("vrnCloseDatabase", {"DB"});
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(host_.variable("DB.$Status"), "");
        EXPECT_EQ(RowCount(name), 3);
    }
}

TEST_F(DatabaseActions, OpensByConnectionString) {
    MakeDatabase("cs.mdb");
    const std::string cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path("cs.mdb") +
                           ";CursorLocation=Server;";
    ASSERT_TRUE(host_.exec("vrnOpenDatabase", {"DB", cs}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.$Status"), "Connected");
    // The ID is taken now: opening it again does nothing, even with a bad string.
    const size_t writes = host_.setVariables.size();
    // "db" in lower case still finds the ID "DB" as taken. The only variable written is
    // [vrnError], so the bad provider is never tried.
    ASSERT_TRUE(host_.exec("vrnOpenDatabase", {"db", "Provider=Nothing;"}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.setVariables.size(), writes + 1); // only [vrnError] cleared
    host_.exec("vrnExecSQL", {"DB", "DELETE FROM t", ""});
    EXPECT_EQ(Error(), "");
    host_.exec("vrnCloseDatabase", {"DB"});
    // The DELETE was saved to the file before the close, so 0 rows remain.
    EXPECT_EQ(RowCount("cs.mdb"), 0);
    // After closing, the ID opens again with another connection.
    MakeDatabase("other.sqlite");
    host_.exec("vrnOpenDatabase", {"DB", "other.sqlite"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.$Status"), "Connected");
}

struct OpenFailure {
    const char* action;
    std::vector<std::string> params;
    const char* error;
};

TEST_F(DatabaseActions, OpenFailuresLeaveNothingRegistered) {
    // An empty .docx file is made so that the type error is reported, not the missing-file error.
    QFile doc(QString::fromStdString(Path("notes.docx")));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    const OpenFailure cases[] = {
        {"vrnOpenDatabase", {"DB", ""}, "Connection string is empty."},
        {"vrnOpenDatabase", {"DB", "missing.mdb"}, "Database file missing.mdb does not exist."},
        {"vrnOpenDatabase",
         {"DB", "/no/such/dir/x.sqlite"},
         "Database file x.sqlite does not exist."},
        {"vrnOpenDatabase", {"DB", "notes.docx"}, "Unknown database file type: .docx"},
        {"vrnOpenDatabase",
         {"DB", "Provider=Nothing.At.All;Data Source=x"},
         "Provider cannot be found. It may not be properly installed."},
        {"vrnOpenAccessDatabase",
         {"DB", "missing.mdb", ""},
         "Database file missing.mdb does not exist."},
    };
    // exec returns true even when opening fails. The exact error text is checked, and the close
    // that follows must report the ID as invalid, which proves nothing was registered.
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.error);
        // Erasing the status first lets the count check see only what this case writes.
        host_.variables.erase("DB.$Status");
        ASSERT_TRUE(host_.exec(c.action, c.params));
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(host_.variables.count("DB.$Status"), 0u);
        host_.exec("vrnCloseDatabase", {"DB"});
        EXPECT_EQ(Error(), "Invalid database ID: DB");
    }
}

// With host version "408", creating a file still works, but both ways of opening are refused and
// no status is written.
TEST_F(DatabaseActions, OpeningNeedsHost409) {
    host_.version = "408";
    host_.exec("vrnShowErrors", {"False"}); // a 4.0.8 host gets message boxes
    host_.exec("vrnCreateAccessDatabase", {Path("v.mdb"), ""});
    EXPECT_EQ(Error(), "");
    host_.exec("vrnOpenDatabase", {"DB", "v.mdb"});
    EXPECT_EQ(Error(), "This feature requires Kestrom 4.0.9 or higher.");
    host_.exec("vrnOpenAccessDatabase", {"DB", "v.mdb", ""});
    EXPECT_EQ(Error(), "This feature requires Kestrom 4.0.9 or higher.");
    EXPECT_EQ(host_.variables.count("DB.$Status"), 0u);
}

// A wrong password, blanks only, and no password through vrnOpenDatabase each give "Not a valid
// password." and leave DB unregistered.
TEST_F(DatabaseActions, PasswordProtectedFiles) {
    MakeDatabase("secret.mdb", "s3cret word");
    host_.exec("vrnOpenAccessDatabase", {"DB", "secret.mdb", "wrong"});
    EXPECT_EQ(Error(), "Not a valid password.");
    host_.exec("vrnOpenAccessDatabase", {"DB", "secret.mdb", "   "});
    EXPECT_EQ(Error(), "Not a valid password.");
    host_.exec("vrnOpenDatabase", {"DB", "secret.mdb"});
    EXPECT_EQ(Error(), "Not a valid password.");
    host_.exec("vrnCloseDatabase", {"DB"});
    EXPECT_EQ(Error(), "Invalid database ID: DB");

    // Blanks around the password are trimmed.
    host_.exec("vrnOpenAccessDatabase", {"DB", "secret.mdb", "  s3cret word "});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.$Status"), "Connected");
    host_.exec("vrnCloseDatabase", {"DB"});
    // The password stays in the file: the read works with it, and without it the data layer
    // throws.
    EXPECT_EQ(RowCount("secret.mdb", "s3cret word"), 2);
    EXPECT_THROW(RowCount("secret.mdb"), kx::data::DataError);
}

TEST_F(DatabaseActions, CreateRefusesAnExistingFileAndEncryptionWithoutPassword) {
    MakeDatabase("x.mdb");
    host_.exec("vrnCreateAccessDatabase", {Path("x.mdb"), ""});
    EXPECT_EQ(Error(), "Database already exists.");
    EXPECT_EQ(RowCount("x.mdb"), 2);
    host_.exec("vrnCreateAccessDatabase", {Path("y.mdb"), "Encrypted=True"});
    EXPECT_NE(Error(), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("y.mdb"))));
}

TEST_F(DatabaseActions, CompactKeepsRowsAndPassword) {
    MakeDatabase("c.mdb", "pw");
    host_.exec("vrnOpenAccessDatabase", {"DB", "c.mdb", "pw"});
    // After insert 3 and delete 1 the table holds ids 2 and 3, 2 rows, which each later count
    // expects.
    host_.exec("vrnExecSQL",
               {"DB", "INSERT INTO t VALUES (3, 'three');|DELETE FROM t WHERE id=1", ""});
    ASSERT_EQ(Error(), "");
    // Not while a database uses the file.
    host_.exec("vrnCompactAccessDatabase", {"c.mdb", "Password=pw"});
    EXPECT_EQ(Error(), "This action cannot be performed on an open database.");
    host_.exec("vrnCloseDatabase", {"DB"});

    // A wrong password fails and leaves the file readable with "pw".
    host_.exec("vrnCompactAccessDatabase", {"c.mdb", "Password=wrong"});
    EXPECT_EQ(Error(), "Not a valid password.");
    EXPECT_EQ(RowCount("c.mdb", "pw"), 2);

    // " pw " is trimmed to "pw". The compacted file still needs the password, and no c.$$$ file is
    // left beside it.
    host_.exec("vrnCompactAccessDatabase", {"c.mdb", "Password= pw "});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RowCount("c.mdb", "pw"), 2);
    EXPECT_THROW(RowCount("c.mdb"), kx::data::DataError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c.$$$"))));

    host_.exec("vrnCompactAccessDatabase", {"none.mdb", ""});
    EXPECT_EQ(Error(), "Database file none.mdb does not exist.");
}

// Another process with the file open keeps it: compaction would leave it
// writing to a file that is no longer the database.
TEST_F(DatabaseActions, CompactRefusesAFileAnotherProcessUses) {
    MakeDatabase("busy.mdb");
    const QString path = QString::fromStdString(Path("busy.mdb"));
    {
        // While this holder has the file open, compaction is refused. The holder's own insert
        // afterwards still succeeds, which shows the file was left alone.
        kx::test::DatabaseHolder other("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        ASSERT_EQ(other.reply(), "open");
        host_.exec("vrnCompactAccessDatabase", {"busy.mdb", ""});
        EXPECT_EQ(Error(), "Could not use '" + path.toStdString() + "'; file already in use.");
        EXPECT_EQ(other.run("INSERT INTO t VALUES (3, 'three')"), "ok");
    }
    // The holder is gone at the end of the block, so the row count includes its insert and
    // compaction now works.
    EXPECT_EQ(RowCount("busy.mdb"), 3);
    host_.exec("vrnCompactAccessDatabase", {"busy.mdb", ""});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RowCount("busy.mdb"), 3);
}

TEST_F(DatabaseActions, HostMessage2ClosesEveryDatabase) {
    MakeDatabase("one.mdb");
    MakeDatabase("two.sqlite");
    host_.exec("vrnOpenDatabase", {"A", "one.mdb"});
    host_.exec("vrnOpenDatabase", {"B", "two.sqlite"});
    ASSERT_EQ(host_.variable("A.$Status"), "Connected");
    ASSERT_EQ(host_.variable("B.$Status"), "Connected");
    host_.message(2);
    EXPECT_EQ(host_.variable("A.$Status"), "");
    EXPECT_EQ(host_.variable("B.$Status"), "");
    for (const char* id : {"A", "B"}) {
        host_.exec("vrnExecSQL", {id, "DELETE FROM t", ""});
        EXPECT_EQ(Error(), std::string("Invalid database ID: ") + id);
    }
    EXPECT_EQ(RowCount("one.mdb"), 2);
}

// Under Jet, ";" also splits the statements unless it is inside double quotes, so "a;b" stays one
// value.
TEST_F(DatabaseActions, ExecSqlSplitsUnderJetAtSemicolonsOutsideDoubleQuotes) {
    MakeDatabase("s.mdb");
    host_.exec("vrnOpenDatabase", {"DB", "s.mdb"});
    host_.exec("vrnExecSQL", {"DB",
                              "INSERT INTO t VALUES (3, \"a;b\");|"
                              "INSERT INTO t VALUES (4, 'x')",
                              ""});
    EXPECT_EQ(Error(), "");
    // An apostrophe does not protect: the piece before the failing one stays run.
    host_.exec("vrnExecSQL",
               {"DB", "INSERT INTO t VALUES (5, 'y');INSERT INTO t VALUES (6, 'c;d')", ""});
    EXPECT_NE(Error(), "");
    host_.exec("vrnCloseDatabase", {"DB"});
    EXPECT_EQ(RowCount("s.mdb"), 5);
    kx::data::Connection c;
    // A Data Source without a Provider is enough for the data layer to open the file.
    c.open(QString::fromStdString("Data Source=" + Path("s.mdb")));
    auto rows = c.openRecordSet("SELECT name FROM t WHERE id=3");
    EXPECT_EQ(rows->value(0).toString(), "a;b");
}

// Through ODBC the text is not split, so 'c;d' in apostrophes inserts as one row, and RowCount is
// 3.
TEST_F(DatabaseActions, ExecSqlSendsOneTextToOdbc) {
    MakeDatabase("o.sqlite");
    const std::string cs = "Driver=SQLite3;Database=" + Path("o.sqlite") + ";";
    host_.exec("vrnOpenDatabase", {"DB", cs});
    ASSERT_EQ(Error(), "") << "the SQLite3 ODBC driver comes with scripts/setup.sh";
    host_.exec("vrnExecSQL", {"DB", "INSERT INTO t VALUES (3, 'c;d')", ""});
    EXPECT_EQ(Error(), "");
    host_.exec("vrnCloseDatabase", {"DB"});
    EXPECT_EQ(RowCount("o.sqlite"), 3);
}

TEST_F(DatabaseActions, ExecSqlRowsGoToTableObjects) {
    MakeDatabase("r.mdb");
    host_.exec("vrnOpenDatabase", {"DB", "r.mdb"});
    // A query without a result table: the table object is named after the table.
    host_.exec("vrnExecSQL", {"DB", "SELECT * FROM t WHERE id=2", ""});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.t.name"), "two");
    EXPECT_EQ(host_.variable("DB.t.$RecCount"), "1");
    // vrnShowAll and vrnQuery reload it.
    host_.exec("vrnShowAll", {"DB", "T"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.t.$RecCount"), "2");
    host_.exec("vrnQuery", {"DB", "t", "name='one'"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.t.$RecCount"), "1");
    EXPECT_EQ(host_.variable("DB.t.id"), "1");
    // An empty filter brings back all rows.
    host_.exec("vrnQuery", {"DB", "t", ""});
    EXPECT_EQ(host_.variable("DB.t.$RecCount"), "2");
    host_.exec("vrnQuery", {"DB", "nope", ""});
    EXPECT_EQ(Error(), "The table nope is not open.");

    // A named result table that is no table of the database.
    host_.exec("vrnExecSQL", {"DB", "SELECT COUNT(*) AS n FROM t", "Totals"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("DB.Totals.n"), "2");
    // "totals" reaches the existing object, whose variables keep the spelling "Totals".
    host_.exec("vrnExecSQL", {"DB", "SELECT MAX(id) AS n FROM t", "totals"});
    EXPECT_EQ(host_.variable("DB.Totals.n"), "2");

    // DROP TABLE closes t and the result-only object.
    host_.exec("vrnExecSQL", {"DB", "DROP TABLE t", ""});
    EXPECT_EQ(Error(), "");
    host_.exec("vrnCloseTable", {"DB", "t"});
    EXPECT_EQ(Error(), "The table t is not open.");
    host_.exec("vrnCloseTable", {"DB", "Totals"});
    EXPECT_EQ(Error(), "The table Totals is not open.");
}

} // namespace

namespace {

// PostgreSQL through ODBC (scripts/services/postgres.sh): statement texts go
// to the provider whole, and DROP TABLE closes the objects it left stale.
TEST_F(DatabaseActions, PostgresThroughOdbc) {
    // The test fails, rather than skips, when the server's connection string is missing.
    const char* cs = std::getenv("KX_TEST_PG_ODBC");
    if (!cs || !*cs) {
        FAIL() << "KX_TEST_PG_ODBC is not set: run scripts/test.sh, which starts "
                  "scripts/services/postgres.sh";
    }
    host_.exec("vrnOpenDatabase", {"PG", cs});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("PG.$Status"), "Connected");
    // The DROP first removes a table left by an earlier run, so CREATE does not fail.
    host_.exec("vrnExecSQL", {"PG", "DROP TABLE IF EXISTS kx_db_split", ""});
    // "|" makes two pieces. The second holds two statements joined by ";" and goes to the provider
    // whole, so 'a;b' survives and the count is 2.
    host_.exec("vrnExecSQL", {"PG",
                              "CREATE TABLE kx_db_split (id INTEGER, name VARCHAR(10));|"
                              "INSERT INTO kx_db_split VALUES (1, 'a;b');"
                              "INSERT INTO kx_db_split VALUES (2, 'c')",
                              ""});
    EXPECT_EQ(Error(), "");
    host_.exec("vrnExecSQL", {"PG", "SELECT COUNT(*) AS n FROM kx_db_split", "Counted"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(host_.variable("PG.Counted.n"), "2");
    host_.exec("vrnExecSQL", {"PG", "SELECT name FROM kx_db_split WHERE id=1", ""});
    EXPECT_EQ(host_.variable("PG.kx_db_split.name"), "a;b");
    host_.exec("vrnExecSQL", {"PG", "DROP TABLE kx_db_split", ""});
    EXPECT_EQ(Error(), "");
    // After the DROP, the named result and the table's own object are both closed.
    for (const char* table : {"Counted", "kx_db_split"}) {
        host_.exec("vrnCloseTable", {"PG", table});
        EXPECT_EQ(Error(), std::string("The table ") + table + " is not open.");
    }
    host_.exec("vrnCloseDatabase", {"PG"});
    EXPECT_EQ(host_.variable("PG.$Status"), "");
}

} // namespace

namespace {

// An unreadable file gives an empty array, so a missing file compares as empty.
QByteArray FileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A genuine Access file opens read-only: navigation and field variables work,
// changes are refused, compaction only writes a converted copy on request.
TEST_F(DatabaseActions, GenuineAccessFileReadsAndConvertsOnRequest) {
    // KX_SHARED_FIXTURES is the folder prefix compiled into the test. Without the fixture the test
    // is skipped.
    const QString fixture = QStringLiteral(KX_SHARED_FIXTURES "/access/testV2000.mdb");
    if (!QFile::exists(fixture))
        GTEST_SKIP() << "fixture missing: " << fixture.toStdString();
    // A copy is used so the fixture never changes, and its bytes are kept for the check after
    // compaction.
    ASSERT_TRUE(QFile::copy(fixture, QString::fromStdString(Path("g.mdb"))));
    const QByteArray before = FileBytes(Path("g.mdb"));

    host_.exec("vrnOpenAccessDatabase", {"DB", "g.mdb", ""});
    ASSERT_EQ(Error(), "");
    host_.exec("vrnOpenTable", {"DB", "Table1", ""});
    ASSERT_EQ(Error(), "");
    host_.exec("vrnLast", {"DB", "Table1"});
    EXPECT_EQ(host_.variable("DB.Table1.A"), "a");
    // vrnLast lands on record 2, the last row of Table1.
    EXPECT_EQ(host_.variable("DB.Table1.$RecNum"), "2");
    host_.exec("vrnExecSQL", {"DB", "DELETE FROM Table1", ""});
    EXPECT_NE(Error().find("read-only"), std::string::npos) << Error();
    host_.exec("vrnAddRecord", {"DB", "Table1"});
    EXPECT_NE(Error(), "");
    // Export reads the table and works, while the import back into the read-only table fails.
    host_.exec("vrnExportToCSV", {"DB", "Table1", Path("out.csv"), "IncludeFieldNames=1"});
    EXPECT_EQ(Error(), "");
    const QByteArray csv = FileBytes(Path("out.csv"));
    EXPECT_TRUE(csv.contains("abcdefg")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("hijklmnop")) << csv.toStdString();
    host_.exec("vrnImportFromCSV", {"DB", "Table1", Path("out.csv"), "IncludeFieldNames=1"});
    EXPECT_NE(Error(), "");
    host_.exec("vrnCloseDatabase", {"DB"});

    host_.exec("vrnCompactAccessDatabase", {"g.mdb", ""});
    // Compacting in place is refused, with a message that points to ConvertTo=.
    EXPECT_NE(Error().find("ConvertTo="), std::string::npos) << Error();
    host_.exec("vrnCompactAccessDatabase", {"g.mdb", "ConvertTo=copy.mdb"});
    EXPECT_EQ(Error(), "");
    // Writing copy.mdb leaves g.mdb byte for byte as it was.
    EXPECT_EQ(FileBytes(Path("g.mdb")), before);

    host_.exec("vrnOpenDatabase", {"C", "copy.mdb"});
    ASSERT_EQ(Error(), "");
    // The converted copy accepts changes, unlike the original.
    host_.exec("vrnExecSQL", {"C", "DELETE FROM Table1 WHERE A = 'a'", ""});
    EXPECT_EQ(Error(), "");
    host_.exec("vrnCloseDatabase", {"C"});
    host_.exec("vrnCompactAccessDatabase", {"g.mdb", "ConvertTo=copy.mdb"});
    // A second conversion does not overwrite an existing copy.
    EXPECT_EQ(Error(), "Database already exists.");

    // An ACE file opens by its name as well.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KX_SHARED_FIXTURES "/access/complexDataTestV2007.accdb"),
                            QString::fromStdString(Path("c.accdb"))));
    host_.exec("vrnOpenDatabase", {"A", "c.accdb"});
    ASSERT_EQ(Error(), "");
    host_.exec("vrnOpenTable", {"A", "Table1", ""});
    host_.exec("vrnLast", {"A", "Table1"});
    EXPECT_EQ(Error(), "");
    // The .accdb file opens through vrnOpenDatabase by its extension, and its last row has id
    // "row4".
    EXPECT_EQ(host_.variable("A.Table1.id"), "row4");
    host_.exec("vrnCloseDatabase", {"A"});
}

} // namespace
