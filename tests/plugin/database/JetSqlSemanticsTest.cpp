// Jet SQL on the embedded engine through vrnExecSQL: each expression or
// statement gives the answer the desktop engine documents for it.
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kx::test::FakeHost;

// Fixture for every test: it creates a fresh database file in its own temporary directory, with
// table one holding exactly one row, and adds helpers that run SQL through vrnExecSQL and read
// back [vrnError] and the DB.R.* result variables.
class JetSqlSemantics : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application object is created at most once per process, and only if no other suite
        // has already made one.
        if (!QCoreApplication::instance()) {
            // argc and argv are static because QApplication keeps references to them for its whole
            // lifetime, which outlasts this function.
            static int argc = 1;
            static char name[] = "kx_jet_sql_semantics_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        // Expected texts such as "4/4/24" and "1,234.50" assume US English; TearDown restores the
        // C locale so that a test which switches to German cannot leak into the next test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir_.isValid());
        // [PubDir] points at the temporary directory where the database is created by full path;
        // the open call below passes only the bare name j.mdb.
        host_.variables["[PubDir]"] = dir_.path().toStdString();
        const std::string path = QDir(dir_.path()).filePath("j.mdb").toStdString();
        ASSERT_TRUE(host_.exec("vrnCreateAccessDatabase", {path, ""}));
        // Success is judged on both the call's return value and an empty [vrnError].
        ASSERT_EQ(Error(), "");
        ASSERT_TRUE(host_.exec("vrnOpenAccessDatabase", {"DB", "j.mdb", ""}));
        ASSERT_EQ(Error(), "");
        // Every Eval selects FROM one, so this table must hold exactly one row for each expression
        // to yield a single value.
        Exec("CREATE TABLE one (id INTEGER, n INTEGER, name TEXT(20), d DATETIME, b BIT)");
        // n is left Null so expressions can test Null propagation, name is mixed case for the
        // case-insensitive comparisons, and d carries both a date and a time.
        Exec("INSERT INTO one VALUES (1, NULL, 'Ann', #2024-03-05 13:30:00#, True)");
    }

    void TearDown() override {
        // The database is closed before the locale is reset and before the members are destroyed.
        host_.exec("vrnCloseDatabase", {"DB"});
        host_.message(2);
        QLocale::setDefault(QLocale::c());
    }

    // Every helper reads the outcome of the last call from this host variable; an empty value
    // means the call succeeded.
    std::string Error() const { return host_.variable("[vrnError]"); }

    // ASSERT inside a void helper returns only from the helper, so a failed statement marks the
    // test as failed but the caller keeps running.
    void Exec(const std::string& sql) {
        // Eval and Query pass "R" here instead and then read columns back as DB.R.<column>.
        host_.exec("vrnExecSQL", {"DB", sql, ""});
        ASSERT_EQ(Error(), "") << sql;
    }

    // The value of expression e, as text, or the error it raised.
    std::string Eval(const std::string& e) {
        // The old value is removed first so that a result left over from the previous expression
        // cannot pass for this one.
        host_.variables.erase("DB.R.v");
        // The expression becomes SELECT e AS v FROM one; because one has a single row, column v of
        // that row is the expression's value.
        host_.exec("vrnExecSQL", {"DB", "SELECT " + e + " AS v FROM one", "R"});
        // The "error: " prefix lets one expected string in a table hold either a value or an error
        // message, e.g. "1 / 0" expects "error: Division by zero".
        if (!Error().empty())
            return "error: " + Error();
        // A Null result reads back as an empty string; for example, "'a' + Null" expects "".
        return host_.variable("DB.R.v");
    }

    // The column v of the first row of a query, or the error it raised.
    std::string Query(const std::string& sql) {
        // As in Eval, the stale value is cleared so that a query returning no row reads back as
        // empty.
        host_.variables.erase("DB.R.v");
        host_.exec("vrnExecSQL", {"DB", sql, "R"});
        if (!Error().empty())
            return "error: " + Error();
        // Callers must name their result column v, as every query in the tables does with AS v.
        return host_.variable("DB.R.v");
    }

    // The error a statement raised, empty when it ran.
    std::string Fails(const std::string& sql) {
        // Unlike Exec, a failure is the expected outcome here, so the error text is returned for
        // the caller to check instead of being asserted.
        host_.exec("vrnExecSQL", {"DB", sql, ""});
        return Error();
    }

    static FakeHost::Options HostOptions() {
        FakeHost::Options o;
        // The options are built in a static function so that host_ can be set up in its default
        // member initializer.
        o.unloadAtEnd = false;
        return o;
    }

    // Declared before host_, so it is constructed first and destroyed last: host_ goes away before
    // the temporary directory is removed.
    QTemporaryDir dir_;
    FakeHost host_{HostOptions()};
};

