// White-box: TableExistsIn with and without the cached name list and with the
// names of result-only table objects, on an embedded database.
#include "plugin/database/TableSchema.h"
#include "platform/data/jet/DatabaseFile.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kx::plugin;

// Each test gets a new database file in its own temporary folder, with db_ connected to it and a
// table Orders already created.
class TableExistsInTest : public ::testing::Test {
protected:
    // A QApplication is made only if the process has none yet. argc and argv are static because
    // QApplication keeps references to them for as long as it lives.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_database_schema_sql_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString cs =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.filePath("t.mdb") + ";";
        kx::data::createDatabase(cs);
        db_.SetConnectionText(cs.toStdString());
        db_.Connect();
        db_.ExecuteNoRows("CREATE TABLE Orders (ID INTEGER)");
    }
    // The connection is closed before dir_ removes the folder, since members are destroyed in
    // reverse order and db_ comes after dir_.
    void TearDown() override { db_.Close(); }

    // dir_ is declared first, so the database file outlives the db_ object that has it open.
    QTemporaryDir dir_;
    TADOForm db_{"DB"};
};

// With true as the third argument, TableExistsIn fills db_'s cached name list and answers from it
// afterwards. With false it asks the database again. Names match regardless of letter case. CREATE
// TABLE does not update the cache, so Later is seen through the cache only after reset().
TEST_F(TableExistsInTest, AnswersFromTheCacheUntilItIsCleared) {
    EXPECT_TRUE(TableExistsIn(db_, "orders", true, false));
    ASSERT_TRUE(db_.CachedTableNames().has_value());
    db_.ExecuteNoRows("CREATE TABLE Later (ID INTEGER)");
    EXPECT_FALSE(TableExistsIn(db_, "Later", true, false)); // the list read before
    EXPECT_TRUE(TableExistsIn(db_, "Later", false, false));
    db_.CachedTableNames().reset();
    EXPECT_TRUE(TableExistsIn(db_, "Later", true, false));
    EXPECT_FALSE(TableExistsIn(db_, "Nope", true, false));
}

// A view counts as a table. "Counted" exists only as a result-only table object, so it is found
// only when the fourth argument is true, with or without the cache. "Orders" is opened as an
// ordinary table object and is not result-only. After the cached lookup the name list is filled.
TEST_F(TableExistsInTest, CountsResultOnlyTableObjectsWhenAsked) {
    db_.ExecuteNoRows("CREATE VIEW OrderView AS SELECT * FROM Orders");
    ASSERT_NE(TADOTableForm::OpenTableObject(db_, "Counted", "", false, true), nullptr);
    ASSERT_NE(TADOTableForm::OpenTableObject(db_, "Orders", "", false, true), nullptr);
    ASSERT_TRUE(db_.FindTable("Counted")->ResultOnly());
    EXPECT_FALSE(db_.FindTable("Orders")->ResultOnly());
    EXPECT_TRUE(TableExistsIn(db_, "orderview", false, false));
    EXPECT_FALSE(TableExistsIn(db_, "Counted", false, false));
    EXPECT_TRUE(TableExistsIn(db_, "counted", false, true));
    EXPECT_TRUE(TableExistsIn(db_, "Counted", true, true));
    EXPECT_FALSE(db_.CachedTableNames()->empty());
}

// The lookup on a closed connection fails and reports an error, answers false, and leaves no
// cached list behind.
TEST_F(TableExistsInTest, AFailureAnswersFalse) {
    db_.Disconnect();
    ShowErrors(false); // no host here to show the report
    EXPECT_FALSE(TableExistsIn(db_, "Orders", false, false));
    ShowErrors(true);
    EXPECT_FALSE(db_.CachedTableNames().has_value());
}

} // namespace
