// vrnFind, vrnFindNext, vrnSort and vrnUnSort through the test host.
#include "tests/plugin/tables/PluginFixture.h"

namespace {

using kx::test::PluginFixture;

// People places Smithers before Smith to test partial against exact matches, and has a binary
// Photo field. Persons has repeated last names so that two-level sorts can be checked.
class SearchActionsTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        Sql({"CREATE TABLE People (ID COUNTER PRIMARY KEY, Name TEXT(50), City TEXT(50), "
             "Photo LONGBINARY)",
             "INSERT INTO People (Name, City) VALUES ('Bob', 'Oslo')",
             "INSERT INTO People (Name, City) VALUES ('Ann', 'Stavanger')",
             "INSERT INTO People (Name, City) VALUES ('Dan', 'Bergen')",
             "INSERT INTO People (Name, City) VALUES ('Smithers', 'Rome')",
             "INSERT INTO People (Name, City) VALUES ('Smith', 'Paris')",
             "CREATE TABLE Persons (ID COUNTER PRIMARY KEY, LastName TEXT(50), "
             "FirstName TEXT(50), Photo LONGBINARY)",
             "INSERT INTO Persons (LastName, FirstName) VALUES ('Lee', 'Amy')",
             "INSERT INTO Persons (LastName, FirstName) VALUES ('Ames', 'Bo')",
             "INSERT INTO Persons (LastName, FirstName) VALUES ('Lee', 'Cy')",
             "INSERT INTO Persons (LastName, FirstName) VALUES ('Ames', 'Al')"});
        Open();
    }
    // Each helper puts "DB" and the table name before the action's own parameters.
    bool People(const std::string& action, std::vector<std::string> more = {}) {
        std::vector<std::string> params{"DB", "People"};
        params.insert(params.end(), more.begin(), more.end());
        return Exec(action, params);
    }
    bool Persons(const std::string& action, std::vector<std::string> more = {}) {
        std::vector<std::string> params{"DB", "Persons"};
        params.insert(params.end(), more.begin(), more.end());
        return Exec(action, params);
    }
    std::string RecNum() const { return Var("DB.People.$RecNum"); }
};

const char* const kNoMatch = "No matching records found.";

// Searching "an" in Name and City: Bob/Oslo fails, and Ann (record 2) matches on Name. The change
// subroutine given at open runs once for this. FindNext first tries the later columns of the same
// record (Stavanger), then moves to Dan (3). After that, Smithers/Rome and Smith/Paris fail: the
// record and the variables stay on Dan and no subroutine runs.
TEST_F(SearchActionsTest, FindNextContinuesInTheSameRecordThenStopsAtTheLastMatch) {
    People("vrnOpenTable", {"Changed"});
    host_->scriptCommands.clear();
    People("vrnFind", {"Name;City", "an", ""});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RecNum(), "2"); // Ann
    EXPECT_EQ(Var("DB.People.Name"), "Ann");
    EXPECT_EQ(host_->scriptCommands.size(), 1u); // a found record runs the change subroutine
    People("vrnFindNext");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RecNum(), "2"); // Stavanger, a later column of the same record
    People("vrnFindNext");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RecNum(), "3"); // Dan
    host_->scriptCommands.clear();
    People("vrnFindNext");
    EXPECT_EQ(Error(), kNoMatch);
    EXPECT_EQ(RecNum(), "3");
    EXPECT_EQ(Var("DB.People.Name"), "Dan");
    EXPECT_TRUE(host_->scriptCommands.empty());
    People("vrnFindNext"); // the search does not start again from the top
    EXPECT_EQ(Error(), kNoMatch);
}

TEST_F(SearchActionsTest, FindOptionsAndFieldLists) {
    People("vrnOpenTable", {""});
    struct Case {
        const char* fields;
        const char* value;
        const char* options;
        const char* recNum; // nullptr: no match
    };
    // Every case starts from record 2. A partial match reaches Smithers (4) before Smith (5).
    // Option names and values are read in any case, and "true" counts as yes.
    const Case cases[] = {
        {"Name", "Smith", "", "4"},                      // partial: Smithers first
        {"Name", "Smith", "ExactMatch=Yes", "5"},        // whole value only
        {"Name", "smith", "", "4"},                      // case ignored
        {"Name", "smith", "CaseSensitive=Yes", nullptr}, // case matters
        {"Name", "smith", "ExactMatch=Yes;CaseSensitive=No", "5"},
        {"Name", "Smith", "exactmatch=true;CaseSensitive=yes", "5"},
        {"Name;City", "Paris", "", "5"},
        {"Name; City", "Paris", "", nullptr}, // the blank belongs to the name " City"
        {"NAME", "dan", "", "3"},             // field names in any case
        {"Name", "", "", nullptr},            // an empty value finds nothing
        {"", "Bob", "", nullptr},             // so does an empty field list
        {"Nope", "Bob", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " / " + c.value + " / " + c.options);
        // Going back to record 2 gives every case the same start, and lets a failed search be
        // checked as leaving the record unmoved.
        People("vrnGotoRecord", {"2"});
        People("vrnFind", {c.fields, c.value, c.options});
        if (c.recNum) {
            EXPECT_EQ(Error(), "");
            EXPECT_EQ(RecNum(), c.recNum);
        } else {
            EXPECT_EQ(Error(), kNoMatch);
            EXPECT_EQ(RecNum(), "2");
        }
    }
}

// With no earlier vrnFind, there is nothing to continue, so the table stays on record 5.
TEST_F(SearchActionsTest, FindNextWithoutFindFindsNothing) {
    People("vrnOpenTable", {""});
    People("vrnLast");
    People("vrnFindNext");
    EXPECT_EQ(Error(), kNoMatch);
    EXPECT_EQ(RecNum(), "5");
}

