// The stored-procedure actions through the test host: the embedded engine,
// which has none, and a PostgreSQL and a MariaDB procedure with input,
// input-output and output parameters through ODBC (scripts/services/).
#include "platform/data/jet/DatabaseFile.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Services.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kx::test::FakeHost;

// A database server and its procedure proc(a, INOUT b, OUT c) that also
// returns c as a row; %1 is the procedure's name.
struct Server {
    const char* name;
    const char* service;
    const char* create;
};

const Server kServers[] = {
    {"Postgres", "KX_TEST_PG_ODBC",
     "CREATE PROCEDURE %1(a integer, INOUT b integer, OUT c varchar) "
     "LANGUAGE plpgsql AS $$ BEGIN b := b + a; c := concat('done ', a); END $$"},
    {"MariaDb", "KX_TEST_MARIADB_ODBC",
     "CREATE PROCEDURE %1(IN a INT, INOUT b INT, OUT c VARCHAR(20)) BEGIN SET b = b + a; "
     "SET c = CONCAT('done ', IFNULL(a, '')); SELECT c AS c; END"},
};

class ProcedureActions : public ::testing::TestWithParam<Server> {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_database_procedure_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        FakeHost::Options o;
        o.unloadAtEnd = false; // table windows are widgets of this process's Qt
        host_ = std::make_unique<FakeHost>(o);
    }
    void TearDown() override {
        host_->message(2);
        host_.reset();
    }

    bool Exec(const std::string& action, const std::vector<std::string>& params) {
        return host_->exec(action, params);
    }
    std::string Error() const { return host_->variable("[vrnError]"); }
    std::string Var(const std::string& name) const { return host_->variable(name); }

    // Opens the server as "PG" with a fresh procedure proc_(a, INOUT b, OUT c),
    // named after the test: tests run side by side on one database.
    void OpenServer(const std::string& cs) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        proc_ = "kx_proc_" +
                QString::fromStdString(test.substr(0, test.find('/'))).toLower().toStdString();
        Exec("vrnOpenDatabase", {"PG", cs});
        EXPECT_EQ(Error(), "");
        Exec("vrnExecSQL", {"PG", "DROP PROCEDURE IF EXISTS " + proc_, ""});
        Exec("vrnExecSQL",
             {"PG", QString::fromLatin1(GetParam().create).arg(proc_.c_str()).toStdString(), ""});
        EXPECT_EQ(Error(), "");
    }

    QTemporaryDir dir_;
    std::unique_ptr<FakeHost> host_;
    std::string proc_;
};

using EmbeddedProcedures = ProcedureActions;

