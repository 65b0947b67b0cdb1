// Dispatch, error reporting and the registry with databases registered
// directly, which no action can open yet. The host link is this test's own
// callbacks; the host answers version 408, so RequireHostVersion refuses and
// messages go to standard error (the plug-in's own application has no display).
#include "plugin/host/Dispatch.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/host/Lifecycle.h"
#include "plugin/objects/DatabaseRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace kx::plugin {
namespace {

// Host variables as the test's callbacks keep them. g_written records every name written, repeats
// included, so a test can check exactly which variables an action touched.
std::map<std::string, std::string> g_variables;
std::vector<std::string> g_written; // names given to SetVariable, in order

void TestSetVariable(const char* name, const char* value) {
    g_variables[name] = value;
    g_written.push_back(name);
}

// Returns a strdup copy of the stored text, or nullptr for a name never written; the copy is
// handed to the caller.
void TestGetVariable(const char* name, char** result) {
    auto it = g_variables.find(name);
    *result = it == g_variables.end() ? nullptr : strdup(it->second.c_str());
}

// g_objectWindows maps object names to the text the host answers; g_objectsAskedFor logs each name
// requested.
std::map<std::string, std::string> g_objectWindows;
std::vector<std::string> g_objectsAskedFor;

// The version request is answered with "408". For the object-window request, *text holds the name
// on entry. That name is freed here and replaced by the mapped answer, or by nullptr for an
// unmapped name. Other codes leave *text as it was.
void TestInterfaceAccess(int32_t code, char** text) {
    if (code == KX_REQUEST_VERSION) {
        *text = strdup("408");
    } else if (code == KX_REQUEST_OBJECT_WINDOW) {
        g_objectsAskedFor.push_back(*text ? *text : "(null)");
        auto it = g_objectWindows.find(*text ? *text : "");
        std::free(*text);
        *text = it == g_objectWindows.end() ? nullptr : strdup(it->second.c_str());
    }
}

// Each test registers the plug-in with these callbacks and clears the variable records. It then
// starts with exactly two databases, "PWKDB" and "Second", in that order. TearDown closes them all
// so nothing carries over.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPlugIn(nullptr, 0, &TestGetVariable, &TestSetVariable);
        Host().interfaceAccess = &TestInterfaceAccess;
        g_variables.clear();
        g_written.clear();
        Databases().CloseAll();
        Databases().Add(std::make_unique<TADOForm>("PWKDB"));
        Databases().Add(std::make_unique<TADOForm>("Second"));
    }
    void TearDown() override { Databases().CloseAll(); }

    // Builds the pointer array ExecAction takes. The pointers stay valid during the call because
    // params, taken by value, lives until Exec returns. No terminating null is added.
    bool Exec(int32_t number, std::vector<std::string> params) {
        std::vector<const char*> pointers;
        for (const std::string& p : params) {
            pointers.push_back(p.c_str());
        }
        return ExecAction(number, pointers.data());
    }
    // operator[] inserts an empty entry for a variable never written, so Error() then returns an
    // empty string.
    static std::string Error() { return g_variables["[vrnError]"]; }
};

// Find ignores letter case, including non-ASCII letters such as Ä, and needs the whole ID ("PWKD"
// fails). It returns the same pointers the registry lists, in registration order. Close answers
// false for an unknown ID.
TEST_F(DispatchTest, RegistryFindsIdsInAnyLetterCaseInOrder) {
    EXPECT_EQ(Databases().Find("pwkdb"), Databases().Databases()[0]);
    EXPECT_EQ(Databases().Find("SECOND"), Databases().Databases()[1]);
    EXPECT_EQ(Databases().Find("PWKD"), nullptr);
    Databases().Add(std::make_unique<TADOForm>("Ärzte"));
    EXPECT_NE(Databases().Find("äRZTE"), nullptr);
    EXPECT_FALSE(Databases().Close("nope"));
    EXPECT_TRUE(Databases().Close("second"));
    EXPECT_EQ(Databases().Count(), 2u);
}

