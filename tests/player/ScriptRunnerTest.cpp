// The script interpreter against a host that records the commands it gets.
#include "player/ScriptRunner.h"
#include "player/PubScript.h"
#include "player/Variables.h"

#include <gtest/gtest.h>

using namespace kx::player;

namespace {

// Logs every host call as a line of text. Message box answers are taken from the front of
// buttonAnswers, or 0 when it is empty. Exit always reports closing, and only Echo counts as a
// batch command.
class RecordingHost : public ScriptHost {
public:
    QStringList log;
    QList<int> buttonAnswers;
    QString fileAnswer;
    Status gotoPage(const QString& name) override {
        log << "goto " + name;
        return {};
    }
    Status messageBox(const QString& title, const QString& text, const QString& buttons,
                      int* pressed) override {
        log << QStringLiteral("box %1/%2/%3").arg(title, text, buttons);
        *pressed = buttonAnswers.isEmpty() ? 0 : buttonAnswers.takeFirst();
        return {};
    }
    Status fileOpenBox(const QString& title, const QString& filter, const QString&, const QString&,
                       QString* chosen) override {
        log << QStringLiteral("file %1/%2").arg(title, filter);
        *chosen = fileAnswer;
        return {};
    }
    Status setMenuItemVisible(const QString& name, bool visible) override {
        log << QStringLiteral("menu %1 %2").arg(name).arg(visible);
        return {};
    }
    Status internetLink(const QString& url) override {
        log << "link " + url;
        return {};
    }
    Status exitPublication(const QString&, const QString&, bool ask, bool* closing) override {
        log << QStringLiteral("exit %1").arg(ask);
        *closing = true;
        return {};
    }
    QString itemFile(const QString&) override { return {}; }
    Status batchCommand(const ScriptCommand& c, bool* handled) override {
        *handled = c.name == "Echo";
        if (*handled) {
            log << "echo " + c.params.value(0);
        }
        return {};
    }
    Status takePendingFailure() override { return {}; }
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Page P with two subroutines. Inc appends x to N, and Loop calls itself so the recursion
        // limit can be tested. Lines end in CR LF.
        QByteArray src("NewPage=P\r\n"
                       "Subroutine=Inc\r\nSubAction=SetVar \"[N]\" \"[N]x\"\r\n"
                       "Subroutine=Loop\r\nSubAction=GoSub \"Loop\"\r\n");
        QString error;
        ASSERT_TRUE(script.parse(src, &error)) << error.toStdString();
    }
    Status run(const QStringList& lines, bool batch = false) {
        return runner.run(lines, "test", batch);
    }
    PubScript script;
    Variables vars;
    RecordingHost host;
    // Declared after the host, variables and script, so those members are built before the runner
    // is given references to them.
    ScriptRunner runner{host, vars, script};
};

} // namespace

TEST_F(ScriptRunnerTest, RunsHostCommandsWithVariablesReplaced) {
    vars.set("Page", "Customer Details");
    // The remark and the empty line make no host call. [Page] is replaced inside parameters, and
    // SetVar's variable reads back under "copy" in lower case.
    const Status s = run({".remark", "", "GotoPage \"[Page]\"", "HideMenuItem \"MenuHelp\"",
                          "ShowMenuItem \"MenuHelp\"", "SetVar \"[Copy]\" \"[Page]!\"",
                          "InternetLink \"www.example.com/contact.php\""});
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    EXPECT_EQ(host.log, QStringList({"goto Customer Details", "menu MenuHelp 0", "menu MenuHelp 1",
                                     "link www.example.com/contact.php"}));
    EXPECT_EQ(vars.value("copy"), "Customer Details!");
}

TEST_F(ScriptRunnerTest, MessageBoxAndFileOpenBoxStoreTheirAnswers) {
    // The first run gets answer 2 and skips the If body. The second gets 1 and appends "+".
    host.buttonAnswers = {2, 1};
    const QStringList del = {
        "MessageBox \"Delete Record Request\" \"Really?\" \"OK|Cancel\" \"[DelResult]\"",
        "If \"[DelResult]\" \"=\" \"1\"", "  SetVar \"[Deleted]\" \"[Deleted]+\"", "EndIf"};
    ASSERT_TRUE(run(del).ok);
    EXPECT_EQ(vars.value("DelResult"), "2");
    EXPECT_EQ(vars.value("Deleted"), "");
    ASSERT_TRUE(run(del).ok);
    EXPECT_EQ(vars.value("Deleted"), "+");

    const QStringList logo = {"FileOpenBox \"Select\" \"Pictures|*.png\" \"\" \"[FName]\" \"\"",
                              "If \"[FName]\" \"<>\" \"\"", "  SetVar \"[Logo]\" \"[FName]\"",
                              "EndIf"};
    vars.set("Logo", "old.png");
    // An empty answer stands for a cancelled dialog, and the If leaves Logo as it was.
    host.fileAnswer = "";
    ASSERT_TRUE(run(logo).ok);
    EXPECT_EQ(vars.value("Logo"), "old.png"); // cancelled: unchanged
    host.fileAnswer = "/pics/new.png";
    ASSERT_TRUE(run(logo).ok);
    EXPECT_EQ(vars.value("Logo"), "/pics/new.png");
}

