// The schema actions through the test host: tables, views, fields and indexes
// created, listed, tested and dropped on the embedded engine, and the same
// on PostgreSQL and MariaDB through ODBC (scripts/services/).
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Services.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using kx::test::FakeHost;

class SchemaActions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_database_schema_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("schema.mdb");
        kx::data::createDatabase(Jet());
        FakeHost::Options o;
        o.unloadAtEnd = false; // table windows are widgets of this process's Qt
        host_ = std::make_unique<FakeHost>(o);
        ASSERT_TRUE(Exec("vrnOpenDatabase", {"DB", path_.toStdString()}));
        ASSERT_EQ(Error(), "");
    }
    void TearDown() override {
        host_->message(2);
        host_.reset();
    }

    QString Jet() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_; }
    bool Exec(const std::string& action, const std::vector<std::string>& params) {
        return host_->exec(action, params);
    }
    std::string Error() const { return host_->variable("[vrnError]"); }
    std::string Var(const std::string& name) const { return host_->variable(name); }
    // Runs a listing or test action whose last parameter is the variable
    // "Out" and returns what it wrote there.
    std::string Result(const std::string& action, std::vector<std::string> params) {
        host_->variables.erase("Out");
        params.push_back("Out");
        Exec(action, params);
        return Var("Out");
    }
    std::string Exists(const std::string& table) { return Result("vrnTableExists", {"DB", table}); }
    std::string FieldExists(const std::string& table, const std::string& field) {
        return Result("vrnFieldExists", {"DB", table, field});
    }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<FakeHost> host_;
};

TEST_F(SchemaActions, CreatesTablesThatDescribeThemselvesInTheSameWords) {
    Exec("vrnCreateTable",
         {"DB", "Clients",
          "ID AutoInc PrimaryKey;Name String(50) Required DEFAULT=abc; Price Currency(10,2);"
          "Photo Picture;\"First Name\" String(20);"});
    ASSERT_EQ(Error(), "");
    Exec("vrnOpenTable", {"DB", "Clients", ""});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnGetFieldNames", {"DB", "Clients", ","}),
              "ID,Name,Price,Photo,\"First Name\"");
    EXPECT_EQ(Result("vrnGetFieldDefs", {"DB", "Clients", "|"}),
              "ID AutoInc PrimaryKey|Name String(50) Required Default=\"abc\"|Price Currency|"
              "Photo Picture|\"First Name\" String(20)");
    // The words read back make the same table again.
    const std::string defs = Result("vrnGetFieldDefs", {"DB", "Clients", ";"});
    Exec("vrnCreateTable", {"DB", "Copy", defs});
    ASSERT_EQ(Error(), "");
    Exec("vrnOpenTable", {"DB", "Copy", ""});
    EXPECT_EQ(Result("vrnGetFieldDefs", {"DB", "Copy", ";"}), defs);
    // A definition list without columns runs nothing and reports nothing.
    Exec("vrnCreateTable", {"DB", "Nothing", " ; "});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Exists("Nothing"), "False");
}