// Each action finds the database, but table Details is not open. The action still returns true and
// stores the error. When a result variable is named it is written: "0" for the sum and average, ""
// otherwise. [Var] is never touched.
TEST_F(DispatchTest, TableActionsOnATableThatIsNotOpen) {
    struct Case {
        int32_t number;
        std::vector<std::string> params;
        const char* resultVariable; // nullptr: nothing written
        const char* result;
    };
    const Case cases[] = {
        {207, {"pwkdb", "Details"}, nullptr, ""},
        {236, {"PWKDB", "Details", "Amount", "[Sum]"}, "[Sum]", "0"},
        {239, {"PWKDB", "Details", "Amount", "[Avg]"}, "[Avg]", "0"},
        {255, {"PWKDB", "Details", "[Field]"}, "[Field]", ""},
        {259, {"PWKDB", "Details", "[Widths]"}, "[Widths]", ""},
        {261, {"PWKDB", "Details", "[Height]"}, "[Height]", ""},
        {247, {"PWKDB", "Details", "F", "[Var]", ""}, nullptr, ""},
    };
    // [Var] is reset to "kept" before every case, so a write by the case that names [Var] as its
    // target would show up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        g_variables.clear();
        g_variables["[Var]"] = "kept";
        EXPECT_TRUE(Exec(c.number, c.params));
        EXPECT_EQ(Error(), "The table Details is not open.");
        if (c.resultVariable) {
            ASSERT_EQ(g_variables.count(c.resultVariable), 1u);
            EXPECT_EQ(g_variables[c.resultVariable], c.result);
        }
        EXPECT_EQ(g_variables["[Var]"], "kept");
    }
}

// The registered databases have no connection: the operation is reached and
// the closed connection answers.
TEST_F(DispatchTest, DatabaseActionsReachTheirOperation) {
    // 219 gets as far as the closed connection and writes no [Names]. For 282 the leading blank is
    // not trimmed, so " pwkdb" matches no registered ID.
    EXPECT_TRUE(Exec(219, {"pwkdb", ",", "[Names]"}));
    EXPECT_EQ(Error(), "Operation is not allowed when the object is closed.");
    EXPECT_EQ(g_variables.count("[Names]"), 0u);
    EXPECT_TRUE(Exec(282, {" pwkdb", "r.rep", ""})); // not blank: an ID, and not found
    EXPECT_EQ(Error(), "Invalid database ID:  pwkdb");
    EXPECT_TRUE(Exec(251, {"Second", "T", "A TEXT"}));
    EXPECT_EQ(Error(), "Operation is not allowed when the object is closed.");
}

// Opening under an ID that is already registered, matched regardless of case, ignores the
// connection text. It writes only the cleared error variable and adds no database.
TEST_F(DispatchTest, OpeningAnIdThatIsOpenDoesNothing) {
    for (int32_t number : {200, 270}) {
        g_written.clear();
        EXPECT_TRUE(Exec(number, {"PwKdB", "Provider=Other", ""}));
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(g_written, std::vector<std::string>{"[vrnError]"});
    }
    EXPECT_EQ(Databases().Count(), 2u);
}

// The database ID is checked before the number is routed: 230 with a known ID does nothing, and
// with an unknown ID it reports the invalid ID.
TEST_F(DispatchTest, NumberWithoutRouteDoesNothingOnceTheDatabaseIsFound) {
    EXPECT_TRUE(Exec(230, {"PWKDB"}));
    EXPECT_EQ(Error(), "");
    EXPECT_TRUE(Exec(230, {"NOPE"}));
    EXPECT_EQ(Error(), "Invalid database ID: NOPE");
}

// Closing removes the database, so a second close reports an invalid ID. The close-all message
// empties the registry, including a database added directly.
TEST_F(DispatchTest, CloseDatabaseAndCloseAllFreeTheDatabases) {
    EXPECT_TRUE(Exec(201, {"second"}));
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Databases().Find("Second"), nullptr);
    EXPECT_TRUE(Exec(201, {"second"}));
    EXPECT_EQ(Error(), "Invalid database ID: second");

    Databases().Add(std::make_unique<TADOForm>("Third"));
    HandleMessage(KX_MESSAGE_CLOSE_ALL);
    EXPECT_EQ(Databases().Count(), 0u);
    EXPECT_TRUE(Exec(207, {"PWKDB", "T"}));
    EXPECT_EQ(Error(), "Invalid database ID: PWKDB");
}

