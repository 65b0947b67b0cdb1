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

class JetSqlSemantics : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "kx_jet_sql_semantics_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir_.isValid());
        host_.variables["[PubDir]"] = dir_.path().toStdString();
        const std::string path = QDir(dir_.path()).filePath("j.mdb").toStdString();
        ASSERT_TRUE(host_.exec("vrnCreateAccessDatabase", {path, ""}));
        ASSERT_EQ(Error(), "");
        ASSERT_TRUE(host_.exec("vrnOpenAccessDatabase", {"DB", "j.mdb", ""}));
        ASSERT_EQ(Error(), "");
        Exec("CREATE TABLE one (id INTEGER, n INTEGER, name TEXT(20), d DATETIME, b BIT)");
        Exec("INSERT INTO one VALUES (1, NULL, 'Ann', #2024-03-05 13:30:00#, True)");
    }

    void TearDown() override {
        host_.exec("vrnCloseDatabase", {"DB"});
        host_.message(2);
        QLocale::setDefault(QLocale::c());
    }

    std::string Error() const { return host_.variable("[vrnError]"); }

    void Exec(const std::string& sql) {
        host_.exec("vrnExecSQL", {"DB", sql, ""});
        ASSERT_EQ(Error(), "") << sql;
    }

    // The value of expression e, as text, or the error it raised.
    std::string Eval(const std::string& e) {
        host_.variables.erase("DB.R.v");
        host_.exec("vrnExecSQL", {"DB", "SELECT " + e + " AS v FROM one", "R"});
        if (!Error().empty())
            return "error: " + Error();
        return host_.variable("DB.R.v");
    }

    static FakeHost::Options HostOptions() {
        FakeHost::Options o;
        o.unloadAtEnd = false;
        return o;
    }

    QTemporaryDir dir_;
    FakeHost host_{HostOptions()};
};

struct Row {
    const char* expression;
    const char* expected;
};

TEST_F(JetSqlSemantics, ExpressionsGiveJetsAnswers) {
    const Row rows[] = {
        {"'a' & Null & 'b'", "ab"},
        {"'a' + 'b'", "ab"},
        {"#2024-03-05# + 30", "4/4/24"},
        {"Hex(255)", "FF"},
        {"True + 0", "-1"},
        {"7 \\ 2", "3"},
        {"-7 \\ 2", "-3"},
        {"5 Mod 3", "2"},
        {"Round(2.5)", "2"},
        {"7 / 2", "3.5"},
        {"1 = 1", "-1"},
        {"name = 'ANN'", "-1"},
        {"n + 1", ""},
        {"d", "3/5/24 1:30:00 PM"},
        {"b", "True"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Eval(r.expression), r.expected) << r.expression;
}

} // namespace
