/*
 * Checks translateJetSql, which turns a text of Jet SQL into a list of JetStatement values, and
 * the pair storedIndexName and parseStoredIndexName. Most cases expect one statement of kind Sql
 * whose sql text matches an exact SQLite form. In that form bracketed names become double-quoted,
 * Jet literals, TOP, PERCENT, types and DDL clauses are rewritten, and Jet operators and functions
 * become kx_ calls. Other tests cover splitting at semicolons and PARAMETERS numbering. They also
 * cover statements returned with a non-Sql kind plus a table and a name, and the round trip of
 * stored index names.
 */
#include "platform/data/jet/JetSql.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kx::data;

// Expected texts are compared whole, so spacing is part of each case: kx_cat('it''s' , "A") keeps
// a blank before the comma. A time-only literal such as #1:30 PM# is expected on the date
// 1899-12-30. TOP 10 PERCENT over 7 rows gives CAST(7 * 10 / 100.0 + 0.9999999 AS INTEGER), that
// is CAST(1.6999999) = 1, so a fraction of a row rounds up; over 10 rows the sum 1.9999999 still
// casts to 1.
TEST(JetSql, TranslatesStatements) {
    struct Case {
        const char* jet;
        const char* sqlite;
    } cases[] = {
        {"SELECT * FROM [My Table] WHERE [Name] = 'a'",
         "SELECT * FROM \"My Table\" WHERE \"Name\" = 'a'"},
        {"SELECT \"it's\" & [A]", "SELECT kx_cat('it''s' , \"A\")"},
        // "]]" keeps a bracketed name open: what follows is no statement.
        {"SELECT * FROM [a]] ; DROP TABLE t; --]", "SELECT * FROM \"a] ; DROP TABLE t; --\""},
        {"DELETE * FROM Orders", "DELETE FROM Orders"},
        {"SELECT TOP 5 * FROM t ORDER BY a", "SELECT * FROM t ORDER BY a LIMIT 5"},
        {"SELECT a FROM t WHERE b IN (SELECT TOP 1 b FROM u) AND c = 1",
         "SELECT a FROM t WHERE b IN (SELECT b FROM u LIMIT 1) AND c = 1"},
        {"SELECT * FROM t WHERE d > #12/31/2023# AND e < #2024-01-05 13:30:00#",
         "SELECT * FROM t WHERE d > '2023-12-31 00:00:00' AND e < '2024-01-05 13:30:00'"},
        {"SELECT * FROM t WHERE x = #1:30 PM#", "SELECT * FROM t WHERE x = '1899-12-30 13:30:00'"},
        {"UPDATE t SET Active = True WHERE Done = False",
         "UPDATE t SET Active = -1 WHERE Done = 0"},
        {"SELECT a Mod 3, IIf(b > 1, 'x', 'y'), Nz(c, 0) FROM t",
         "SELECT kx_mod(a , 3), kx_iif(-(b > 1), 'x', 'y'), kx_nz(c, 0) FROM t"},
        {"SELECT Left(Name, 2), UCase(Mid(Name, 2)), Len([Name]) FROM t",
         "SELECT kx_left(Name, 2), kx_ucase(kx_mid(Name, 2)), kx_len(\"Name\") FROM t"},
        {"SELECT date('now'), Date(), Now(), trim(a, 'x'), Trim(a) FROM t",
         "SELECT date('now'), kx_date(), kx_now(), trim(a, 'x'), kx_trim(a) FROM t"},
        {"SELECT t.Year FROM t", "SELECT t.Year FROM t"},
        {"SELECT DISTINCTROW a FROM t", "SELECT DISTINCT a FROM t"},
        {"SELECT TOP 10 PERCENT * FROM t WHERE a > (SELECT TOP 50 PERCENT b FROM u) ORDER BY a",
         "SELECT * FROM t WHERE a > (SELECT b FROM u LIMIT (SELECT CAST(COUNT(*) * 50 / 100.0 + "
         "0.9999999 AS INTEGER) FROM (SELECT b FROM u))) ORDER BY a LIMIT (SELECT CAST(COUNT(*) * "
         "10 / 100.0 + 0.9999999 AS INTEGER) FROM (SELECT * FROM t WHERE a > (SELECT b FROM u "
         "LIMIT (SELECT CAST(COUNT(*) * 50 / 100.0 + 0.9999999 AS INTEGER) FROM (SELECT b FROM "
         "u)))))"},
        {"CREATE TABLE [Order Items] ([ID] COUNTER PRIMARY KEY, Qty LONG NOT NULL, Price CURRENCY, "
         "Pic LONGBINARY, Ok BIT, Note TEXT, Name TEXT(50) DEFAULT 'abc', Added DATETIME DEFAULT "
         "Now())",
         "CREATE TABLE \"Order Items\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, Qty INTEGER NOT "
         "NULL, "
         "Price CURRENCY, Pic BLOB, Ok BIT, Note TEXT COLLATE NOCASE, Name VARCHAR(50) COLLATE "
         "NOCASE "
         "DEFAULT 'abc', Added DATETIME DEFAULT (strftime('%Y-%m-%d "
         "%H:%M:%S','now','localtime')))"},
        {"CREATE TABLE t (a VARCHAR(10), b DOUBLE, c SHORT, d INT DEFAULT 0, e DATE DEFAULT "
         "Date())",
         "CREATE TABLE t (a VARCHAR(10) COLLATE NOCASE, b DOUBLE, c SMALLINT, d INTEGER DEFAULT 0, "
         "e DATETIME DEFAULT (strftime('%Y-%m-%d 00:00:00','now','localtime')))"},
        {"CREATE TABLE t (n INT DEFAULT Len('ab'))",
         "CREATE TABLE t (n INTEGER DEFAULT (kx_len('ab')))"},
        {"ALTER TABLE t ADD COLUMN Price CURRENCY", "ALTER TABLE t ADD COLUMN Price CURRENCY"},
        {"ALTER TABLE [T 1] ADD Flag YESNO", "ALTER TABLE \"T 1\" ADD Flag BIT"},
        {"CREATE INDEX ByName ON People (Name, [First Name])",
         "CREATE INDEX \"People.ByName\" ON People (Name, \"First Name\")"},
        {"CREATE UNIQUE INDEX Key1 ON [My T] (A) WITH DISALLOW NULL",
         "CREATE UNIQUE INDEX \"My T.Key1\" ON \"My T\" (A)"},
        {"CREATE INDEX pk ON t (id) WITH PRIMARY", "CREATE UNIQUE INDEX \"t!pk\" ON t (id)"},
        // Literals stay as they are, whatever they hold.
        {"SELECT '[x] & #1/1/2000# True', 'a;b' FROM t",
         "SELECT '[x] & #1/1/2000# True', 'a;b' FROM t"},
        {"SELECT * FROM t -- [comment] True", "SELECT * FROM t -- [comment] True"},
        // Unknown things pass through unchanged.
        {"PRAGMA table_info(t)", "PRAGMA table_info(t)"},
        {"SELECT a # b FROM t", "SELECT a # b FROM t"},
    };
    // ASSERT_EQ ends the test at the first case that does not yield exactly one statement, so
    // out[0] is never read from an empty list; streaming c.jet names the failing input in the
    // message.
    for (const auto& c : cases) {
        auto out = translateJetSql(QString::fromUtf8(c.jet));
        ASSERT_EQ(out.size(), 1) << c.jet;
        EXPECT_EQ(out[0].kind, JetStatement::Kind::Sql) << c.jet;
        EXPECT_EQ(out[0].sql, QString::fromUtf8(c.sqlite)) << c.jet;
    }
}

