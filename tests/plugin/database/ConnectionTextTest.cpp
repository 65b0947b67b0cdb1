// The texts of databases: provider kinds, CursorLocation items, connection
// strings and file types, table names in SQL and their brackets.
#include "plugin/objects/ConnectionText.h"
#include "platform/dataset/FieldKind.h"
#include "plugin/database/SqlStatements.h"
#include "plugin/objects/DBForm.h"

#include <gtest/gtest.h>

namespace kx::plugin {
namespace {

struct KindCase {
    const char* provider;
    const char* text;
    ProviderKind kind;
};

// DetectProviderKind matches the provider name without regard to case, so
// "microsoft.jet.oledb.4.0" still gives pkJet. Excel is chosen only when the Extended Properties
// value is in double quotes and starts with Excel. MSDASQL gives pkOdbcSqlite when the text names
// the SQLite3 driver or a DSN holding "sqlite", and pkOdbc otherwise. An empty or unknown provider
// gives pkOther, and so does the bare word "Jet".
TEST(DetectProviderKind, FollowsProviderAndConnectionText) {
    const KindCase cases[] = {
        {"Microsoft.Jet.OLEDB.4.0", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;", pkJet},
        {"microsoft.jet.oledb.4.0", "Data Source=a.mdb", pkJet},
        {"Microsoft.Jet.OLEDB.4.0", "Data Source=a.xls;Extended Properties=\"Excel 8.0;HDR=Yes;\";",
         pkJetExcel},
        {"Microsoft.Jet.OLEDB.4.0", "data source=a.xls;extended properties=\"excel 8.0\"",
         pkJetExcel},
        // Without the quote after "=" it is not taken for Excel.
        {"Microsoft.Jet.OLEDB.4.0", "Data Source=a.xls;Extended Properties=Excel 8.0;", pkJet},
        {"MSDASQL.1", "Driver=PostgreSQL Unicode;Server=127.0.0.1;", pkOdbc},
        {"MSDASQL", "Driver=SQLite3;Database=/tmp/a.db", pkOdbcSqlite},
        {"msdasql.1", "DSN=sqlite_sales", pkOdbcSqlite},
        {"SQLOLEDB", "Provider=SQLOLEDB;Data Source=x;", pkOther},
        {"", "", pkOther},
        {"Jet", "Provider=Jet", pkOther},
    };
    // Streaming the provider and the text names the failing row, because one EXPECT covers the
    // whole table.
    for (const KindCase& c : cases) {
        EXPECT_EQ(DetectProviderKind(c.provider, c.text), c.kind) << c.provider << " | " << c.text;
    }
}

// A row like KindCase, plus the name the data store reports for itself, passed as the third
// argument.
struct DbmsCase {
    const char* provider;
    const char* text;
    const char* dbms;
    ProviderKind kind;
};

// The data store's own name wins over the connection text for ODBC only.
TEST(DetectProviderKind, KnowsTheServerByTheNameItGives) {
    // The reported name overrides the connection text: "DSN=sqlite_on_postgres" with PostgreSQL
    // gives pkOdbcPostgres. MySQL and MariaDB both give pkOdbcMariaDb. An empty name falls back to
    // the text, and a server with no kind of its own stays pkOdbc. For the non-ODBC providers here
    // the name changes nothing: Jet with MDBTools stays pkJet, and SQLOLEDB with PostgreSQL stays
    // pkOther.
    const DbmsCase cases[] = {
        {"MSDASQL.1", "Driver={PostgreSQL Unicode};Server=h;", "PostgreSQL", pkOdbcPostgres},
        {"MSDASQL.1", "DSN=sales", "MariaDB", pkOdbcMariaDb},
        {"MSDASQL.1", "DSN=sales", "MySQL", pkOdbcMariaDb},
        {"MSDASQL.1", "DSN=sqlite_on_postgres", "PostgreSQL", pkOdbcPostgres},
        {"MSDASQL.1", "DSN=x", "SQLite", pkOdbcSqlite},
        {"MSDASQL.1", "Driver=SQLite3;Database=a.db", "", pkOdbcSqlite},
        {"MSDASQL.1", "DSN=x", "Microsoft SQL Server", pkOdbc},
        {"MSDASQL.1", "DSN=x", "", pkOdbc},
        // A genuine Access file opened through ODBC keeps Jet's provider name.
        {"Microsoft.Jet.OLEDB.4.0", "Data Source=a.mdb", "MDBTools", pkJet},
        {"SQLOLEDB", "Provider=SQLOLEDB", "PostgreSQL", pkOther},
    };
    for (const DbmsCase& c : cases) {
        EXPECT_EQ(DetectProviderKind(c.provider, c.text, c.dbms), c.kind)
            << c.provider << " | " << c.text << " | " << c.dbms;
    }
}

// Every field kind that has a column type maps to the field word of its own
// name (Char, the 8-bit text, to String), so that described fields make the
// same columns again.
TEST(FieldWords, FollowTheFieldKindNames) {
    // Every kind index from 0 to FieldKindCount-1 is walked, so a kind added later is checked
    // without changing the test.
    for (int kind = 0; kind < kx::dataset::FieldKindCount; ++kind) {
        const std::optional<FieldWord> word = FieldWordOfKind(kind);
        const std::string name = kx::dataset::FieldKindName(kind).toStdString();
        SCOPED_TRACE(name);
        // A kind without a word must also have a name that FindFieldWord does not know; otherwise
        // the two maps would not be inverses.
        if (!word) {
            EXPECT_FALSE(FindFieldWord(name)) << "a field word without its kind";
            continue;
        }
        // ftChar is the single exception. Its word is named "String", and looking up its own kind
        // name gives fwChar.
        EXPECT_EQ(FieldWordName(*word), kind == kx::dataset::ftChar ? "String" : name);
        EXPECT_EQ(FindFieldWord(name), kind == kx::dataset::ftChar ? fwChar : *word);
    }
    // The lookup ignores case ("autoinc"), and "Decimal" is no field word at all.
    EXPECT_EQ(FindFieldWord("autoinc"), fwAutoInc);
    EXPECT_FALSE(FindFieldWord("Decimal"));
    // Every word has a column type on each server.
    for (int w = 0; w < fwCount; ++w) {
        for (ProviderKind kind : {pkOdbcPostgres, pkOdbcMariaDb}) {
            const std::optional<ColumnType> type =
                ProviderDialect(kind).ColumnTypeOf(static_cast<FieldWord>(w), "");
            // ASSERT ends the test at the first word that has no type, so the next line never
            // dereferences an empty optional.
            ASSERT_TRUE(type) << FieldWordName(static_cast<FieldWord>(w));
            EXPECT_FALSE(type->type.empty());
        }
    }
}

struct IndexCase {
    ProviderKind kind;
    bool unique;
    bool primary;
    const char* create;
    const char* drop;
};

// Jet marks a primary key with WITH PRIMARY on a unique index. Both servers write it as ALTER
// TABLE ... ADD CONSTRAINT, even when unique is false. PostgreSQL drops an index by its name
// alone, while Jet and MariaDB add ON and the table.
TEST(ProviderDialect, WritesIndexStatementsInEachServersSyntax) {
    const IndexCase cases[] = {
        {pkJet, false, false, "CREATE INDEX i ON t (a,b)", "DROP INDEX i ON t"},
        {pkJet, true, true, "CREATE UNIQUE INDEX i ON t (a,b) WITH PRIMARY", "DROP INDEX i ON t"},
        {pkOdbcPostgres, true, false, "CREATE UNIQUE INDEX i ON t (a,b)", "DROP INDEX i"},
        {pkOdbcPostgres, false, true, "ALTER TABLE t ADD CONSTRAINT i PRIMARY KEY (a,b)",
         "DROP INDEX i"},
        {pkOdbcMariaDb, false, false, "CREATE INDEX i ON t (a,b)", "DROP INDEX i ON t"},
        {pkOdbcMariaDb, false, true, "ALTER TABLE t ADD CONSTRAINT i PRIMARY KEY (a,b)",
         "DROP INDEX i ON t"},
    };
    for (const IndexCase& c : cases) {
        const ProviderDialect d(c.kind);
        EXPECT_EQ(d.CreateIndexStatement("i", "t", "a,b", c.unique, c.primary), c.create);
        EXPECT_EQ(d.DropIndexStatement("i", "t"), c.drop);
    }
}

// One row: the input text, the text left once the CursorLocation items are removed, and whether
// Server was asked for.
struct StripCase {
    const char* in;
    const char* out;
    bool server;
};

// The key must match whole but may be in any case, so "CursorLocations" is kept. Each match is
// removed together with its ";". In the repeated case, Server followed by Client still reads as
// true and leaves only "A=1".
TEST(StripCursorLocation, DropsTheItemAndReadsServer) {
    const StripCase cases[] = {
        {"Provider=X;Data Source=a;", "Provider=X;Data Source=a;", false},
        {"Provider=X;CursorLocation=Server;Data Source=a;", "Provider=X;Data Source=a;", true},
        {"Provider=X;cursorlocation=client;Data Source=a", "Provider=X;Data Source=a", false},
        {"CURSORLOCATION=SERVER", "", true},
        {"CursorLocation=Server;CursorLocation=Client;A=1", "A=1", true},
        // Double quotes protect the ";" inside a value.
        {"A=\"x;CursorLocation=Server\";B=2", "A=\"x;CursorLocation=Server\";B=2", false},
        {"CursorLocations=Server;A=1", "CursorLocations=Server;A=1", false},
        {"", "", false},
    };
    for (const StripCase& c : cases) {
        // The flag starts as the opposite of the expected value, so the check proves the function
        // writes it in every case, false included.
        bool server = !c.server;
        EXPECT_EQ(StripCursorLocation(c.in, server), c.out) << c.in;
        EXPECT_EQ(server, c.server) << c.in;
    }
}

// The yes-texts are all item=value lists. The no-texts are plain paths, including ones that hold
// "DSN" as a folder or begin with "source", and the empty text.
TEST(IsConnectionString, KnowsItemNamesNotFileNames) {
    const char* yes[] = {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb",
                         "DSN=Sales",
                         "driver={SQLite3};database=x.db",
                         "Data Source=x", // through SOURCE=
                         "File Name=/tmp/a.udl",
                         "uid=me",
                         "Server=db1;Database=sales",
                         "DBQ=c:\\x.mdb",
                         "Initial Catalog=x"};
    const char* no[] = {"sales.mdb",          "/home/me/data/sales.sqlite", "",
                        "Provider Microsoft", "C:\\Data\\DSN\\x.mdb",       "source.mdb"};
    for (const char* t : yes) {
        EXPECT_TRUE(IsConnectionString(t)) << t;
    }
    for (const char* t : no) {
        EXPECT_FALSE(IsConnectionString(t)) << t;
    }
}

struct FileCase {
    const char* file;
    const char* text;
};

TEST(ConnectionStringForFile, ChoosesByExtension) {
    const FileCase cases[] = {
        {"/p/sales.MDB", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/sales.MDB;"},
        {"/p/a.sqlite", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/a.sqlite;"},
        {"/p/a.Sqlite3", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/a.Sqlite3;"},
        {"/p/a.db3", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/a.db3;"},
        {"/p/a.accdb", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/a.accdb;"},
        {"/p/a.udl", "FILE NAME=/p/a.udl"},
        {"/p/a.dsn", "FILE NAME=/p/a.dsn"},
        {"/p/a.dbf", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/;Extended Properties=dBase "
                     "IV;Persist Security Info=False;"},
        {"/p/a.db", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/;Extended Properties=Paradox "
                    "5.x;"},
        {"/p/a.xls", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/a.xls;Extended "
                     "Properties=\"Excel 8.0;HDR=Yes;\";"},
        {"/p/a.csv", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/;Extended "
                     "Properties=\"text;HDR=Yes;FMT=Delimited;\";"},
        {"/p/a.txt", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/;Extended "
                     "Properties=\"text;HDR=Yes;FMT=Delimited;\";"},
        {"/p/a.docx", ""},
        {"/p.d/noext", ""},
        // A path cannot add items of its own.
        {"/p/x;Jet OLEDB:Database Password=1;.mdb",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/p/x;Jet OLEDB:Database "
         "Password=1;.mdb\";"},
    };
    for (const FileCase& c : cases) {
        EXPECT_EQ(ConnectionStringForFile(c.file), c.text) << c.file;
    }
    // The dot in the folder "p.d" is not taken as an extension, because only the last path part
    // counts.
    EXPECT_EQ(FileExtension("/p.d/noext"), "");
    // Backslash folders are split as well, and the extension keeps its case and its dot.
    EXPECT_EQ(FileExtension("C:\\x\\a.MDB"), ".MDB");
}

struct SqlCase {
    const char* sql;
    const char* table;
};

// FROM is found in any case and after any blank, carriage return included, while comments and
// quoted literals are skipped. Brackets, double quotes and backticks are removed from each dotted
// part, so "[dbo].[Order Lines]" gives "dbo.Order Lines". A subquery, a keyword, or nothing after
// FROM gives an empty name. DELETE FROM counts as well.
TEST(TableNameFromSql, FindsTheFirstTableAfterFrom) {
    const SqlCase cases[] = {
        {"SELECT * FROM Clients;", "Clients"},
        {"select Name from clients where City='Oslo'", "clients"},
        {"SELECT * FROM [My Table] WHERE x=1", "My Table"},
        {"SELECT * FROM [[Odd]]", "Odd"},
        {"SELECT * FROM dbo.Orders", "dbo.Orders"},
        {"SELECT * FROM [dbo].[Order Lines];", "dbo.Order Lines"},
        {"SELECT * FROM \"Quoted Name\"", "Quoted Name"},
        {"SELECT * FROM `back`", "back"},
        {"SELECT a,\rb\rFROM\rT1\rWHERE a=1", "T1"},
        {"SELECT * /* FROM Wrong */ FROM Right1", "Right1"},
        {"SELECT 'FROM' AS x FROM Real1", "Real1"},
        {"SELECT * // FROM Wrong\nFROM Right2", "Right2"},
        {"SELECT * FROM (SELECT * FROM Inner1)", ""},
        {"SELECT * FROM WHERE", ""},
        {"SELECT 1+1 AS two", ""},
        {"SELECT * FROM", ""},
        {"", ""},
        {"DELETE FROM Gone;", "Gone"},
    };
    for (const SqlCase& c : cases) {
        EXPECT_EQ(TableNameFromSql(c.sql), c.table) << c.sql;
    }
}

// A name made only of letters, digits, "_", "$" and dots stays bare. Any other name is wrapped in
// brackets, with each "]" inside doubled: "]]" becomes "[" + "]]]]" + "]".
TEST(BracketTableName, BracketsAllButPlainWordsAndDoublesTheClosingBracket) {
    TADOForm db("DB");
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"Clients", "Clients"},
        {"dbo.Order_Lines$", "dbo.Order_Lines$"},
        {"Order Lines", "[Order Lines]"},
        {"x;DELETE/**/FROM/**/t", "[x;DELETE/**/FROM/**/t]"},
        {"a] ; DROP TABLE t; --", "[a]] ; DROP TABLE t; --]"},
        {"]]", "[]]]]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BracketTableName(db, c.name), c.sql) << c.name;
    }
    // The servers take no brackets: their own quotes, doubled inside.
    EXPECT_EQ(ProviderDialect(pkOdbcPostgres).TableName("Order \"Lines\""),
              "\"Order \"\"Lines\"\"\"");
    // MariaDB doubles a backtick inside the name, and a plain dotted name such as dbo.Orders stays
    // unquoted.
    EXPECT_EQ(ProviderDialect(pkOdbcMariaDb).TableName("a` ; DROP"), "`a`` ; DROP`");
    EXPECT_EQ(ProviderDialect(pkOdbcMariaDb).TableName("dbo.Orders"), "dbo.Orders");
}

} // namespace
} // namespace kx::plugin