TEST_F(ScriptRunnerTest, IfNestsAndElseRunsTheOtherBranch) {
    vars.set("A", "5");
    // 5 is not greater than 10, so the Else branch runs. There "5" equals "5.0" as numbers, so the
    // inner If takes its first branch.
    const Status s =
        run({"If \"[A]\" \">\" \"10\"", "  SetVar \"[R]\" \"big\"", "  If \"1\" \"=\" \"1\"",
             "    SetVar \"[Inner]\" \"ran\"", "  EndIf", "Else", "  SetVar \"[R]\" \"small\"",
             "  If \"[A]\" \"=\" \"5.0\"", "    SetVar \"[Inner]\" \"numeric\"", "  Else",
             "    SetVar \"[Inner]\" \"text\"", "  EndIf", "EndIf"});
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    EXPECT_EQ(vars.value("R"), "small");
    EXPECT_EQ(vars.value("Inner"), "numeric");
}

TEST(ScriptCompareTest, ComparesNumbersAsNumbersAndTextIgnoringCase) {
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        bool result;
    };
    // "10x" is not a number, so "9" and "10x" compare as text and "9" is not less. "1e3" and
    // "1000" compare as numbers, and so do " 7 " and "7".
    const Case cases[] = {
        {"9", "<", "10", true},    {"9", "<", "10x", false}, {"abc", "=", "ABC", true},
        {"", "<>", "", false},     {"x", "<>", "", true},    {"2", ">=", "2.0", true},
        {"-1", "<=", "-2", false}, {"b", ">", "a", true},    {"1e3", "=", "1000", true},
        {" 7 ", "=", "7", true},
    };
    for (const Case& c : cases) {
        // r starts opposite to the expected result, so compare must set it for the case to pass.
        bool r = !c.result;
        QString error;
        ASSERT_TRUE(ScriptRunner::compare(c.a, c.op, c.b, &r, &error));
        EXPECT_EQ(r, c.result) << c.a << " " << c.op << " " << c.b;
    }
    bool r = false;
    QString error;
    // An unknown operator fails the compare, and the error names it.
    EXPECT_FALSE(ScriptRunner::compare("1", "=>", "1", &r, &error));
    EXPECT_TRUE(error.contains("=>"));
}

TEST_F(ScriptRunnerTest, GoSubRunsSubroutinesAndStopsEndlessRecursion) {
    // Subroutine names match regardless of case. N goes from empty to "x" to "xx".
    ASSERT_TRUE(run({"GoSub \"Inc\"", "GoSub \"inc\""}).ok);
    EXPECT_EQ(vars.value("N"), "xx");
    // Loop calls itself without end; the runner stops it with an error.
    const Status loop = run({"GoSub \"Loop\""});
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(loop.message.contains("nested too deeply")) << loop.message.toStdString();
    const Status missing = run({"GoSub \"Nope\""});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains("no subroutine named \"Nope\""));
}

TEST_F(ScriptRunnerTest, ErrorsNameTheLineAndStopTheScript) {
    struct Case {
        QStringList lines;
        const char* expected;
    };
    const Case cases[] = {
        {{"SetVar \"[A]\" \"1\"", "Frobnicate \"x\""},
         "test, script line 2: Unknown command \"Frobnicate\""},
        {{"GotoPage \"open"}, "script line 1: a parameter of GotoPage lacks its closing quote"},
        {{"EndIf"}, "script line 1: EndIf without If"},
        {{"If \"1\" \"=\" \"1\""}, "If without EndIf"},
        {{"If \"1\" \"~\" \"1\"", "EndIf"}, "does not know the operator"},
        {{"SaveScreenshot \"x.png\""}, "Unknown command \"SaveScreenshot\""},
    };
    for (const Case& c : cases) {
        // Each case ends with a SetVar of After. Since After must stay empty, nothing runs past a
        // fault, even one found only at the end, such as If without EndIf.
        vars.set("After", "");
        QStringList lines = c.lines;
        lines << "SetVar \"[After]\" \"ran\"";
        const Status run = runner.run(lines, "test");
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.message.contains(QString::fromUtf8(c.expected)))
            << run.message.toStdString();
        EXPECT_EQ(vars.value("After"), "");
        // The same faults are found before anything runs.
        EXPECT_FALSE(runner.check(c.lines, "test").ok) << c.expected;
    }
}

TEST_F(ScriptRunnerTest, BatchCommandsOnlyInBatchScriptsAndExitStopsTheScript) {
    // In a batch script Echo goes to the host's batch handling. Exit succeeds with exitRequested
    // set and runs no later line.
    ASSERT_TRUE(run({"Echo \"hi\""}, true).ok);
    EXPECT_EQ(host.log, QStringList({"echo hi"}));
    const Status s = run({"Exit \"T\" \"Sure?\"", "SetVar \"[After]\" \"ran\""});
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.exitRequested);
    EXPECT_EQ(vars.value("After"), "");
}