// Cases pin Jet's meaning where SQLite's operators differ, and the nesting of kx_ calls shows the
// grouping. 2 ^ 3 ^ 2 becomes kx_pow(kx_pow(2 , 3) , 2), and a Mod b * c becomes kx_mod(a , b *
// c), so * binds tighter than Mod. Comparisons keep native operators, but one with no column on
// either side gets COLLATE NOCASE on its right side. Only a LIKE whose pattern has brackets or is
// a parameter becomes kx_like; LIKE 'b%' stays native.
TEST(JetSql, GivesExpressionsJetsMeaning) {
    // Hex and octal literals are expected folded to decimal: &O17 is 1 * 8 + 7 = 15 and &HFF is
    // 255. &H8000 is -32768, which is 0x8000 read as a signed 16-bit value, while &HFFFF& with its
    // trailing & gives 65535.
    struct Case {
        const char* jet;
        const char* sqlite;
    } cases[] = {
        // Jet's precedence: + before &, ^ before negation, ^ from the left.
        {"SELECT a & b + c FROM t", "SELECT kx_cat(a , kx_add(b , c)) FROM t"},
        {"SELECT -2 ^ 2, 2 ^ 3 ^ 2, a Mod b * c FROM t",
         "SELECT -kx_pow(2 , 2), kx_pow(kx_pow(2 , 3) , 2), kx_mod(a , b * c) FROM t"},
        // Conditions keep SQLite's operators (and its indexes).
        {"SELECT * FROM t WHERE a = 1 AND NOT b > 2 OR c IS NULL",
         "SELECT * FROM t WHERE a = 1 AND NOT b > 2 OR c IS NULL"},
        // Without a column on either side, Jet's collation decides.
        {"SELECT * FROM t WHERE UCase(a) = 'X' AND b = 'y'",
         "SELECT * FROM t WHERE kx_ucase(a) = ('X') COLLATE NOCASE AND b = 'y'"},
        {"SELECT * FROM t WHERE a LIKE 'x[ab]%' OR a NOT LIKE ? OR a LIKE 'b%'",
         "SELECT * FROM t WHERE kx_like(a , 'x[ab]%') OR NOT kx_like(a , ?) OR a LIKE 'b%'"},
        // As values, truths are -1 and logic works on bits.
        {"SELECT Not a, a Xor b, a Between 1 And 2, a And b FROM t",
         "SELECT kx_not (a), kx_xor(a , b), -(a Between 1 And 2), kx_and(a , b) FROM t"},
        {"SELECT * FROM t WHERE a = 1 Eqv b = 2",
         "SELECT * FROM t WHERE kx_eqv(-(a = 1) , -(b = 2))"},
        {"UPDATE t SET a = a + 1, t.b = 'x' & b WHERE c = d - 1",
         "UPDATE t SET a = kx_add(a , 1), t.b = kx_cat('x' , b) WHERE c = kx_sub(d , 1)"},
        {"SELECT a FROM t WHERE b IN (SELECT c & 'x' FROM u WHERE d = 1) ORDER BY a / 2",
         "SELECT a FROM t WHERE b IN (SELECT kx_cat(c , 'x') FROM u WHERE d = 1) ORDER BY kx_div(a "
         ", 2)"},
        {"SELECT &HFF, &H8000, &HFFFF&, &O17, 7 \\ 2 FROM t",
         "SELECT 255, -32768, 65535, 15, kx_idiv(7 , 2) FROM t"},
        {"SELECT * FROM (a INNER JOIN b ON a.x = b.x) LEFT JOIN c ON b.y = c.y & ''",
         "SELECT * FROM (a INNER JOIN b ON a.x = b.x) LEFT JOIN c ON b.y = kx_cat(c.y , '')"},
    };
    for (const auto& c : cases) {
        auto out = translateJetSql(QString::fromUtf8(c.jet));
        ASSERT_EQ(out.size(), 1) << c.jet;
        EXPECT_EQ(out[0].sql, QString::fromUtf8(c.sqlite)) << c.jet;
    }
}

