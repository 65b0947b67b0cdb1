// CSV export and import through the test host: file contents, options, round
// trips, and bad input that must neither lose rows nor half-write files.
#include "tests/plugin/output/OutputHostFixture.h"

#include <QDir>

namespace {

using kx::test::OutputHostTest;

class CsvActionsTest : public OutputHostTest {};

const QByteArray kAnn = "1,Ann,10.5,1,True,\"line1\r\nline2\",Oslo\r\n";
const QByteArray kBob = "2,\"Bob, Jr.\",20,2,False,\"say \"\"hi\"\"\",Bergen\r\n";
const QByteArray kCid = "3,<Cid & Co>,30,3,True,,Ωslo\r\n";

TEST_F(CsvActionsTest, ExportWritesRowsAsOptionsSay) {
    struct Case {
        const char* options;
        QByteArray expected;
    };
    const Case cases[] = {
        {"", kAnn + kBob + kCid},
        {"IncludeFieldNames=True",
         "ID,Name,Amount,Qty,Active,Notes,\"Home Town\"\r\n" + kAnn + kBob + kCid},
        // Every name quoted once, the spaced one too; every value quoted.
        {"IncludeFieldNames=Yes;ForceQuotes=1;Range=Current",
         "\"ID\",\"Name\",\"Amount\",\"Qty\",\"Active\",\"Notes\",\"Home Town\"\r\n"
         "\"1\",\"Ann\",\"10.5\",\"1\",\"True\",\"line1\r\nline2\",\"Oslo\"\r\n"},
        {"Range= current ;Delimiter=\t", "1\tAnn\t10.5\t1\tTrue\t\"line1\r\nline2\"\tOslo\r\n"},
        {"Delimiter=||", "1||Ann||10.5||1||True||\"line1\r\nline2\"||Oslo\r\n"
                         "2||Bob, Jr.||20||2||False||\"say \"\"hi\"\"\"||Bergen\r\n"
                         "3||<Cid & Co>||30||3||True||||Ωslo\r\n"},
    };
    for (const Case& c : cases) {
        const std::string file = Path("out.csv");
        ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, c.options}));
        EXPECT_EQ(Error(), "") << c.options;
        EXPECT_EQ(Read(file), c.expected) << c.options;
    }
}

TEST_F(CsvActionsTest, ExportKeepsThePositionAndAppendsAfterALineBreak) {
    Table("Clients", "vrnNext");
    const std::string file = Path("append.csv");
    Write(file, "first line");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Append=True;Range=Current"}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Read(file), "first line\r\n" + kBob);
    // A file that already ends with CR LF gets no empty line.
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Append=True"}));
    EXPECT_EQ(Read(file), "first line\r\n" + kBob + kAnn + kBob + kCid);
    EXPECT_EQ(host_->variable("DB.Clients.$RecNum"), "2");
    EXPECT_EQ(host_->variable("DB.Clients.Name"), "Bob, Jr.");
    // Without Append the file is replaced.
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, "Append=No;Range=Current"}));
    EXPECT_EQ(Read(file), kBob);
}

TEST_F(CsvActionsTest, FailedExportLeavesNoFileBehind) {
    // A folder stands where the file should go: the export fails, reports
    // it, and leaves nothing else in the folder.
    const std::string target = Path("taken");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {target, ""}));
    EXPECT_NE(Error(), "");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(target)).isDir());
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {Path("nofolder/x.csv"), ""}));
    EXPECT_NE(Error(), "");
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"clients.mdb"});
}

TEST_F(CsvActionsTest, AFileErrorIsReportedWithItsOwnText) {
    const std::string target = Path("nofolder/x.csv");
    ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {target, ""}));
    EXPECT_EQ(Error(), "Cannot create file \"" + target + "\". No such file or directory");
}

TEST_F(CsvActionsTest, RoundTripsThroughEveryDelimiter) {
    for (const char* delimiter : {",", "|", "||", "\t", "ab"}) {
        SCOPED_TRACE(delimiter);
        Table("Copy", "vrnOpenTable", {""});
        Table("Copy", "vrnEmptyTable");
        const std::string file = Path("trip.csv");
        const std::string d = std::string("Delimiter=") + delimiter;
        ASSERT_TRUE(Table("Clients", "vrnExportToCSV", {file, d + ";IncludeFieldNames=True"}));
        ASSERT_EQ(Error(), "");
        ASSERT_TRUE(Table("Copy", "vrnImportFromCSV",
                          {file, d + ";ContainsFieldNames=True;MatchFieldNames=True"}));
        ASSERT_EQ(Error(), "");
        const char* cols = "Name, Amount, Qty, Active, Notes, [Home Town]";
        EXPECT_EQ(Rows(QString("SELECT %1 FROM Copy ORDER BY ID").arg(cols)),
                  Rows(QString("SELECT %1 FROM Clients ORDER BY ID").arg(cols)));
        EXPECT_EQ(host_->variable("DB.Copy.$RecCount"), "3");
    }
}