// Persons: 1 Lee Amy, 2 Ames Bo, 3 Lee Cy, 4 Ames Al. "LastName=ASC;FirstName" puts Ames first
// with Bo before Al (2, 4), then Lee with Cy before Amy (3, 1). A field without an order word
// sorts descending.
TEST_F(SearchActionsTest, SortListsAndOrderWords) {
    Persons("vrnOpenTable", {""});
    struct Case {
        const char* sort;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"LastName=ASC;FirstName", {"2", "4", "3", "1"}}, // first names descending
        {"LastName= asc ;FirstName=Asc", {"4", "2", "1", "3"}},
        {"FirstName=asc", {"4", "1", "2", "3"}},
        {"FirstName=up", {"3", "2", "1", "4"}}, // any other word is descending
        {"FirstName", {"3", "2", "1", "4"}},
        {" FirstName =ASC;", {"4", "1", "2", "3"}}, // the field name is trimmed
        {"\"FirstName\"=ASC", {"4", "1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        Persons("vrnSort", {c.sort});
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(Column("Persons", "ID"), c.ids);
    }
    // vrnUnSort returns the table to its ID order.
    Persons("vrnUnSort");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Column("Persons", "ID"), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Ames Al moves from record 4 to record 1 and stays current, and the sort runs the change
// subroutine once. Each vrnUnSort runs it as well, even on a table that is not sorted, which gives
// 2 runs.
TEST_F(SearchActionsTest, SortKeepsTheRecordAndRunsTheChangeSubroutine) {
    Persons("vrnOpenTable", {"Changed"});
    Persons("vrnGotoRecord", {"4"}); // Ames Al
    host_->scriptCommands.clear();
    Persons("vrnSort", {"FirstName=ASC"});
    EXPECT_EQ(Var("DB.Persons.FirstName"), "Al");
    EXPECT_EQ(Var("DB.Persons.$RecNum"), "1");
    EXPECT_EQ(host_->scriptCommands.size(), 1u);
    host_->scriptCommands.clear();
    Persons("vrnUnSort");
    Persons("vrnUnSort"); // also on an unsorted table
    EXPECT_EQ(host_->scriptCommands.size(), 2u);
    EXPECT_EQ(Var("DB.Persons.$RecNum"), "4");
}

// The table is first sorted ascending by first name (4, 1, 2, 3). A rejected sort, whether on the
// binary Photo field or on an unknown field, must keep that order.
TEST_F(SearchActionsTest, SortErrorsKeepTheOrder) {
    Persons("vrnOpenTable", {""});
    Persons("vrnSort", {"FirstName=ASC"});
    Persons("vrnSort", {"Photo"});
    EXPECT_EQ(Error(), "Cannot sort a binary or special field");
    EXPECT_EQ(Column("Persons", "ID"), (std::vector<std::string>{"4", "1", "2", "3"}));
    Persons("vrnSort", {"Nope=ASC"});
    EXPECT_NE(Error(), "");
    EXPECT_EQ(Column("Persons", "ID"), (std::vector<std::string>{"4", "1", "2", "3"}));
}

// A column name with a blank in it: the sort outlives a new statement and the
// refreshes a master makes of its detail.
TEST_F(SearchActionsTest, SortOnANameWithABlankSurvivesQueryAndDetailRefresh) {
    // Sorting on "Unit Price" descending gives a(9), c(7), b(5), d(1). The query on Shelf 1 drops
    // d. The link from Shelves and the refreshes caused by moving the master must keep the same
    // order.
    Sql({"CREATE TABLE Stock ([Item Name] TEXT(20), [Unit Price] INTEGER, Shelf INTEGER)",
         "INSERT INTO Stock VALUES ('b', 5, 1)", "INSERT INTO Stock VALUES ('a', 9, 1)",
         "INSERT INTO Stock VALUES ('c', 7, 1)", "INSERT INTO Stock VALUES ('d', 1, 2)",
         "CREATE TABLE Shelves (ID INTEGER)", "INSERT INTO Shelves VALUES (1)",
         "INSERT INTO Shelves VALUES (2)"});
    Exec("vrnOpenTable", {"DB", "Stock", ""});
    Exec("vrnSort", {"DB", "Stock", "\"Unit Price\"=DESC"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Column("Stock", "Item Name"), (std::vector<std::string>{"a", "c", "b", "d"}));
    Exec("vrnQuery", {"DB", "Stock", "Shelf = 1"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Column("Stock", "Item Name"), (std::vector<std::string>{"a", "c", "b"}));
    Exec("vrnShowAll", {"DB", "Stock"});
    Exec("vrnOpenTable", {"DB", "Shelves", ""});
    Exec("vrnDefineRelationship", {"DB", "Shelves", "ID", "Stock", "Shelf", ""});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Column("Stock", "Item Name"), (std::vector<std::string>{"a", "c", "b"}));
    Exec("vrnNext", {"DB", "Shelves"});
    Exec("vrnPrev", {"DB", "Shelves"});
    EXPECT_EQ(Column("Stock", "Item Name"), (std::vector<std::string>{"a", "c", "b"}));
}

// Sorting by FirstName descending gives Cy, Bo, Amy, Al. The Lee rows are therefore found as Cy
// and then Amy, not in ID order.
TEST_F(SearchActionsTest, FindFollowsTheSortOrder) {
    Persons("vrnOpenTable", {""});
    Persons("vrnSort", {"FirstName"}); // Cy, Bo, Amy, Al
    Persons("vrnFind", {"LastName", "Lee", ""});
    EXPECT_EQ(Var("DB.Persons.FirstName"), "Cy");
    Persons("vrnFindNext");
    EXPECT_EQ(Var("DB.Persons.FirstName"), "Amy");
}

} // namespace