// One table case: an expression or statement, and the exact text expected back. All tests share
// this type.
struct Row {
    const char* expression;
    const char* expected;
};

TEST_F(JetSqlSemantics, ExpressionsGiveJetsAnswers) {
    const Row rows[] = {
        {"'a' & Null & 'b'", "ab"},
        {"Null & Null", ""},
        {"'x' & 1.5", "x1.5"},
        {"'n' & 10", "n10"},
        {"'a' + 'b'", "ab"},
        {"'a' + Null", ""},
        {"1 + '2'", "3"},
        {"'1' + '2'", "12"},
        {"n + 1", ""},
        {"Null * 3", ""},
        {"#2024-03-05# + 30", "4/4/24"},
        {"#2024-03-05# - 5", "2/29/24"},
        {"#2024-04-04# - #2024-03-05#", "30"},
        {"#3/5/2024# = #2024-03-05#", "-1"},
        {"DateSerial(2030, 1, 15) + 30", "2/14/30"},
        {"CDbl(#1900-01-01#)", "2"},
        {"CDbl(#12:00:00 PM#)", "0.5"},
        {"Year(#2024-03-05# + 300)", "2024"},
        {"Format(#2024-03-05 18:00:00# + 0.25, 'yyyy-mm-dd hh:nn')", "2024-03-06 00:00"},
        {"DateAdd('m', 1, #1/31/2024#)", "2/29/24"},
        {"DateDiff('d', #1/1/2024#, #3/1/2024#)", "60"},
        {"DateDiff('ww', #2024-03-04#, #2024-03-10#)", "1"},
        {"DateDiff('ww', #2024-03-04#, #2024-03-10#, 2)", "0"},
        {"DatePart('q', #2024-08-15#)", "3"},
        {"DatePart('ww', #2024-01-07#)", "2"},
        {"DatePart('w', #2024-03-05#)", "3"},
        {"DatePart('y', #2024-03-05#)", "65"},
        {"Weekday(#2024-03-05#)", "3"},
        {"Weekday(#2024-03-05#, 2)", "2"},
        {"WeekdayName(1)", "Sunday"},
        {"WeekdayName(1, True, 2)", "Mon"},
        {"MonthName(3)", "March"},
        {"MonthName(12, True)", "Dec"},
        {"Format(TimeSerial(14, 30, 0), 'hh:nn')", "14:30"},
        {"Hour(TimeSerial(25, 0, 0))", "1"},
        {"Format(DateValue('2024-03-05 13:30:00'), 'yyyy-mm-dd hh:nn')", "2024-03-05 00:00"},
        {"Format(TimeValue('2024-03-05 13:30:00'), 'hh:nn')", "13:30"},
        {"IsDate('2024-03-05')", "-1"},
        {"IsDate('hello')", "0"},
        {"Month(d)", "3"},
        {"Day(d + 1)", "6"},
        {"d > #2024-01-01#", "-1"},
        {"Format(#2024-03-05#, 'dddd, mmmm d, yyyy')", "Tuesday, March 5, 2024"},
        {"DateSerial(2024, 14, 1)", "2/1/25"},
        {"DateSerial(2024, 3, 0)", "2/29/24"},
        {"True + 0", "-1"},
        {"False", "0"},
        {"True And False", "0"},
        {"True Or False", "-1"},
        {"Not True", "0"},
        {"Not 0", "-1"},
        {"5 And 3", "1"},
        {"5 Or 3", "7"},
        {"5 Xor 3", "6"},
        {"True Xor True", "0"},
        {"True Eqv False", "0"},
        {"False Eqv False", "-1"},
        {"False Imp True", "-1"},
        {"True Imp False", "0"},
        {"Null And False", "0"},
        {"Null Or True", "-1"},
        {"Null And True", ""},
        {"1 < 2", "-1"},
        {"2 < 1", "0"},
        {"CBool(5)", "-1"},
        {"CInt(True)", "-1"},
        {"b", "True"},
        {"b + 0", "-1"},
        {"IIf(1 > 2, 'y', 'n')", "n"},
        {"IsNull(n)", "-1"},
        {"IsNull(id)", "0"},
        {"Null = Null", ""},
        {"1 = Null", ""},
        {"n Is Null", "-1"},
        {"n Is Not Null", "0"},
        {"3 Between 1 And 5", "-1"},
        {"6 Not Between 1 And 5", "-1"},
        {"2 In (1, 2, 3)", "-1"},
        {"'b' In ('A', 'B')", "-1"},
        {"'b' Between 'A' And 'C'", "-1"},
        {"name = 'ANN'", "-1"},
        {"'abc' = 'ABC'", "-1"},
        {"'abc' < 'ABD'", "-1"},
        {"name Like 'a%'", "-1"},
        {"name Like 'A_n'", "-1"},
        {"name Like '[a-c]nn'", "-1"},
        {"name Like '[!a]%'", "0"},
        {"name Not Like 'b%'", "-1"},
        {"'Ärger' Like 'ä%'", "-1"},
        {"'ÄRGER' = 'ärger'", "-1"},
        {"StrComp('abc', 'ABC')", "0"},
        {"StrComp('abc', 'ABC', 0)", "1"},
        {"StrComp('a', 'b')", "-1"},
        {"InStr('abcABC', 'C')", "3"},
        {"InStr(1, 'abcABC', 'C', 0)", "6"},
        {"InStrRev('abcabc', 'b')", "5"},
        {"InStrRev('abcabc', 'b', 4)", "2"},
        {"7 \\ 2", "3"},
        {"-7 \\ 2", "-3"},
        {"7.6 \\ 2", "4"},
        {"2.5 \\ 1", "2"},
        {"5 Mod 3", "2"},
        {"-5 Mod 3", "-2"},
        {"5.5 Mod 2", "0"},
        {"2 ^ 10", "1024"},
        {"-2 ^ 2", "-4"},
        {"2 ^ 3 ^ 2", "64"},
        {"2 ^ -1", "0.5"},
        {"7 / 2", "3.5"},
        {"1 / 0", "error: Division by zero"},
        {"10 - 2 - 3", "5"},
        {"2 + 3 * 4", "14"},
        {"(2 + 3) * 4", "20"},
        {"&H1F", "31"},
        {"&O17", "15"},
        {"&HFFFF", "-1"},
        {"&HFF + 1", "256"},
        {"Round(2.5)", "2"},
        {"Round(3.5)", "4"},
        {"Round(-2.5)", "-2"},
        {"Round(1.2345, 2)", "1.23"},
        {"Round(0.125, 2)", "0.12"},
        {"CInt(2.5)", "2"},
        {"CInt(3.5)", "4"},
        {"CLng(-1.5)", "-2"},
        {"Int(-2.5)", "-3"},
        {"Fix(-2.5)", "-2"},
        {"CByte(255.4)", "255"},
        {"CByte(256)", "error: Overflow"},
        {"Hex(255)", "FF"},
        {"Hex(-1)", "FFFF"},
        {"Oct(8)", "10"},
        {"Val('12abc')", "12"},
        {"Val(' 1 2 3')", "123"},
        {"Str(12)", " 12"},
        {"Str(-12)", "-12"},
        {"CStr(1.5)", "1.5"},
        {"CDbl('1.5')", "1.5"},
        {"IsNumeric('12.5')", "-1"},
        {"IsNumeric('abc')", "0"},
        {"IsNumeric(Null)", "0"},
        {"VarType('a')", "8"},
        {"VarType(Null)", "1"},
        {"VarType(1.5)", "5"},
        {"VarType(#2024-03-05#)", "7"},
        {"TypeName('a')", "String"},
        {"Asc('A')", "65"},
        {"Chr(65)", "A"},
        {"Chr$(66)", "B"},
        {"ChrW(8364)", "€"},
        {"AscW('€')", "8364"},
        {"LCase('ABC')", "abc"},
        {"UCase('abc')", "ABC"},
        {"Left('abcdef', 2)", "ab"},
        {"Right$('abcdef', 2)", "ef"},
        {"Mid('abcdef', 2, 3)", "bcd"},
        {"Mid('abcdef', 4)", "def"},
        {"Len('abc')", "3"},
        {"Len(Null)", ""},
        {"Trim('  a  ') & ':'", "a:"},
        {"LTrim('  a')", "a"},
        {"Space(3) & ':'", "   :"},
        {"String(3, 'x')", "xxx"},
        {"String(2, 65)", "AA"},
        {"StrReverse('abc')", "cba"},
        {"StrConv('hello world', 3)", "Hello World"},
        {"Replace('aXbxc', 'x', '-')", "a-b-c"},
        {"Replace('aXbxc', 'x', '-', 1, -1, 0)", "aXb-c"},
        {"Replace('abcabc', 'b', '', 3)", "cac"},
        {"Replace('aaa', 'a', 'b', 1, 2)", "bba"},
        {"Switch(1 > 2, 'a', 2 > 1, 'b')", "b"},
        {"Switch(False, 1)", ""},
        {"Choose(2, 'a', 'b', 'c')", "b"},
        {"Choose(4, 'a', 'b')", ""},
        {"Nz(n, 0)", "0"},
        {"Nz(n) & ':'", ":"},
        {"Abs(-3)", "3"},
        {"Sgn(-3)", "-1"},
        {"Sqr(16)", "4"},
        {"Exp(0)", "1"},
        {"Log(1)", "0"},
        {"Sin(0)", "0"},
        {"Cos(0)", "1"},
        {"Atn(0)", "0"},
        {"Sqr(-1)", "error: Invalid procedure call or argument."},
        {"Format(1234.5, 'Standard')", "1,234.50"},
        {"Format(0.25, 'Percent')", "25.00%"},
        {"Format(True, 'Yes/No')", "Yes"},
        {"Format(5, '000')", "005"},
        // Text formats: placeholders fill from the right unless "!" says left.
        {"Format('HELLO', '<')", "hello"},
        {"Format('This is it', '>')", "THIS IS IT"},
        {"Format('5551234', '@@@-@@@@')", "555-1234"},
        {"Format('abc', '@@@@@')", "  abc"},
        {"Format('abc', '!@@@@@') & '.'", "abc  ."},
        {"Format('12', '&&&-&')", "1-2"},
        {"Format('abcdef', '@@@')", "abcdef"},
        {"Format('abcdef', '!@@@')", "abcdef"},
        {"Format(123, '@@@@@')", "  123"},
        {"Format('ab', '>\"<\"@@\">\"')", "<AB>"},
    };
    // EXPECT does not stop the test, so every row runs even after a failure, and each mismatch is
    // reported with its expression.
    for (const Row& r : rows)
        EXPECT_EQ(Eval(r.expression), r.expected) << r.expression;
}

