// The data set over a table of an embedded database file: kinds from the
// provider, posting through to the file, a constraint error retried.
#include <QTemporaryDir>

#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/platform/dataset/DataSetFixture.h"

using namespace kx::dataset;
using namespace kx::dataset::testing;

namespace {

class OnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ASSERT_TRUE(dir.isValid());
        // The database file lives in the temporary directory, which goes away with the fixture.
        connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                         .arg(dir.filePath(QStringLiteral("db.mdb")));
        kx::data::createDatabase(connection);
        db.open(connection);
        db.execute(QStringLiteral(
            "CREATE TABLE People (ID COUNTER PRIMARY KEY, Name TEXT(50) NOT NULL, Code TEXT(10), "
            "Balance CURRENCY, Added DATETIME, Notes MEMO, Photo LONGBINARY)"));
        // The unique index on Code is what makes a duplicate code fail on Post in the tests below.
        db.execute(QStringLiteral("CREATE UNIQUE INDEX ByCode ON People (Code)"));
        // Two rows: Anna with code A and balance 10.5, Bob with code B and no balance; ID is
        // assigned by the database.
        db.execute(
            QStringLiteral("INSERT INTO People (Name, Code, Balance) VALUES ('Anna', 'A', 10.5)"));
        db.execute(QStringLiteral("INSERT INTO People (Name, Code) VALUES ('Bob', 'B')"));
        ds.OpenWith(db.openTable(QStringLiteral("People")));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QTemporaryDir dir;
    QString connection;
    kx::data::Connection db;
    DataSet ds;
};

} // namespace

TEST_F(OnDatabase, FieldKindsFromTheProvider) {
    struct Case {
        const char* name;
        FieldKind kind;
    };
    const Case cases[] = {{"ID", ftAutoInc},       {"Name", ftString},    {"Code", ftString},
                          {"Balance", ftCurrency}, {"Added", ftDateTime}, {"Notes", ftMemo},
                          {"Photo", ftBlob}};
    // Kinds are compared through their names so a mismatch prints names instead of numbers.
    for (const Case& c : cases)
        EXPECT_EQ(FieldKindName(ds.FieldByName(c.name)->DataType()), FieldKindName(c.kind))
            << c.name;
    // Name is NOT NULL and so required; ID is a COUNTER filled by the database, so it is not.
    EXPECT_TRUE(ds.FieldByName("Name")->Required());
    EXPECT_FALSE(ds.FieldByName("ID")->Required());
    // Anna's balance 10.5 shown as en_US currency.
    EXPECT_EQ(ds.FieldByName("Balance")->DisplayText(), "$10.50");
}

TEST_F(OnDatabase, ConstraintErrorRetriedAfterTheHandlerChangedTheRecord) {
    QStringList errors;
    // Runs when Post fails: it records the message, and only while Code is "A" changes it to "C"
    // and asks for a retry, so a failure with "C" would not be retried.
    ds.OnPostError = [&](DataSet& d, const DatabaseError& e, DataAction& action) {
        errors << e.message();
        if (d.FieldByName("Code")->AsString() == "A") {
            d.FieldByName("Code")->SetText("C");
            action = daRetry;
        }
    };
    ds.Append();
    ds.FieldByName("Name")->SetText("Cleo");
    ds.FieldByName("Code")->SetText("A"); // taken
    ds.FieldByName("Added")->SetText("3/7/2026 2:05 PM");
    // The first attempt fails on the unique Code index, the retry with "C" succeeds, so exactly
    // one error is recorded.
    ds.Post();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(ds.State(), dsBrowse);
    // The row is read back after posting, so the number the database assigned appears.
    EXPECT_FALSE(ds.FieldByName("ID")->IsNull()) << "the database's number is read back";
    EXPECT_EQ(ds.RecordCount(), 3);

    // A second data set over the same file shows the row reached the file.
    DataSet again;
    again.OpenWith(db.openTable(QStringLiteral("People")));
    ASSERT_TRUE(again.Locate("Name", "Cleo"));
    EXPECT_EQ(again.FieldByName("Code")->AsString(), "C");
    // The en_US text with 2:05 PM comes back as 14:05, compared in UTC.
    EXPECT_EQ(again.FieldByName("Added")->AsDateTime(),
              QDateTime(QDate(2026, 3, 7), QTime(14, 5), Qt::UTC));
}

TEST_F(OnDatabase, UnretriedErrorStandsAndNothingIsWritten) {
    ds.Edit();
    ds.FieldByName("Code")->SetText("B"); // Anna gets Bob's code
    // Without OnPostError the constraint error propagates, and the set stays in Edit with the
    // change pending so it can be corrected or cancelled.
    EXPECT_THROW(ds.Post(), DatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "A");
    DataSet again;
    again.OpenWith(db.openTable(QStringLiteral("People")));
    ASSERT_TRUE(again.Locate("Name", "Anna"));
    EXPECT_EQ(again.FieldByName("Code")->AsString(), "A");
}

TEST_F(OnDatabase, DeleteAndSortWorkOnTheFile) {
    // Sorting by Name descending keeps the current record; First then shows Bob, since B comes
    // before A in descending order.
    ds.SetIndexFieldNames("[Name] DESC");
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Anna") << "the record stays current";
    ds.First();
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Bob");
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 1);
    // Requery reads the file again, and a count of 1 shows the delete was written.
    ds.Requery();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Anna");
}