// Expected: two statements from three semicolons. The ';' inside 'a;b' belongs to a literal, the
// empty piece between '; ;' yields nothing and the trailing ';' adds no empty statement. DELETE *
// loses its star as in the single-statement cases.
TEST(JetSql, SplitsAtSemicolonsOutsideLiterals) {
    auto out = translateJetSql(QStringLiteral("INSERT INTO t VALUES ('a;b'); ; DELETE * FROM t;"));
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].sql, QStringLiteral("INSERT INTO t VALUES ('a;b')"));
    EXPECT_EQ(out[1].sql, QStringLiteral("DELETE FROM t"));
}

TEST(JetSql, DeclaredParametersAreNumberedInDeclarationOrder) {
    auto out = translateJetSql(QStringLiteral(
        "PARAMETERS [Least N] Long, who Text(50), [d] DateTime; SELECT * FROM t WHERE n >= [Least "
        "N] AND m = who AND x = [least n] AND t.who = 1; SELECT who FROM t"));
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].sql,
              QStringLiteral("SELECT * FROM t WHERE n >= ?1 AND m = ?2 AND x = ?1 AND t.who = 1"));
    // The declaration is for the statement after it only.
    EXPECT_EQ(out[1].sql, QStringLiteral("SELECT who FROM t"));
}

// Each case gives one statement of a non-Sql kind, with table and name taken out of their
// brackets. The lowercase form with COLUMN and a trailing semicolon gives the same kind of result
// as the bracketed one. SELECT ... INTO records only the target table, leaving name empty even
// with a subquery in its WHERE.
TEST(JetSql, StatementsDoneByTheEngine) {
    struct Case {
        const char* jet;
        JetStatement::Kind kind;
        const char* table;
        const char* name;
    } cases[] = {
        {"ALTER TABLE [My T] DROP [Old Col]", JetStatement::Kind::DropColumn, "My T", "Old Col"},
        {"alter table t drop column c;", JetStatement::Kind::DropColumn, "t", "c"},
        {"DROP INDEX ByName ON People", JetStatement::Kind::DropIndex, "People", "ByName"},
        {"ALTER TABLE [T 1] ALTER COLUMN [C 2] TEXT(10) NOT NULL", JetStatement::Kind::AlterColumn,
         "T 1", "C 2"},
        {"SELECT a, b INTO [New T] FROM t WHERE c IN (SELECT d FROM u)",
         JetStatement::Kind::SelectInto, "New T", ""},
    };
    for (const auto& c : cases) {
        auto out = translateJetSql(QString::fromUtf8(c.jet));
        ASSERT_EQ(out.size(), 1) << c.jet;
        EXPECT_EQ(out[0].kind, c.kind) << c.jet;
        EXPECT_EQ(out[0].table, QString::fromUtf8(c.table));
        EXPECT_EQ(out[0].name, QString::fromUtf8(c.name));
    }
}

// The CREATE INDEX cases above produce names such as "People.ByName" and, WITH PRIMARY, "t!pk".
// Parsing is handed the table, spelled here in other case, so the index part a.b keeps its own
// dot.
TEST(JetSql, StoredIndexNamesRoundTrip) {
    QString index;
    bool primary = false;
    ASSERT_TRUE(
        parseStoredIndexName(storedIndexName(QStringLiteral("My T"), QStringLiteral("a.b"), true),
                             QStringLiteral("my t"), &index, &primary));
    EXPECT_EQ(index, QStringLiteral("a.b"));
    EXPECT_TRUE(primary);
    // A name built for table other, checked against t, is refused; index and primary are not read
    // after a false result.
    EXPECT_FALSE(
        parseStoredIndexName(QStringLiteral("other.x"), QStringLiteral("t"), &index, &primary));
}