TEST_F(JetSqlSemantics, TextsCompareWithoutRegardToCaseEverywhere) {
    // COUNTER numbers the five rows 1 to 5 in insertion order, which the ORDER BY name, id row and
    // the later DELETE rely on.
    Exec("CREATE TABLE p (id COUNTER, name TEXT(20))");
    // There are two pairs that differ only in case (Ann/ANN and Émile/émile) plus bob, which makes
    // three distinct names.
    for (const char* name : {"Ann", "ANN", "bob", "\u00c9mile", "\u00e9mile"})
        Exec(std::string("INSERT INTO p (name) VALUES ('") + name + "')");
    // DISTINCT and GROUP BY fold case to ann, bob and émile, giving 3. Both = 'ÉMILE' and LIKE
    // 'é%' match both Émile rows. IN ('ann', 'BOB') matches Ann, ANN and bob. The accented names
    // sort last, so DESC starts with an émile row. The Ann/ANN tie is broken by id, so id 1,
    // 'Ann', comes first.
    const Row rows[] = {
        {"SELECT COUNT(*) AS v FROM (SELECT DISTINCT name FROM p)", "3"},
        {"SELECT COUNT(*) AS v FROM (SELECT name FROM p GROUP BY name)", "3"},
        {"SELECT COUNT(*) AS v FROM p WHERE name = '\u00c9MILE'", "2"},
        {"SELECT COUNT(*) AS v FROM p WHERE name LIKE '\u00e9%'", "2"},
        {"SELECT COUNT(*) AS v FROM p WHERE name IN ('ann', 'BOB')", "3"},
        {"SELECT TOP 1 LCase(name) AS v FROM p ORDER BY name DESC", "\u00e9mile"},
        {"SELECT TOP 1 name AS v FROM p ORDER BY name, id", "Ann"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Query(r.expression), r.expected) << r.expression;
    // Unique keys too: "Ann" and "ANN" are one key; "ärger" is taken once
    // "Ärger" is there.
    EXPECT_NE(Fails("CREATE UNIQUE INDEX byName ON p (name)"), "");
    // Only id 3, 'bob', is kept, so the index can now be built and the inserts below are checked
    // against that one key.
    Exec("DELETE FROM p WHERE id <> 3");
    Exec("CREATE UNIQUE INDEX byName ON p (name)");
    // 'bOB' differs from 'bob' only in case, so the unique index refuses it.
    EXPECT_NE(Fails("INSERT INTO p (name) VALUES ('bOB')"), "");
    Exec("INSERT INTO p (name) VALUES ('\u00c4rger')");
    EXPECT_NE(Fails("INSERT INTO p (name) VALUES ('\u00e4rger')"), "");
}

// Joins nested in parentheses, as the desktop database's query designer
// writes them, run on the engine: three and four tables, inner and outer.
TEST_F(JetSqlSemantics, NestedJoinsAsTheDesignerWritesThem) {
    // Column types are LONG so the join keys compare as numbers on both sides.
    Exec("CREATE TABLE Customers (CustID LONG, CustName TEXT(20))");
    Exec("CREATE TABLE Orders (OrderID LONG, CustID LONG)");
    Exec("CREATE TABLE Lines (OrderID LONG, ProdID LONG, Qty LONG)");
    Exec("CREATE TABLE Products (ProdID LONG, ProdName TEXT(20))");
    // Ann has orders 10 and 11, Bob has order 12, and Cy has none. Order 12's line names product
    // 102, which has no Products row.
    for (const char* sql :
         {"INSERT INTO Customers VALUES (1, 'Ann')", "INSERT INTO Customers VALUES (2, 'Bob')",
          "INSERT INTO Customers VALUES (3, 'Cy')", "INSERT INTO Orders VALUES (10, 1)",
          "INSERT INTO Orders VALUES (11, 1)", "INSERT INTO Orders VALUES (12, 2)",
          "INSERT INTO Lines VALUES (10, 100, 2)", "INSERT INTO Lines VALUES (10, 101, 1)",
          "INSERT INTO Lines VALUES (11, 100, 5)", "INSERT INTO Lines VALUES (12, 102, 4)",
          "INSERT INTO Products VALUES (100, 'Pen')", "INSERT INTO Products VALUES (101, 'Ink')"})
        Exec(sql);
    // Ann's lines sum 2 + 1 + 5 = 8, found through 'ann' despite the case. Three lines have a
    // product and one (102) does not. Customers LEFT JOIN the order lines gives Ann's 3 rows,
    // Bob's 1 and a Null-padded row for Cy, 5 in all. The grouped sums are Ann 8 and Bob 4, so Ann
    // comes first.
    const Row rows[] = {
        {"SELECT SUM(Lines.Qty) AS v FROM (Customers INNER JOIN Orders ON Customers.CustID = "
         "Orders.CustID) INNER JOIN Lines ON Orders.OrderID = Lines.OrderID WHERE "
         "Customers.CustName = 'ann'",
         "8"},
        {"SELECT COUNT(*) AS v FROM ((Customers INNER JOIN Orders ON Customers.CustID = "
         "Orders.CustID) INNER JOIN Lines ON Orders.OrderID = Lines.OrderID) INNER JOIN Products "
         "ON Lines.ProdID = Products.ProdID",
         "3"},
        {"SELECT COUNT(*) AS v FROM ((Customers INNER JOIN Orders ON Customers.CustID = "
         "Orders.CustID) INNER JOIN Lines ON Orders.OrderID = Lines.OrderID) LEFT JOIN Products "
         "ON Lines.ProdID = Products.ProdID WHERE Products.ProdName Is Null",
         "1"},
        {"SELECT COUNT(*) AS v FROM Customers LEFT JOIN (Orders INNER JOIN Lines ON "
         "Orders.OrderID = Lines.OrderID) ON Customers.CustID = Orders.CustID",
         "5"},
        {"SELECT TOP 1 [Customers].[CustName] & ':' & Sum([Lines].[Qty]) AS v FROM ([Customers] "
         "INNER JOIN [Orders] ON [Customers].[CustID] = [Orders].[CustID]) INNER JOIN [Lines] ON "
         "[Orders].[OrderID] = [Lines].[OrderID] GROUP BY [Customers].[CustName] ORDER BY "
         "Sum([Lines].[Qty]) DESC",
         "Ann:8"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Query(r.expression), r.expected) << r.expression;
}

TEST_F(JetSqlSemantics, CommaDecimalLocale) {
    // This overrides SetUp's English default for this test only; TearDown resets it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // With a German locale, &, CStr and Format write a comma decimal and dot grouping, while Str
    // keeps a dot. Val reads '1.5' with a dot. CDbl reads '2,5' by the locale, so 2.5 * 2 = 5.
    const Row rows[] = {
        {"'x' & 1.5", "x1,5"},
        {"CStr(2.5)", "2,5"},
        {"Format(1234.5, 'Standard')", "1.234,50"},
        {"Str(2.5)", " 2.5"},
        {"'' & Val('1.5')", "1,5"},
        {"CDbl('2,5') * 2", "5"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Eval(r.expression), r.expected) << r.expression;
}

TEST_F(JetSqlSemantics, Aggregates) {
    Exec("CREATE TABLE a (id COUNTER, x DOUBLE)");
    // Values are inserted in list order, so id follows that order; the First and Last rows depend
    // on it through ORDER BY id.
    for (int x : {2, 4, 4, 4, 5, 5, 7, 9})
        Exec("INSERT INTO a (x) VALUES (" + std::to_string(x) + ")");
    // The mean is 5 and the squared deviations sum 9+1+1+1+0+0+4+16 = 32. So VarP = 32/8 = 4,
    // StDevP = 2, Var = 32/7 ≈ 4.571429 and StDev ≈ 2.13809. One row has no sample deviation, so
    // StDev is Null. TOP 25 PERCENT of 8 rows is 2 (9 and 7, sum 16); 20 percent is 1.6 rows,
    // which gives 2.
    const Row rows[] = {
        {"SELECT First(x) AS v FROM (SELECT x FROM a ORDER BY id)", "2"},
        {"SELECT Last(x) AS v FROM (SELECT x FROM a ORDER BY id)", "9"},
        {"SELECT StDevP(x) AS v FROM a", "2"},
        {"SELECT VarP(x) AS v FROM a", "4"},
        {"SELECT Round(Var(x), 6) AS v FROM a", "4.571429"},
        {"SELECT Round(StDev(x), 6) AS v FROM a", "2.13809"},
        {"SELECT StDev(x) AS v FROM a WHERE id = 1", ""},
        {"SELECT COUNT(*) AS v FROM (SELECT TOP 25 PERCENT x FROM a ORDER BY x DESC)", "2"},
        {"SELECT SUM(x) AS v FROM (SELECT TOP 25 PERCENT x FROM a ORDER BY x DESC)", "16"},
        {"SELECT COUNT(*) AS v FROM (SELECT TOP 20 PERCENT x FROM a)", "2"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Query(r.expression), r.expected) << r.expression;
}

TEST_F(JetSqlSemantics, AutoIncAndConstraints) {
    // An AutoInc column beside a primary key on another column.
    Exec("CREATE TABLE m (id COUNTER, code TEXT(10) CONSTRAINT pk PRIMARY KEY, v LONG)");
    Exec("INSERT INTO m (code, v) VALUES ('a', 1)");
    Exec("INSERT INTO m (code, v) VALUES ('b', 2)");
    // 'A' clashes with 'a' because key comparison ignores case.
    EXPECT_NE(Fails("INSERT INTO m (code, v) VALUES ('A', 3)"), "");
    // A primary key column refuses Null.
    EXPECT_NE(Fails("INSERT INTO m (code, v) VALUES (Null, 3)"), "");
    EXPECT_EQ(Query("SELECT id AS v FROM m WHERE code = 'b'"), "2");
    Exec("CREATE TABLE m2 (id AUTOINCREMENT, a LONG, b LONG, CONSTRAINT pk2 PRIMARY KEY (a, b))");
    Exec("INSERT INTO m2 (a, b) VALUES (1, 1)");
    EXPECT_NE(Fails("INSERT INTO m2 (a, b) VALUES (1, 1)"), "");
    Exec("INSERT INTO m2 (a, b) VALUES (1, 2)");
    // The refused duplicate used up no number: (1, 1) got 1 and (1, 2) got 2.
    EXPECT_EQ(Query("SELECT MAX(id) AS v FROM m2"), "2");

    // COUNTER(seed, step): the first number is the seed.
    Exec("CREATE TABLE s (id COUNTER(100, 1), v LONG)");
    Exec("INSERT INTO s (v) VALUES (1)");
    EXPECT_EQ(Query("SELECT id AS v FROM s"), "100");
    // The whole message is compared, so any change to its wording fails this check.
    EXPECT_EQ(Fails("CREATE TABLE s2 (id COUNTER(1, 5), v LONG)"),
              "A COUNTER or AUTOINCREMENT increment other than 1 is not supported by the "
              "embedded engine.");

    // Dropping a column keeps the counter: deleted numbers are not given again.
    Exec("CREATE TABLE c (id COUNTER, a LONG, b LONG)");
    // These rows get ids 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        Exec("INSERT INTO c (a, b) VALUES (1, 2)");
    Exec("DELETE FROM c WHERE id = 3");
    Exec("ALTER TABLE c DROP COLUMN b");
    Exec("INSERT INTO c (a) VALUES (5)");
    // The result is 4 rather than 3, so the highest number ever given survives both the delete and
    // the column drop.
    EXPECT_EQ(Query("SELECT id AS v FROM c WHERE a = 5"), "4");

    // Foreign keys are enforced, with their cascades.
    Exec("CREATE TABLE master (id COUNTER, name TEXT(10))");
    Exec("CREATE TABLE detail (id COUNTER, mid LONG CONSTRAINT fk REFERENCES master (id) ON "
         "DELETE CASCADE, note TEXT(10))");
    Exec("INSERT INTO master (name) VALUES ('x')");
    Exec("INSERT INTO detail (mid, note) VALUES (1, 'n')");
    // No master row has id 7, so the reference refuses the insert.
    EXPECT_NE(Fails("INSERT INTO detail (mid, note) VALUES (7, 'n')"), "");
    // Rebuilding the master for a dropped column leaves its details alone.
    Exec("ALTER TABLE master DROP COLUMN name");
    // The detail row survives the rebuild, and the cascade still applies below.
    EXPECT_EQ(Query("SELECT COUNT(*) AS v FROM detail"), "1");
    Exec("DELETE FROM master");
    // Deleting master row 1 cascades to its one detail row.
    EXPECT_EQ(Query("SELECT COUNT(*) AS v FROM detail"), "0");
}

TEST_F(JetSqlSemantics, SelectIntoMakesATableOfJetTypes) {
    // Row one is copied with derived columns: x is 1 × 1.5 and nextDay is 2024-03-06.
    Exec("SELECT id, name, d, b, id * 1.5 AS x, d + 1 AS nextDay, name & '!' AS shout INTO "
         "copy FROM one");
    // Year(nextDay) 2024 + Month(d) 3 = 2027. b + 0 = -1 shows b is still a Jet truth value. The
    // 'ann' and 'ANN!' matches show the copied text columns still compare without regard to case.
    const Row rows[] = {
        {"SELECT name AS v FROM copy WHERE name = 'ann'", "Ann"},
        {"SELECT Year(nextDay) + Month(d) AS v FROM copy", "2027"},
        {"SELECT b + 0 AS v FROM copy", "-1"},
        {"SELECT x AS v FROM copy", "1.5"},
        {"SELECT COUNT(*) AS v FROM copy WHERE shout = 'ANN!'", "1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Query(r.expression), r.expected) << r.expression;
    // SELECT INTO refuses to overwrite an existing table and reports it by name.
    EXPECT_EQ(Fails("SELECT id INTO copy FROM one"), "Table 'copy' already exists.");
}

TEST_F(JetSqlSemantics, AlterColumnChangesTheTypeAndKeepsRowsAndCounter) {
    Exec("CREATE TABLE ac (id COUNTER, code LONG, note TEXT(5))");
    Exec("INSERT INTO ac (code, note) VALUES (12, 'abc')");
    // The existing 12 becomes the text '12'.
    Exec("ALTER TABLE ac ALTER COLUMN code TEXT(10)");
    // From now on an insert that leaves note empty is refused, as the next line checks.
    Exec("ALTER TABLE ac ALTER COLUMN note TEXT(50) NOT NULL");
    EXPECT_NE(Fails("INSERT INTO ac (code) VALUES ('x')"), "");
    Exec("INSERT INTO ac (code, note) VALUES ('AB', 'longer than five')");
    // '12' + 'x' joins as text to give 12x, which proves code was converted. 'AB' is found by
    // 'ab', and its id 2 shows the counter went on after the change. Row 1's note keeps its old
    // value.
    const Row rows[] = {
        {"SELECT code + 'x' AS v FROM ac WHERE id = 1", "12x"},
        {"SELECT id AS v FROM ac WHERE code = 'ab'", "2"},
        {"SELECT note AS v FROM ac WHERE id = 1", "abc"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Query(r.expression), r.expected) << r.expression;
    // A counter column's type may not be changed; the message names the field.
    EXPECT_EQ(Fails("ALTER TABLE ac ALTER COLUMN id LONG"),
              "Cannot change the data type of the AutoInc field 'id'.");
    EXPECT_EQ(Fails("ALTER TABLE ac ALTER COLUMN nope LONG"),
              "Field 'nope' does not exist in table 'ac'.");
}

TEST_F(JetSqlSemantics, CrosstabQueries) {
    Exec("CREATE TABLE sales (id COUNTER, region TEXT(10), yr LONG, amount DOUBLE)");
    // The WHERE amount > 1 below drops ('north', 2024, 1), so North has only 10 in 2023 and 5 in
    // 2024.
    Exec("INSERT INTO sales (region, yr, amount) VALUES ('North', 2023, 10), ('North', 2024, 5), "
         "('north', 2024, 1), ('South', 2023, 7), ('South', Null, 2)");
    // The result is read back under prefix X, so DB.X.<column> holds the first row's values.
    host_.exec("vrnExecSQL", {"DB",
                              "TRANSFORM Sum(amount) SELECT region FROM sales WHERE amount > 1 "
                              "GROUP BY region ORDER BY region PIVOT yr",
                              "X"});
    ASSERT_EQ(Error(), "");
    // One row per region (without regard to case), one column per year.
    EXPECT_EQ(host_.variable("DB.X.$RecCount"), "2");
    // ORDER BY region puts North first, so the DB.X values come from the North row.
    EXPECT_EQ(host_.variable("DB.X.region"), "North");
    EXPECT_EQ(host_.variable("DB.X.2023"), "10");
    EXPECT_EQ(host_.variable("DB.X.2024"), "5");
    // The Null year of ('South', Null, 2) makes a column named <>, which is empty for North.
    EXPECT_EQ(host_.variable("DB.X.<>"), "");
    // With IN, the columns are the values listed, in their order.
    EXPECT_EQ(
        Query("TRANSFORM Count(*) SELECT 1 AS v FROM sales PIVOT region IN ('South', 'East')"),
        "1");
    // There is no GROUP BY, so one row counts every sale: South has 2, East has none but still
    // gets its column with 0, and North is left out because it is not listed.
    EXPECT_EQ(host_.variable("DB.R.South"), "2");
    EXPECT_EQ(host_.variable("DB.R.East"), "0");
}

TEST_F(JetSqlSemantics, UnsupportedConstructsAreRefusedByName) {
    // Each refusal names its construct, and the message is compared word for word.
    const Row rows[] = {
        {"TRANSFORM Sum(n) / 2 SELECT id FROM one GROUP BY id PIVOT name",
         "A TRANSFORM other than one aggregate of a SELECT with PIVOT is not supported by the "
         "embedded engine."},
        {"TRANSFORM Sum(n) SELECT id FROM one WHERE id = ? GROUP BY id PIVOT name",
         "TRANSFORM with parameters is not supported by the embedded engine."},
        {"SELECT id INTO copy IN 'other.mdb' FROM one",
         "SELECT ... INTO ... IN (another database) is not supported by the embedded engine."},
        {"ALTER TABLE one ALTER COLUMN n COUNTER",
         "Changing a field to COUNTER is not supported by the embedded engine."},
        {"CREATE PROCEDURE q (a Long)", "CREATE PROCEDURE without AS and a statement is not "
                                        "supported by the embedded engine."},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Fails(r.expression), r.expected) << r.expression;
}

} // namespace
