// vrnSum, vrnMin, vrnMax, vrnAvg and vrnStrReplace through the test host.
#include "tests/plugin/tables/PluginFixture.h"

namespace {

using kx::test::PluginFixture;

// Each test gets a table Nums with three rows of integer, double, currency, negative integer and
// text values, plus a table Empty with the same numeric columns, and starts with Nums open as
// DB.Nums.
class AggregateActionsTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // The field variables are written in the locale of the session.
        if (german_) {
            // The locale is set before the database is opened and before any aggregate runs, so
            // every value formatted later in the test uses the German decimal comma.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        Sql({"CREATE TABLE Nums (ID COUNTER PRIMARY KEY, I INTEGER, F DOUBLE, C CURRENCY, "
             "N INTEGER, T TEXT(20))",
             "INSERT INTO Nums (I, F, C, N, T) VALUES (1, 1, 2.5, -5, 'banana')",
             "INSERT INTO Nums (I, F, C, N, T) VALUES (2, 2, 5, -2, NULL)",
             "INSERT INTO Nums (I, F, C, N, T) VALUES (4, 4, 5, -9, 'x')",
             "CREATE TABLE Empty (ID COUNTER PRIMARY KEY, I INTEGER, F DOUBLE, C CURRENCY)"});
        Open();
        Exec("vrnOpenTable", {"DB", "Nums", ""});
        // Setup errors show up in the error variable, so it must be empty before any test body
        // runs.
        ASSERT_EQ(Error(), "");
    }
    // Runs an aggregate and returns what it wrote to its variable.
    std::string Aggregate(const std::string& action, const std::string& field,
                          const std::string& table = "Nums") {
        // Result is preset to a non-numeric marker, so an action that writes nothing returns
        // "unset" instead of the previous case's result.
        host_->variables["Result"] = "unset";
        Exec(action, {"DB", table, field, "Result"});
        return Var("Result");
    }
    // SetUp reads this flag, so a derived fixture must set it in its constructor, which runs
    // before gtest calls SetUp.
    bool german_ = false;
};

class GermanAggregateTest : public AggregateActionsTest {
protected:
    GermanAggregateTest() { german_ = true; }
};

TEST_F(AggregateActionsTest, ResultsByKind) {
    struct Case {
        const char* action;
        const char* field;
        const char* expected;
    };
    // N averages -16/3 = -5.33, truncated to -5. ID is the auto-number column holding 1, 2 and 3,
    // so its average is exactly 2. C keeps two decimals in its sum.
    const Case cases[] = {
        {"vrnSum", "I", "7"},  {"vrnAvg", "I", "2"}, // 2.333... truncated
        {"vrnMin", "I", "1"},  {"vrnMax", "I", "4"},  {"vrnAvg", "F", "2.33333333333333"},
        {"vrnSum", "f", "7"},  // field names in any case
        {"vrnMax", "N", "-2"}, // the first value starts the maximum
        {"vrnMin", "N", "-9"}, {"vrnAvg", "N", "-5"}, {"vrnSum", "C", "12.50"},
        {"vrnAvg", "ID", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.field);
        EXPECT_EQ(Aggregate(c.action, c.field), c.expected);
        // Each case also demands an empty error, so a right value that comes with an error still
        // fails.
        EXPECT_EQ(Error(), "");
    }
}

// Currency keeps two decimals, so 12.5 shows as "12,50". After DisplayFormat=0.00 on F, the
// integral sum 7 also gets two decimals and the comma.
TEST_F(GermanAggregateTest, LocaleSeparatorsAndDisplayFormat) {
    EXPECT_EQ(Aggregate("vrnSum", "C"), "12,50");
    EXPECT_EQ(Aggregate("vrnAvg", "F"), "2,33333333333333");
    Exec("vrnSetFieldProperties", {"DB", "Nums", "F", "DisplayFormat=0.00"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Aggregate("vrnSum", "F"), "7,00");
}

// With no rows, each aggregate still writes 0 in the field's format: currency gets two decimals,
// while integer and double get none. Averaging zero rows also gives 0.
TEST_F(AggregateActionsTest, EmptyTableGivesZeroInTheFieldsFormat) {
    Exec("vrnOpenTable", {"DB", "Empty", ""});
    EXPECT_EQ(Aggregate("vrnSum", "I", "Empty"), "0");
    EXPECT_EQ(Aggregate("vrnMax", "F", "Empty"), "0");
    EXPECT_EQ(Aggregate("vrnSum", "C", "Empty"), "0.00");
    EXPECT_EQ(Aggregate("vrnAvg", "I", "Empty"), "0");
    EXPECT_EQ(Error(), "");
}

// Each failure overwrites the "unset" marker with 0 and sets its own message: an unknown field,
// the text field T, and a table that was never opened.
TEST_F(AggregateActionsTest, FailuresWriteZero) {
    EXPECT_EQ(Aggregate("vrnSum", "Nope"), "0");
    EXPECT_EQ(Error(), "Invalid field name.");
    EXPECT_EQ(Aggregate("vrnMax", "T"), "0");
    EXPECT_EQ(Error(), "Field specified must be numeric.");
    EXPECT_EQ(Aggregate("vrnSum", "I", "Closed"), "0");
    EXPECT_EQ(Error(), "The table Closed is not open.");
}

// The filter I > 1 leaves the rows with I 2 and 4, so the sum is 6 and not 7. vrnLast puts the
// cursor on the filtered view's record 2, and the scan must leave it there.
TEST_F(AggregateActionsTest, ScanCoversTheFilterAndKeepsThePosition) {
    Exec("vrnQuery", {"DB", "Nums", "I > 1"});
    ASSERT_EQ(Error(), "");
    Exec("vrnLast", {"DB", "Nums"});
    host_->scriptCommands.clear();
    EXPECT_EQ(Aggregate("vrnSum", "I"), "6");
    EXPECT_EQ(Var("DB.Nums.$RecNum"), "2");
    EXPECT_EQ(Var("DB.Nums.I"), "4");
}

TEST_F(AggregateActionsTest, StrReplace) {
    // Record 2 is made current first, so the test can check that the replace comes back to it.
    // "banana" with every "a" doubled becomes "baanaanaa", and "x" has no match.
    Exec("vrnGotoRecord", {"DB", "Nums", "2"});
    Exec("vrnStrReplace", {"DB", "Nums", "T", "a", "aa"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("DB.Nums.$RecNum"), "2");
    EXPECT_EQ(Column("Nums", "T"), (std::vector<std::string>{"baanaanaa", "", "x"}));
    // An empty find text fills only the empty values.
    Exec("vrnStrReplace", {"DB", "Nums", "T", "", "none"});
    EXPECT_EQ(Error(), "");
    // The NULL in row 2 counts as empty and becomes "none". The rows that already hold text stay
    // as they are.
    EXPECT_EQ(Column("Nums", "T"), (std::vector<std::string>{"baanaanaa", "none", "x"}));
    Exec("vrnStrReplace", {"DB", "Nums", "Nope", "a", "b"});
    EXPECT_EQ(Error(), "Invalid field name.");
}

// The auto-number column cannot be written, so the action must report some error, keep IDs 1 to 3
// unchanged and leave the data set in Browse rather than in an edit state.
TEST_F(AggregateActionsTest, StrReplaceOnAnAutoIncColumnFailsAndChangesNothing) {
    Exec("vrnStrReplace", {"DB", "Nums", "ID", "1", "7"});
    EXPECT_NE(Error(), "");
    EXPECT_EQ(Column("Nums", "ID"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Var("DB.Nums.$State"), "Browse");
}

} // namespace