TEST_F(CsvActionsTest, ImportCleansNumbersAndMapsColumns) {
    Table("Copy", "vrnOpenTable", {""});
    const std::string file = Path("in.csv");
    // Without a header the pieces follow the data set's fields; the ID piece
    // is skipped (auto-increment), extra pieces are ignored, missing ones
    // leave the defaults. A lone LF stays inside a value; blank lines are skipped.
    Write(file, "99,Dan,\"(1,234.50)\",\"$2,000\",True,a\nb,,Rome,extra\r\n"
                "\r\n   \r\n"
                "7,Eve\r\n"
                "8,\"Fay \"\"F\"\"\",$3.25,\"(4)\"");
    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {file, ""}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Rows("SELECT Name, Amount, Qty, Active, Notes, [Home Town] FROM Copy ORDER BY ID"),
              "Dan|-1234.5|2000|true|a\nb|Rome\n"
              "Eve|NULL|NULL|NULL|NULL|NULL\n"
              "Fay \"F\"|3.25|-4|NULL|NULL|NULL");
    EXPECT_EQ(host_->variable("DB.Copy.$RecCount"), "3");
}

TEST_F(CsvActionsTest, ImportWithHeaderMatchesNamesOrReportsNoMatch) {
    Table("Copy", "vrnOpenTable", {""});
    const std::string file = Path("named.csv");
    Write(file, "\r\nQty,Unknown,\"Home Town\",NAME\r\n5,x,Paris,Gil\r\n");
    ASSERT_TRUE(
        Table("Copy", "vrnImportFromCSV", {file, "ContainsFieldNames=True;MatchFieldNames=True"}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Rows("SELECT Name, Qty, [Home Town] FROM Copy"), "Gil|5|Paris");
    // A header read but not matched: the first line is skipped.
    Write(file, "Any,Thing\r\n0,Hal\r\n");
    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {file, "ContainsFieldNames=True"}));
    EXPECT_EQ(Rows("SELECT Name FROM Copy ORDER BY ID"), "Gil\nHal");

    Write(file, "Colour,Size\r\nred,2\r\n");
    ASSERT_TRUE(
        Table("Copy", "vrnImportFromCSV", {file, "ContainsFieldNames=True;MatchFieldNames=True"}));
    EXPECT_EQ(Error(), "Table and import file do not contain any matching fields.");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy"), "2");
}

TEST_F(CsvActionsTest, BadLineStopsTheImportAndNamesTheLine) {
    Table("Copy", "vrnOpenTable", {""});
    const std::string file = Path("bad.csv");
    Write(file, "1,Ann,1\r\n2,\"Bob\r\nthe second\",2\r\n3,Cid,lots\r\n4,Dan,4\r\n");
    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {file, ""}));
    const std::string error = Error();
    EXPECT_EQ(error.rfind("Line 4 of the import file: ", 0), 0u) << error;
    EXPECT_NE(error.find("lots"), std::string::npos) << error;
    // The rows before stay, the bad one and those after are not added.
    EXPECT_EQ(Rows("SELECT Name FROM Copy ORDER BY ID"), "Ann\nBob\r\nthe second");
    EXPECT_EQ(host_->variable("DB.Copy.$RecCount"), "2");
    EXPECT_EQ(host_->variable("DB.Copy.$State"), "Browse");

    ASSERT_TRUE(Table("Copy", "vrnImportFromCSV", {Path("missing.csv"), ""}));
    EXPECT_NE(Error().find("missing.csv"), std::string::npos) << Error();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Copy"), "2");
}

TEST_F(CsvActionsTest, UnknownTableIsReported) {
    ASSERT_TRUE(Table("Nope", "vrnExportToCSV", {Path("x.csv"), ""}));
    EXPECT_EQ(Error(), "The table Nope is not open.");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("x.csv"))));
}

} // namespace