TEST_F(EmbeddedProcedures, EmbeddedSavedQueries) {
    const QString path = dir_.filePath("p.mdb");
    kx::data::createDatabase("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    Exec("vrnOpenDatabase", {"DB", path.toStdString()});
    ASSERT_EQ(Error(), "");
    // None yet.
    host_->variables["Names"] = "old";
    Exec("vrnGetProcedureNames", {"DB", ",", "Names"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("Names"), "");
    Exec("vrnGetProcedureParameters", {"DB", "p", ",", "Params"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("Params"), "");
    Exec("vrnAddParameter", {"DB", "a", "Integer", "Input", "", "1"});
    EXPECT_EQ(Error(), "");
    EXPECT_FALSE(Exec("vrnExecProc", {"DB", "p", ""}));
    EXPECT_EQ(Error(),
              "The Microsoft Jet database engine cannot find the input table or query 'p'.");
    Exec("vrnClearParameters", {"DB", "True"});
    EXPECT_EQ(Error(), "");

    // Saved in the file, listed, run with their parameters by name.
    Exec("vrnExecSQL", {"DB",
                        "CREATE TABLE t (n LONG);|"
                        "CREATE PROCEDURE AddOne ([x] Long, tag Text(10)) AS SELECT x + 1 AS v, "
                        "tag & '!' AS w;|"
                        "CREATE PROC AddRow (n Long) AS INSERT INTO t VALUES (n * 2)",
                        ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnGetProcedureNames", {"DB", ",", "Names"});
    EXPECT_EQ(Var("Names"), "AddOne,AddRow,");
    Exec("vrnGetProcedureParameters", {"DB", "AddOne", ";", "Params"});
    EXPECT_EQ(Var("Params"), "x;tag");
    Exec("vrnSetParameter", {"DB", "tag", "hi"});
    Exec("vrnSetParameter", {"DB", "x", "41"});
    Exec("vrnExecProc", {"DB", "AddOne", "R"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("DB.R.v"), "42");
    EXPECT_EQ(Var("DB.R.w"), "hi!");
    Exec("vrnClearParameters", {"DB", "True"});
    Exec("vrnSetParameter", {"DB", "n", "5"});
    Exec("vrnExecProc", {"DB", "AddRow", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnClearParameters", {"DB", "True"});
    // EXECUTE in SQL, with values by position.
    Exec("vrnExecSQL", {"DB", "EXECUTE AddRow 7", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnExecSQL", {"DB", "SELECT SUM(n) AS s FROM t", "S"});
    EXPECT_EQ(Var("DB.S.s"), "24");
    Exec("vrnExecSQL", {"DB", "EXEC AddOne 1, 'x' & 'y'", "E"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("DB.E.w"), "xy!");
    // A saved query runs the others, but not itself without end.
    Exec("vrnExecSQL", {"DB", "CREATE PROCEDURE Loop AS EXECUTE Loop", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnExecProc", {"DB", "Loop", ""});
    EXPECT_EQ(Error(), "Saved queries run each other too deeply (Loop).");
    Exec("vrnExecSQL", {"DB", "DROP PROCEDURE AddOne", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnGetProcedureNames", {"DB", ",", "Names"});
    EXPECT_EQ(Var("Names"), "AddRow,Loop,");
    // A view is listed among them and runs as a saved query of its own.
    Exec("vrnExecSQL", {"DB", "CREATE VIEW Doubles AS SELECT n FROM t WHERE n > 10", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnGetProcedureNames", {"DB", ",", "Names"});
    EXPECT_EQ(Var("Names"), "AddRow,Doubles,Loop,");
    Exec("vrnExecProc", {"DB", "doubles", "V"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("DB.V.n"), "14");
    Exec("vrnExecSQL", {"DB", "CREATE PROCEDURE Doubles AS SELECT 1", ""});
    EXPECT_EQ(Error(), "Object 'Doubles' already exists.");
    Exec("vrnExecSQL", {"DB", "DROP VIEW Doubles", ""});
    ASSERT_EQ(Error(), "");
    Exec("vrnGetProcedureNames", {"DB", ",", "Names"});
    EXPECT_EQ(Var("Names"), "AddRow,Loop,");
    // The store is no table of the user's.
    Exec("vrnGetTableNames", {"DB", ",", "Tables"});
    EXPECT_EQ(Var("Tables").find("kx_saved"), std::string::npos) << Var("Tables");
}

TEST_P(ProcedureActions, ParametersInAndOut) {
    std::string cs;
    KX_REQUIRE_SERVICE(cs, GetParam().service);
    OpenServer(cs);
    Exec("vrnGetProcedureNames", {"PG", ",", "Names"});
    EXPECT_EQ(Error(), "");
    EXPECT_NE(("," + Var("Names")).find("," + proc_ + ","), std::string::npos) << Var("Names");
    EXPECT_EQ(Var("Names").back(), ','); // a delimiter after the last name too
    Exec("vrnGetProcedureParameters", {"PG", proc_, ";", "Params"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("Params"), "a;b;c");

    Exec("vrnAddParameter", {"PG", "a", "Integer", "Input", "", "5"});
    Exec("vrnSetParameter", {"PG", "b", "10"});
    Exec("vrnExecProc", {"PG", proc_, ""});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("b"), "15");
    EXPECT_EQ(Var("c"), "done 5");
    EXPECT_EQ(Var("a"), ""); // inputs are not written back
    // The pending lines stay; a later line for the same name wins.
    Exec("vrnSetParameter", {"PG", "a", "7"});
    Exec("vrnExecProc", {"PG", proc_, ""});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("b"), "17");
    EXPECT_EQ(Var("c"), "done 7");
    // Rows into a result table object.
    Exec("vrnExecProc", {"PG", proc_, "Result"});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("PG.Result.c"), "done 7");
    // False keeps the output variables; the next call starts without lines.
    Exec("vrnClearParameters", {"PG", "False"});
    EXPECT_EQ(Var("b"), "17");
    EXPECT_EQ(Var("c"), "done 7");
    Exec("vrnExecProc", {"PG", proc_, ""});
    ASSERT_EQ(Error(), "");
    EXPECT_EQ(Var("c"), "done "); // a is null now
    // True empties the variables of every parameter that is not an input.
    Exec("vrnSetParameter", {"PG", "a", "1"});
    Exec("vrnSetParameter", {"PG", "b", "1"});
    Exec("vrnExecProc", {"PG", proc_, ""});
    ASSERT_EQ(Var("b"), "2");
    Exec("vrnClearParameters", {"PG", "Yes"});
    EXPECT_EQ(Var("b"), "");
    EXPECT_EQ(Var("c"), "");
    Exec("vrnExecSQL", {"PG", "DROP PROCEDURE " + proc_, ""});
}

TEST_P(ProcedureActions, FailuresRunNothing) {
    std::string cs;
    KX_REQUIRE_SERVICE(cs, GetParam().service);
    OpenServer(cs);
    host_->variables["b"] = "before";
    // A conversion error ends the action before the call.
    Exec("vrnSetParameter", {"PG", "b", "10"});
    Exec("vrnAddParameter", {"PG", "flag", "Boolean", "Input", "", "maybe"});
    EXPECT_FALSE(Exec("vrnExecProc", {"PG", proc_, ""}));
    EXPECT_EQ(Error(), "'maybe' is not a valid boolean value.");
    EXPECT_EQ(Var("b"), "before");
    Exec("vrnClearParameters", {"PG", "False"});
    // A name that would add to the call text is refused.
    const std::string call = proc_ + "(1, 2, null); DROP PROCEDURE " + proc_;
    EXPECT_FALSE(Exec("vrnExecProc", {"PG", call, ""}));
    EXPECT_EQ(Error(), "The procedure name " + call + " cannot be used in a call.");
    Exec("vrnGetProcedureParameters", {"PG", proc_, ",", "Params"});
    EXPECT_EQ(Var("Params"), "a,b,c");
    // The provider's message for a procedure that does not exist.
    Exec("vrnExecProc", {"PG", "kx_no_such_proc", ""});
    EXPECT_NE(Error(), "");
    Exec("vrnExecSQL", {"PG", "DROP PROCEDURE " + proc_, ""});
}

INSTANTIATE_TEST_SUITE_P(Servers, ProcedureActions, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