TEST_F(SchemaActions, ListsAndTestsTablesViewsAndFields) {
    Exec("vrnCreateTable", {"DB", "Orders", "ID Integer;Amount Float"});
    Exec("vrnCreateTable", {"DB", "My Table", "\"Some Field\" Integer"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Error(), "");
    Exec("vrnCreateView", {"DB", "Orders", "OrderView"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnGetTableNames", {"DB", ","}), "My Table,Orders,OrderView,");
    EXPECT_EQ(Result("vrnGetTableNames", {"DB", "\r\n"}), "My Table\r\nOrders\r\nOrderView\r\n");
    const struct {
        const char* name;
        const char* exists;
    } tables[] = {{"Orders", "True"},   {"orders", "True"}, {"OrderView", "True"},
                  {"My Table", "True"}, {"Nope", "False"},  {"", "False"}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(Exists(t.name), t.exists);
    }
    EXPECT_EQ(FieldExists("Orders", "amount"), "True");
    EXPECT_EQ(FieldExists("Orders", "Nope"), "False");
    EXPECT_EQ(FieldExists("Nope", "ID"), "False");
    EXPECT_EQ(FieldExists("My Table", "some field"), "True");
    EXPECT_EQ(Error(), "");
    // A taken name: string 111, nothing executed.
    Exec("vrnCreateView", {"DB", "Orders", "orderview"});
    EXPECT_EQ(Error(), "A table or view named orderview already exists.");
}

TEST_F(SchemaActions, AddsAndDropsFieldsOfOpenTables) {
    Exec("vrnCreateTable", {"DB", "T", "ID Integer;Name String(10)"});
    Exec("vrnExecSQL", {"DB", "INSERT INTO T VALUES (1, 'one')", ""});
    Exec("vrnOpenTable", {"DB", "T", ""});
    ASSERT_EQ(Error(), "");
    // A pending change of the field variable is written before the change.
    host_->variables["DB.T.Name"] = "uno";
    Exec("vrnAddField", {"DB", "T", "Qty", "Integer Required DEFAULT=7"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(FieldExists("T", "Qty"), "True");
    // The open table object shows the new column at once.
    EXPECT_EQ(Result("vrnGetFieldNames", {"DB", "T", ","}), "ID,Name,Qty");
    EXPECT_EQ(Var("DB.T.Qty"), "7");
    EXPECT_EQ(Var("DB.T.Name"), "uno");
    Exec("vrnDropField", {"DB", "T", "Name"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(FieldExists("T", "Name"), "False");
    EXPECT_EQ(Result("vrnGetFieldNames", {"DB", "T", ","}), "ID,Qty");
    // Names with blanks go in brackets.
    Exec("vrnAddField", {"DB", "T", "Due Date", "DateTime"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(FieldExists("T", "Due Date"), "True");
    Exec("vrnDropField", {"DB", "T", "Due Date"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(FieldExists("T", "Due Date"), "False");
    // The provider's message for a field that is not there.
    Exec("vrnDropField", {"DB", "T", "Nope"});
    EXPECT_NE(Error(), "");
}

TEST_F(SchemaActions, CreatesListsAndDropsIndexes) {
    Exec("vrnCreateTable", {"DB", "T", "ID Integer PrimaryKey;A Integer;\"B b\" String(5)"});
    ASSERT_EQ(Error(), "");
    Exec("vrnCreateIndex", {"DB", "T", "A;B b", "ixAB", "Unique=Yes"});
    ASSERT_EQ(Error(), "");
    Exec("vrnCreateIndex", {"DB", "T", "A", "ixA", ""});
    ASSERT_EQ(Error(), "");
    // One name per index, however many columns it has.
    const QStringList names =
        QString::fromStdString(Result("vrnGetIndexNames", {"DB", "T", ","})).split(',');
    EXPECT_EQ(names.size(), 3) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("ixAB"));
    EXPECT_TRUE(names.contains("ixA"));
    // The unique index holds.
    Exec("vrnExecSQL", {"DB", "INSERT INTO T VALUES (1, 1, 'x')", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnExecSQL", {"DB", "INSERT INTO T VALUES (2, 1, 'x')", ""});
    EXPECT_NE(Error(), "");
    Exec("vrnDropIndex", {"DB", "T", "ixAB"});
    ASSERT_EQ(Error(), "");
    Exec("vrnExecSQL", {"DB", "INSERT INTO T VALUES (2, 1, 'x')", ""});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnGetIndexNames", {"DB", "T", ","}).find("ixAB"), std::string::npos);
    EXPECT_EQ(Result("vrnGetIndexNames", {"DB", "Nope", ","}), "");
}

TEST_F(SchemaActions, DropTableClosesWhatNoLongerExists) {
    Exec("vrnCreateTable", {"DB", "T", "ID Integer"});
    Exec("vrnOpenTable", {"DB", "T", ""});
    Exec("vrnExecSQL", {"DB", "SELECT COUNT(*) AS n FROM T", "Counted"});
    Exec("vrnExecSQL", {"DB", "SELECT COUNT(*) AS n FROM T", "Other"});
    ASSERT_EQ(Error(), "");
    // A result-only table object is only closed; the database is not asked.
    Exec("vrnDropTable", {"DB", "Counted"});
    EXPECT_EQ(Error(), "");
    Exec("vrnCloseTable", {"DB", "Counted"});
    EXPECT_EQ(Error(), "The table Counted is not open.");
    EXPECT_EQ(Exists("T"), "True");
    // A real table goes, with every table object that no longer exists.
    Exec("vrnDropTable", {"DB", "T"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Exists("T"), "False");
    for (const char* table : {"T", "Other"}) {
        Exec("vrnCloseTable", {"DB", table});
        EXPECT_EQ(Error(), std::string("The table ") + table + " is not open.");
    }
    Exec("vrnDropTable", {"DB", "T"});
    EXPECT_NE(Error(), "");
}

struct Refused {
    const char* action;
    std::vector<std::string> params;
    const char* error;
};

// Names and definitions that would change the statement are refused before
// anything runs; the table keeps its columns.
TEST_F(SchemaActions, RefusesTextThatWouldChangeTheStatement) {
    Exec("vrnCreateTable", {"DB", "T", "ID Integer"});
    ASSERT_EQ(Error(), "");
    const Refused cases[] = {
        {"vrnCreateTable",
         {"DB", "x] (a INT); DROP TABLE [T", "a Integer"},
         "The name x] (a INT); DROP TABLE [T cannot be used in an SQL statement."},
        {"vrnAddField",
         {"DB", "T", "a", "Integer DEFAULT=0);DROP"},
         "The default value 0);DROP cannot be used in an SQL statement."},
        {"vrnAddField",
         {"DB", "T", "a", "INT,b"},
         "The field type INT,b cannot be used in an SQL statement."},
        {"vrnDropField",
         {"DB", "T", "ID]; DROP TABLE [T"},
         "The name ID]; DROP TABLE [T cannot be used in an SQL statement."},
        {"vrnCreateIndex",
         {"DB", "T", "ID", "i ON T (ID); DROP TABLE T; --", ""},
         "The name i ON T (ID); DROP TABLE T; -- cannot be used in an SQL statement."},
        {"vrnCreateView",
         {"DB", "T", "V\"; DROP TABLE T"},
         "The name V\"; DROP TABLE T cannot be used in an SQL statement."},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.action);
        Exec(c.action, c.params);
        EXPECT_EQ(Error(), c.error);
    }
    EXPECT_EQ(Exists("T"), "True");
    EXPECT_EQ(Result("vrnGetTableNames", {"DB", ","}), "T,");
    EXPECT_EQ(FieldExists("T", "ID"), "True");
    EXPECT_EQ(FieldExists("T", "a"), "False");
}

// PostgreSQL through ODBC: names with blanks in double quotes, the column
// schema's defaults, listing and dropping.
TEST_F(SchemaActions, PostgresThroughOdbc) {
    const char* cs = std::getenv("KX_TEST_PG_ODBC");
    if (!cs || !*cs) {
        FAIL() << "KX_TEST_PG_ODBC is not set: run scripts/test.sh, which starts "
                  "scripts/services/postgres.sh";
    }
    Exec("vrnOpenDatabase", {"PG", cs});
    ASSERT_EQ(Error(), "");
    Exec("vrnExecSQL", {"PG", "DROP TABLE IF EXISTS kx_schema_t", ""});
    Exec("vrnExecSQL", {"PG", "DROP TABLE IF EXISTS \"kx schema t\"", ""});
    Exec("vrnCreateTable", {"PG", "kx_schema_t",
                            "id Integer Required;name String(20) DEFAULT=abc;\"full name\" "
                            "String(30)"});
    ASSERT_EQ(Error(), "");
    Exec("vrnCreateTable", {"PG", "kx schema t", "n Integer"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnTableExists", {"PG", "kx_schema_t"}), "True");
    EXPECT_EQ(Result("vrnTableExists", {"PG", "kx schema t"}), "True");
    EXPECT_EQ(Result("vrnFieldExists", {"PG", "kx_schema_t", "Full Name"}), "True");
    Exec("vrnAddField", {"PG", "kx_schema_t", "qty", "Integer DEFAULT=5"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnFieldExists", {"PG", "kx_schema_t", "qty"}), "True");
    Exec("vrnCreateIndex", {"PG", "kx_schema_t", "id;full name", "kx_schema_ix", ""});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnGetIndexNames", {"PG", "kx_schema_t", ","}), "kx_schema_ix");
    Exec("vrnOpenTable", {"PG", "kx_schema_t", ""});
    ASSERT_EQ(Error(), "");
    const std::string defs = Result("vrnGetFieldDefs", {"PG", "kx_schema_t", "|"});
    EXPECT_NE(defs.find("id Integer Required"), std::string::npos) << defs;
    EXPECT_NE(defs.find("name String(20) Default="), std::string::npos) << defs;
    EXPECT_NE(defs.find("\"full name\" String(30)"), std::string::npos) << defs;
    Exec("vrnDropField", {"PG", "kx_schema_t", "qty"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnFieldExists", {"PG", "kx_schema_t", "qty"}), "False");
    EXPECT_EQ(Result("vrnGetFieldNames", {"PG", "kx_schema_t", ","}), "id,name,\"full name\"");
    Exec("vrnDropTable", {"PG", "kx_schema_t"});
    ASSERT_EQ(Error(), "");
    Exec("vrnDropTable", {"PG", "kx schema t"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Result("vrnTableExists", {"PG", "kx_schema_t"}), "False");
    Exec("vrnCloseTable", {"PG", "kx_schema_t"});
    EXPECT_EQ(Error(), "The table kx_schema_t is not open.");
}

// --- One table of schema steps over every server ----------------------------

struct Backend {
    const char* name;
    const char* service; // nullptr: the embedded engine in a file of the test's own
    char open;           // how the backend encloses a name: '[', '"' or '`'
};

const Backend kBackends[] = {
    {"Embedded", nullptr, '['},
    {"PostgresOdbc", "KX_TEST_PG_ODBC", '"'},
    {"MariaDbOdbc", "KX_TEST_MARIADB_ODBC", '`'},
};

// One action and what it must give on each backend (embedded, PostgreSQL,
// MariaDB; nullptr: as on the embedded engine). An action whose last
// parameter is "Out" gives what it wrote there; action "=" gives the host
// variable named by its one parameter; any other gives [vrnError], where "!"
// stands for any error. An expected "*" takes whatever the step gives as
// {last} for the steps after it. In parameters and results {a} is a table
// name with a blank, {b} a plain one, {v} a view and {i} an index name, all
// of this run; {A} and {V} are {a} and {v} enclosed the backend's way.
struct SchemaStep {
    const char* action;
    std::vector<std::string> params;
    std::array<const char*, 3> expected;
};

class SchemaOnEveryServer : public ::testing::TestWithParam<Backend> {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_database_schema_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        std::string cs;
        if (GetParam().service) {
            QString text;
            KX_REQUIRE_SERVICE(text, GetParam().service);
            cs = text.toStdString();
        } else {
            ASSERT_TRUE(dir_.isValid());
            const QString path = dir_.filePath("servers.mdb");
            kx::data::createDatabase("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
            cs = path.toStdString();
        }
        FakeHost::Options o;
        o.unloadAtEnd = false;
        host_ = std::make_unique<FakeHost>(o);
        ASSERT_TRUE(host_->exec("vrnOpenDatabase", {"DB", cs}));
        ASSERT_EQ(host_->variable("[vrnError]"), "");
        // Tests of other programs may use the same server at the same time.
        const std::string run =
            QString::number(QRandomGenerator::global()->generate(), 36).toStdString();
        names_ = {{"{a}", "kx t" + run},
                  {"{b}", "kx_b" + run},
                  {"{v}", "kx v" + run},
                  {"{i}", "kx_i" + run}};
        names_.push_back({"{A}", Enclose(names_[0].second)});
        names_.push_back({"{V}", Enclose(names_[2].second)});
        names_.push_back({"{last}", ""});
    }
    void TearDown() override {
        if (!host_) {
            return;
        }
        // Whatever a failed step left behind on a shared server.
        host_->exec("vrnExecSQL", {"DB", Fill("DROP VIEW {V}"), ""});
        for (const char* table : {"{a}", "{b}"}) {
            host_->exec("vrnDropTable", {"DB", Fill(table)});
        }
        host_->message(2);
        host_.reset();
    }

    std::string Enclose(const std::string& name) const {
        const char open = GetParam().open;
        const char close = open == '[' ? ']' : open;
        return open + name + close;
    }
    std::string Fill(std::string text) const {
        for (const auto& [mark, name] : names_) {
            for (size_t at = text.find(mark); at != std::string::npos;
                 at = text.find(mark, at + name.size())) {
                text.replace(at, mark.size(), name);
            }
        }
        return text;
    }
    // What step gives on this backend (see SchemaStep).
    std::string Run(const SchemaStep& step) {
        std::vector<std::string> params{"DB"};
        for (const std::string& p : step.params) {
            params.push_back(Fill(p));
        }
        if (std::string(step.action) == "=") {
            return host_->variable(params[1]);
        }
        host_->variables.erase("Out");
        host_->exec(step.action, params);
        if (params.back() == "Out") {
            return host_->variable("Out");
        }
        const std::string error = host_->variable("[vrnError]");
        return error.empty() ? "" : "!" + error;
    }

    QTemporaryDir dir_;
    std::unique_ptr<FakeHost> host_;
    std::vector<std::pair<std::string, std::string>> names_;
};

TEST_P(SchemaOnEveryServer, RunsTheSchemaActionsInItsOwnSyntax) {
    const char* const words =
        "id AutoInc PrimaryKey;s String(20) Required DEFAULT=abc;n Integer Key;si SmallInt;"
        "w Word;f Float;c Currency;b BCD(2);l Boolean DEFAULT=True;d Date;t Time;dt DateTime;"
        "m Memo;p Picture;bi BigInt";
    const SchemaStep steps[] = {
        // Every field word makes a column that describes itself in the same word.
        {"vrnCreateTable", {"{a}", words}, {""}},
        {"vrnTableExists", {"{a}", "Out"}, {"True"}},
        {"vrnOpenTable", {"{a}", ""}, {""}},
        {"vrnGetFieldDefs",
         {"{a}", "|", "Out"},
         {// Jet takes Word and BCD as written, and has one date-time type.
          "id AutoInc PrimaryKey|s String(20) Required Default=\"abc\"|n Integer|si SmallInt|"
          "w String(255)|f Float|c Currency|b String(255)|l Boolean Default=-1|d DateTime|"
          "t DateTime|dt DateTime|m Memo|p Picture|bi Integer",
          "id AutoInc PrimaryKey|s String(20) Required Default=\"abc\"|n Integer|si SmallInt|"
          "w Integer|f Float|c FMTBcd(4)|b FMTBcd(2)|l Boolean Default=true|d Date|t Time|"
          "dt DateTime|m Memo|p Picture|bi BigInt",
          "id AutoInc PrimaryKey|s String(20) Required Default=\"abc\"|n Integer|si SmallInt|"
          "w SmallInt|f Float|c FMTBcd(4)|b FMTBcd(2)|l Boolean Default=1|d Date|t Time|"
          "dt DateTime|m Memo|p Picture|bi BigInt"}},
        // The words read back make the same table again.
        {"vrnGetFieldDefs", {"{a}", ";", "Out"}, {"*"}},
        {"vrnCreateTable", {"{b}", "{last}"}, {""}},
        {"vrnOpenTable", {"{b}", ""}, {""}},
        {"vrnGetFieldDefs", {"{b}", ";", "Out"}, {"{last}"}},
        {"vrnDropTable", {"{b}"}, {""}},
        {"vrnExecSQL",
         {"INSERT INTO {A} (s, n, l, c, dt) VALUES ('x', 7, TRUE, 12.5, '2024-03-05 10:20:30')",
          ""},
         {""}},
        // Names with a blank in the statements that reload a table.
        {"vrnQuery", {"{a}", "n = 7"}, {""}},
        {"=", {"DB.{a}.s"}, {"x"}},
        {"=", {"DB.{a}.id"}, {"1"}},
        {"=", {"DB.{a}.l"}, {"True"}},
        {"=", {"DB.{a}.c"}, {"12.50", "12.5", "12.5"}},
        {"=", {"DB.{a}.dt"}, {"5 Mar 2024 10:20:30"}},
        {"vrnQuery", {"{a}", "n = 8"}, {""}},
        {"=", {"DB.{a}.s"}, {""}},
        {"vrnShowAll", {"{a}"}, {""}},
        {"=", {"DB.{a}.s"}, {"x"}},
        {"vrnEmptyTable", {"{a}"}, {""}},
        {"vrnExecSQL", {"SELECT COUNT(*) AS n FROM {A}", "Count"}, {""}},
        {"=", {"DB.Count.n"}, {"0"}},
        // Indexes: made, listed and dropped in each server's syntax.
        {"vrnCreateIndex", {"{a}", "s;n", "{i}", "Unique=Yes"}, {""}},
        {"vrnGetIndexNames",
         {"{a}", ",", "Out"},
         {"PrimaryKey,{i}", "{a}_pkey,{a}_n_idx,{i}", "{i},PRIMARY,n"}},
        {"vrnDropIndex", {"{a}", "{i}"}, {""}},
        {"vrnGetIndexNames",
         {"{a}", ",", "Out"},
         {"PrimaryKey", "{a}_pkey,{a}_n_idx", "PRIMARY,n"}},
        // Fields with a blank, added and dropped while the table is open.
        {"vrnAddField", {"{a}", "Due Date", "DateTime"}, {""}},
        {"vrnFieldExists", {"{a}", "Due Date", "Out"}, {"True"}},
        {"vrnGetFieldNames",
         {"{a}", ",", "Out"},
         {"id,s,n,si,w,f,c,b,l,d,t,dt,m,p,bi,\"Due Date\""}},
        {"vrnDropField", {"{a}", "Due Date"}, {""}},
        {"vrnFieldExists", {"{a}", "Due Date", "Out"}, {"False"}},
        // Views with a blank.
        {"vrnCreateView", {"{a}", "{v}"}, {""}},
        {"vrnTableExists", {"{v}", "Out"}, {"True"}},
        {"vrnExecSQL", {"DROP VIEW {V}", ""}, {""}},
        {"vrnDropTable", {"{a}"}, {""}},
        {"vrnTableExists", {"{a}", "Out"}, {"False"}},
        // Several PrimaryKey fields make one key on the servers, beside an
        // AutoInc field that MariaDB gives a key of its own.
        {"vrnCreateTable", {"{b}", "a Integer PrimaryKey;b Integer PrimaryKey;x AutoInc"}, {""}},
        {"vrnDropTable", {"{b}"}, {""}},
        // A primary index on a table that had none.
        {"vrnCreateTable", {"{b}", "k Integer Required;v String(5)"}, {""}},
        {"vrnCreateIndex", {"{b}", "k", "{i}", "PrimaryIndex=Yes"}, {""}},
        {"vrnOpenTable", {"{b}", ""}, {""}},
        {"vrnGetFieldDefs", {"{b}", "|", "Out"}, {"k Integer Required PrimaryKey|v String(5)"}},
        {"vrnDropTable", {"{b}"}, {""}},
    };
    size_t backend = 0;
    while (std::string(kBackends[backend].name) != GetParam().name) {
        ++backend;
    }
    for (size_t n = 0; n < std::size(steps); ++n) {
        const SchemaStep& step = steps[n];
        SCOPED_TRACE("step " + std::to_string(n + 1) + ": " + step.action + " " +
                     (step.params.empty() ? "" : step.params[0]));
        const char* expected = step.expected[backend] ? step.expected[backend] : step.expected[0];
        const std::string got = Run(step);
        if (std::string(expected) == "*") {
            names_.back().second = got;
        } else if (std::string(expected) == "!") {
            EXPECT_EQ(got.substr(0, 1), "!") << got;
        } else {
            EXPECT_EQ(got, Fill(expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, SchemaOnEveryServer, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