// Both number readers trim blanks and keep negative values. Unreadable or empty text gives 0 for a
// record number but 1 for a line number. SqlParam turns each '|' into a carriage return and CR LF
// into one CR. A line feed straight after '|' is dropped, while a lone line feed is kept.
TEST_F(DispatchTest, ParameterConversions) {
    struct IntCase {
        const char* text;
        int32_t record, line;
    };
    const IntCase ints[] = {{"12", 12, 12}, {"x", 0, 1}, {"", 0, 1}, {" 7 ", 7, 7}, {"-3", -3, -3}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RecordNumberParam(c.text), c.record);
        EXPECT_EQ(LineNumberParam(c.text), c.line);
    }
    struct SqlCase {
        const char* text;
        const char* sql;
    };
    const SqlCase sqls[] = {
        {"a|b", "a\rb"},   {"a\r\nb|c", "a\rb\rc"}, {"a||b", "a\r\rb"},
        {"a|\nb", "a\rb"}, {"a\nb", "a\nb"},
    };
    for (const SqlCase& c : sqls) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SqlParam(c.text), c.sql);
    }
}

// The test host answers 408, so the check fails and the refusal message is stored as the error.
TEST_F(DispatchTest, RequireHostVersionRefusesBelow409) {
    EXPECT_EQ(HostVersion(), 408);
    EXPECT_FALSE(RequireHostVersion());
    EXPECT_EQ(Error(), "This feature requires Kestrom 4.0.9 or higher.");
}

// The answer must be a whole number; a partial number such as "12a", "0" or no answer gives 0.
// Every call asks the host again, in the order made, with no caching.
TEST_F(DispatchTest, PageObjectWindowAsksTheHostByName) {
    g_objectWindows = {{"GridRect", "12345"}, {"Missing", "0"}, {"Odd", "12a"}};
    g_objectsAskedFor.clear();
    EXPECT_EQ(PageObjectWindow("GridRect"), 12345);
    EXPECT_EQ(PageObjectWindow("Missing"), 0);
    EXPECT_EQ(PageObjectWindow("Odd"), 0);
    EXPECT_EQ(PageObjectWindow("Unknown"), 0);
    EXPECT_EQ(g_objectsAskedFor,
              (std::vector<std::string>{"GridRect", "Missing", "Odd", "Unknown"}));
}

// A std exception's message is reported as it is. An empty message, and an exception of unknown
// type, both report "Unknown error.".
TEST_F(DispatchTest, ExceptionsAreReportedWithTheirMessage) {
    struct Case {
        const char* message;
        const char* reported;
    };
    const Case cases[] = {
        {"Provider: Syntax error in FROM clause.", "Provider: Syntax error in FROM clause."},
        {"", "Unknown error."},
    };
    for (const Case& c : cases) {
        ReportException(std::runtime_error(c.message));
        EXPECT_EQ(Error(), c.reported);
    }
    ReportUnknownException();
    EXPECT_EQ(Error(), "Unknown error.");
}

// Only the text up to the first ": " is removed ("a: b: c" keeps "b: c"). If nothing remains, or
// the message is empty, "Unknown error." is reported. A message without that separator is kept
// whole.
TEST_F(DispatchTest, DataSetErrorsLoseTheirComponentName) {
    struct Case {
        const char* message;
        const char* reported;
    };
    const Case cases[] = {
        {"ADOQuery1: Field 'X' not found", "Field 'X' not found"},
        {"ADOQuery1: ", "Unknown error."},
        {"a: b: c", "b: c"},
        {"no component", "no component"},
        {"", "Unknown error."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataSetErrorMessage(c.message), c.reported);
    }
}

// Each %s takes the next argument, and a missing argument becomes empty. %% gives a single %.
// Inserted text is not scanned again, and a lone % at the end is kept.
TEST_F(DispatchTest, FormatMessageFillsPlaceholdersInTurn) {
    EXPECT_EQ(FormatMessage("Invalid database ID: %s", {"X"}), "Invalid database ID: X");
    EXPECT_EQ(FormatMessage("%s and %s", {"a", "b"}), "a and b");
    EXPECT_EQ(FormatMessage("%s and %s", {"a"}), "a and ");
    EXPECT_EQ(FormatMessage("100%% %s", {"%s"}), "100% %s");
    EXPECT_EQ(FormatMessage("trailing %", {}), "trailing %");
}

// RunGuarded catches both std exceptions and other thrown values such as an int, and reports them
// the way ReportException and ReportUnknownException do.
TEST_F(DispatchTest, RunGuardedReportsWhatTheWorkThrows) {
    RunGuarded([] { throw std::runtime_error("Grid click failed"); });
    EXPECT_EQ(Error(), "Grid click failed");
    RunGuarded([] { throw 42; });
    EXPECT_EQ(Error(), "Unknown error.");
}

} // namespace
} // namespace kx::plugin
