// The plug-in's host interface as a host sees it: registration, versions,
// dispatch, error reporting and the exception guard, through FakeHost.
#include "tests/support/FakeHost.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace kx::test {
namespace {

// One registration call as the host must see it. A number of 0 is a group marker with no name and
// no kinds.
struct Expected {
    int32_t number; // 0: group marker
    const char* name;
    // Kind codes written as text, turned into bytes by Kinds.
    const char* kinds; // blank-separated kind digits
};

// The catalogue as the host must receive it, in registration order.
const Expected kCatalogue[] = {
    {0, "", ""},
    {200, "vrnOpenDatabase", "1 1"},
    {270, "vrnOpenAccessDatabase", "1 1 1"},
    {269, "vrnCreateAccessDatabase", "1 1"},
    {285, "vrnCompactAccessDatabase", "1 1"},
    {201, "vrnCloseDatabase", "1"},
    {0, "", ""},
    {202, "vrnOpenTable", "1 1 1"},
    {251, "vrnCreateTable", "1 1 1"},
    {276, "vrnCreateView", "1 1 1"},
    {252, "vrnDropTable", "1 1"},
    {203, "vrnCloseTable", "1 1"},
    {219, "vrnGetTableNames", "1 1 6"},
    {224, "vrnGetFieldNames", "1 1 1 6"},
    {231, "vrnGetFieldDefs", "1 1 1 6"},
    {250, "vrnAddField", "1 1 1 1"},
    {253, "vrnDropField", "1 1 1"},
    {274, "vrnTableExists", "1 1 6"},
    {275, "vrnFieldExists", "1 1 1 6"},
    {266, "vrnDefineRelationship", "1 1 1 1 1 1"},
    {267, "vrnEndRelationship", "1 1 1"},
    {0, "", ""},
    {216, "vrnShowGrid", "1 1 8"},
    {217, "vrnHideGrid", "1 1"},
    {218, "vrnSetGridProperties", "1 1 1"},
    {280, "vrnSetGridBackground", "1 1 5"},
    {254, "vrnSetFieldProperties", "1 1 1 1"},
    {256, "vrnSetColumnTitles", "1 1 1"},
    {257, "vrnSetColumnOrder", "1 1 1"},
    {258, "vrnSetColumnWidths", "1 1 1"},
    {259, "vrnGetColumnWidths", "1 1 6"},
    {260, "vrnSetRowHeight", "1 1 1"},
    {261, "vrnGetRowHeight", "1 1 6"},
    {281, "vrnGetGridClientInfo", "1 1 6 6"},
    {255, "vrnGetActiveField", "1 1 6"},
    {268, "vrnDefineValueList", "1 1 1 1 1 1"},
    {279, "vrnPopupValueList", "1 1 1 1 1 6"},
    {0, "", ""},
    {207, "vrnNext", "1 1"},
    {208, "vrnPrev", "1 1"},
    {209, "vrnFirst", "1 1"},
    {210, "vrnLast", "1 1"},
    {225, "vrnGotoRecord", "1 1 3"},
    {0, "", ""},
    {232, "vrnAddRecord", "1 1"},
    {233, "vrnDeleteRecord", "1 1"},
    {234, "vrnDeleteAll", "1 1"},
    {235, "vrnEmptyTable", "1 1"},
    {243, "vrnStrReplace", "1 1 1 1 1"},
    {273, "vrnRefresh", "1 1"},
    {0, "", ""},
    {240, "vrnSetAutoEdit", "1 1 1"},
    {241, "vrnSaveEdits", "1 1"},
    {242, "vrnCancelEdits", "1 1"},
    {0, "", ""},
    {205, "vrnQuery", "1 1 1"},
    {206, "vrnShowAll", "1 1"},
    {245, "vrnFind", "1 1 1 1 1"},
    {246, "vrnFindNext", "1 1"},
    {0, "", ""},
    {204, "vrnExecSQL", "1 1 1"},
    {0, "", ""},
    {222, "vrnSort", "1 1 1"},
    {223, "vrnUnSort", "1 1"},
    {220, "vrnGetIndexNames", "1 1 1 6"},
    {221, "vrnCreateIndex", "1 1 1 1 1"},
    {271, "vrnDropIndex", "1 1 1"},
    {0, "", ""},
    {262, "vrnListPrint", "1 1 1"},
    {263, "vrnListAddHeader", "1 1 1 1 1"},
    {264, "vrnListAddFooter", "1 1 1 1 1"},
    {265, "vrnListClearHeadersAndFooters", "1 1"},
    {0, "", ""},
    {283, "vrnPrintReport", "1 5 1"},
    {282, "vrnPreviewReport", "1 5 1"},
    {284, "vrnSetPreviewHints", "1"},
    {0, "", ""},
    {229, "vrnImportFromCSV", "1 1 1 1"},
    {228, "vrnExportToCSV", "1 1 1 1"},
    {226, "vrnExportToHTML", "1 1 1 1"},
    {227, "vrnExportToXML", "1 1 1 1"},
    {244, "vrnExportBlob", "1 1 1 1"},
    {247, "vrnFieldToVar", "1 1 1 6 1"},
    {248, "vrnRecordToVar", "1 1 6 1"},
    {249, "vrnVarToRecord", "1 1 1 1"},
    {0, "", ""},
    {277, "vrnGetProcedureNames", "1 1 6"},
    {278, "vrnGetProcedureParameters", "1 1 1 6"},
    {215, "vrnSetParameter", "1 1 1"},
    {213, "vrnAddParameter", "1 1 1 1 1 1"},
    {214, "vrnClearParameters", "1 1"},
    {212, "vrnExecProc", "1 1 1"},
    {0, "", ""},
    {236, "vrnSum", "1 1 1 6"},
    {237, "vrnMin", "1 1 1 6"},
    {238, "vrnMax", "1 1 1 6"},
    {239, "vrnAvg", "1 1 1 6"},
    {0, "", ""},
    {211, "vrnShowErrors", "1"},
    {272, "vrnTranslateHints", "1"},
};

// Reads blank-separated integers until the first non-number, so "" gives an empty vector. Each
// value is narrowed to uint8_t.
std::vector<uint8_t> Kinds(const char* text) {
    std::vector<uint8_t> kinds;
    std::istringstream in(text);
    int k;
    while (in >> k) {
        kinds.push_back(static_cast<uint8_t>(k));
    }
    return kinds;
}

// Runs an action that always fails now: the ID names no open database.
bool FailOnce(FakeHost& host) {
    // Returns what exec returns, which is the action's own result, not whether an error was
    // reported.
    return host.exec("vrnCloseDatabase", {"NOPE"});
}

// Every registration call is checked against kCatalogue by position. A marker has an empty hint,
// kinds {0}, lastIndex 0 and count 0. For an action, count equals the number of kinds and
// lastIndex is count - 1. 100 calls, made up of 15 markers and 85 distinct numbers, mean no number
// is registered twice, and 230 never is.
TEST(Catalogue, HostReceivesAllHundredCallsInOrder) {
    FakeHost host;
    ASSERT_EQ(host.addActions.size(), std::size(kCatalogue));
    int markers = 0;
    std::set<int32_t> numbers;
    for (size_t i = 0; i < host.addActions.size(); ++i) {
        const AddActionCall& call = host.addActions[i];
        const Expected& want = kCatalogue[i];
        SCOPED_TRACE("call " + std::to_string(i) + " " + call.name);
        EXPECT_EQ(call.number, want.number);
        EXPECT_EQ(call.hint, "");
        if (want.number == 0) {
            ++markers;
            EXPECT_EQ(call.name, ""); // no headings in the built-in strings
            EXPECT_EQ(call.kinds, std::vector<uint8_t>{0});
            EXPECT_EQ(call.lastIndex, 0);
            EXPECT_EQ(call.count, 0);
            continue;
        }
        EXPECT_EQ(call.name, want.name);
        EXPECT_EQ(call.kinds, Kinds(want.kinds));
        EXPECT_EQ(call.count, static_cast<int32_t>(call.kinds.size()));
        EXPECT_EQ(call.lastIndex, call.count - 1);
        EXPECT_NE(call.number, 230);
        numbers.insert(call.number);
    }
    EXPECT_EQ(markers, 15);
    EXPECT_EQ(numbers.size(), 85u);
    EXPECT_EQ(host.addActions.front().number, 0); // a group marker comes first
}

// After clearRecords, registering again announces all 100 calls once more, and actions still run
// afterwards.
TEST(Catalogue, RegisteringAgainAnnouncesTheCatalogueAgain) {
    FakeHost host;
    host.clearRecords();
    host.registerActions();
    EXPECT_EQ(host.addActions.size(), 100u);
    EXPECT_TRUE(host.exec("vrnShowErrors", {"True"}));
}

// A language file supplies marker headings through "number=text" lines. A '#' line and CR LF
// endings do not upset the others. Blanks before '=' do not stop the key matching, but the blank
// after '=' stays in the heading. Markers without a line keep an empty name, as headings[1] shows.
TEST(Catalogue, LanguageFileSuppliesGroupHeadings) {
    FakeHost::Options options;
    options.languageFile = "# headings\n2213=Databases\r\n2227 = Errors and hints\n";
    FakeHost host(options);
    std::vector<std::string> headings;
    for (const AddActionCall& call : host.addActions) {
        if (call.number == 0) {
            headings.push_back(call.name);
        }
    }
    ASSERT_EQ(headings.size(), 15u);
    EXPECT_EQ(headings.front(), "Databases");
    EXPECT_EQ(headings[1], "");
    EXPECT_EQ(headings.back(), " Errors and hints");
}

// The publisher must start with the fixed prefix and have something after it; the title and
// description are compared whole.
TEST(PlugIn, NamesItself) {
    FakeHost host;
    EXPECT_EQ(host.title, "KestromVarnel");
    EXPECT_EQ(host.publisher.rfind("Orvane Corp. - ", 0), 0u);
    EXPECT_GT(host.publisher.size(), std::string("Orvane Corp. - ").size());
    EXPECT_EQ(host.description, "v1.4a - Advanced Database plug-in for Kestrom. Supports Access, "
                                "MySQL, Oracle, SQLite, SQL Server, and more.");
}

// Numbered lines replace the built-in message texts, %s placeholder included, and a line without
// '=' is skipped. The description keeps its version prefix while its text comes from the file.
TEST(PlugIn, LanguageFileReplacesMessages) {
    FakeHost::Options options;
    options.languageFile = "\xEF\xBB\xBF"
                           "131=Datenbank-Plug-in\n130=Ungültige Datenbank-ID: %s\nnonsense\n";
    FakeHost host(options);
    EXPECT_EQ(host.description, "v1.4a - Datenbank-Plug-in");
    FailOnce(host);
    EXPECT_EQ(host.variable("[vrnError]"), "Ungültige Datenbank-ID: NOPE");
}

// Whether the host's version unlocks showing messages through request 9.
struct VersionCase {
    const char* label;
    bool interfaceAccess;
    // nullopt means the host answers the version request with no text at all.
    std::optional<std::string> version;
    bool showsThroughHost; // version >= 409
    // How many version requests the host must have seen by the end: 0 when the host offers no
    // interface access.
    int versionRequests;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.label;
}

class HostVersion : public ::testing::TestWithParam<VersionCase> {};

// The version is asked for at the first error and kept, so the later answer "500" is never read.
// Both errors are therefore either shown through the host or not at all. Only a whole number of
// 409 or more uses the host. "4.09", no answer, a word, or no interface access do not.
TEST_P(HostVersion, DecidesHowMessagesAreShownAndIsAskedOnce) {
    const VersionCase& c = GetParam();
    FakeHost::Options options;
    options.interfaceAccess = c.interfaceAccess;
    FakeHost host(options);
    host.version = c.version;
    FailOnce(host);
    host.version = "500"; // a changed answer is never asked for
    FailOnce(host);
    EXPECT_EQ(host.messages.size(), c.showsThroughHost ? 2u : 0u);
    EXPECT_EQ(host.requestCount(KX_REQUEST_VERSION), c.versionRequests);
    EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: NOPE");
}

// The label becomes the test name, so each case reads by its label in test output.
INSTANTIATE_TEST_SUITE_P(Cases, HostVersion,
                         ::testing::Values(VersionCase{"v409", true, "409", true, 1},
                                           VersionCase{"v410", true, "410", true, 1},
                                           VersionCase{"v408", true, "408", false, 1},
                                           VersionCase{"fraction", true, "4.09", false, 1},
                                           VersionCase{"null", true, std::nullopt, false, 1},
                                           VersionCase{"notANumber", true, "new", false, 1},
                                           VersionCase{"noInterfaceAccess", false, "409", false,
                                                       0}),
                         [](const auto& info) { return std::string(info.param.label); });

// The action returns true despite the unknown ID. The error is both stored and shown once through
// the host, since FakeHost's default answers unlock host messages.
TEST(Dispatch, UnknownDatabaseIdIsReportedAndTheActionStillSucceeds) {
    FakeHost host;
    EXPECT_TRUE(host.exec("vrnNext", {"Pwkdb", "StatementDetails"}));
    EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: Pwkdb");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Invalid database ID: Pwkdb"});
}

// Every catalogue action runs with as many empty parameters as it has kinds. setVariables is
// cleared per action, so front() is that action's first write, and it must be "" written to
// [vrnError]. Every action returns true.
TEST(Dispatch, EveryActionClearsTheErrorVariableFirstAndNeverFails) {
    FakeHost host;
    for (const Expected& a : kCatalogue) {
        if (a.number == 0) {
            continue;
        }
        SCOPED_TRACE(a.name);
        host.setVariables.clear();
        // Params has one empty text per declared kind, so no action reads past its parameters.
        const std::vector<std::string> params(Kinds(a.kinds).size(), "");
        EXPECT_TRUE(host.exec(a.number, params));
        ASSERT_FALSE(host.setVariables.empty());
        EXPECT_EQ(host.setVariables.front().name, "[vrnError]");
        EXPECT_EQ(host.setVariables.front().value, "");
        // Nothing is open, so every action but the three that need neither a
        // database nor a parameter reports something.
        const std::string name = a.name;
        if (name != "vrnShowErrors" && name != "vrnSetPreviewHints" &&
            name != "vrnTranslateHints") {
            EXPECT_NE(host.variable("[vrnError]"), "");
        }
    }
}

// An action that succeeds leaves [vrnError] empty, because the cleared value written first is
// never overwritten.
TEST(Dispatch, SucceedingActionLeavesTheErrorVariableEmpty) {
    FakeHost host;
    FailOnce(host);
    ASSERT_NE(host.variable("[vrnError]"), "");
    EXPECT_TRUE(host.exec("vrnShowErrors", {"True"}));
    EXPECT_EQ(host.variable("[vrnError]"), "");
}

// vrnTranslateHints needs no database, so it runs with none open and only clears the error left by
// the earlier failure.
TEST(Dispatch, ActionWithoutDatabaseRunsWithNothingOpen) {
    FakeHost host;
    FailOnce(host);
    ASSERT_NE(host.variable("[vrnError]"), "");
    EXPECT_TRUE(host.exec("vrnTranslateHints", {"Add=Neu"}));
    EXPECT_EQ(host.variable("[vrnError]"), "");
}

// The ID is used untrimmed; both blanks around X appear in the message.
TEST(Dispatch, ReportWithAnIdThatNamesNoDatabaseIsAnInvalidId) {
    FakeHost host;
    EXPECT_TRUE(host.exec("vrnPrintReport", {" X ", "r.rep", ""}));
    EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID:  X ");
}

// With both parameter pointers null, the ID reads as "", giving the invalid-ID message with
// nothing after the colon.
TEST(Dispatch, NullParameterPointersReadAsEmptyTexts) {
    FakeHost host;
    const char* params[] = {nullptr, nullptr};
    EXPECT_TRUE(host.kxExecAction(host.actionNumber("vrnCloseTable"), params));
    EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: ");
}

// vrnShowErrors words in order, then whether the next error is shown.
struct CounterCase {
    const char* label;
    // Words passed to vrnShowErrors, in order, before the one failing action.
    std::vector<std::string> words;
    // Whether that failure's message reaches host.messages.
    bool shown;
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.label;
}

class ErrorDisplayCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(ErrorDisplayCounter, NestsShowErrorsCalls) {
    FakeHost host;
    for (const std::string& w : GetParam().words) {
        ASSERT_TRUE(host.exec("vrnShowErrors", {w}));
    }
    FailOnce(host);
    EXPECT_EQ(host.messages.size(), GetParam().shown ? 1u : 0u);
    // Stored whether shown or not.
    EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: NOPE");
}

// Each word that is not True-like counts towards hiding errors: False, No, an unknown word, or an
// empty one. Each True-like word (True, Yes, " t " with blanks) counts back. Errors show when the
// counts are even or the True side leads. In "extraTrue" the first True has nothing to undo, yet
// the later False only evens things out, so the error is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorDisplayCounter,
    ::testing::Values(CounterCase{"none", {}, true}, CounterCase{"false", {"False"}, false},
                      CounterCase{"falseTrue", {"False", "True"}, true},
                      CounterCase{"twoFalseOneTrue", {"False", "No", "Yes"}, false},
                      CounterCase{"twoFalseTwoTrue", {"False", "No", "Yes", " t "}, true},
                      CounterCase{"extraTrue", {"True", "False"}, true},
                      CounterCase{"otherWordCountsAsFalse", {"maybe"}, false},
                      CounterCase{"emptyCountsAsFalse", {""}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Two Falses hide errors. Codes 0, 3, -1, 99 and close-all leave them hidden, and only
// KX_MESSAGE_RESET_ERROR_DISPLAY brings back the message for the next failure.
TEST(Messages, CodeOneResetsTheCounterOtherCodesChangeNothing) {
    FakeHost host;
    host.exec("vrnShowErrors", {"False"});
    host.exec("vrnShowErrors", {"False"});
    for (int32_t code : {0, 3, -1, 99, int(KX_MESSAGE_CLOSE_ALL)}) {
        host.message(code);
    }
    FailOnce(host);
    EXPECT_TRUE(host.messages.empty());
    host.message(KX_MESSAGE_RESET_ERROR_DISPLAY);
    FailOnce(host);
    EXPECT_EQ(host.messages.size(), 1u);
}

// Subroutine lists the host answers, and whether Varnel_OnError counts as defined.
struct HandlerCase {
    const char* label;
    // nullopt means the host answers the subroutine request with no list.
    std::optional<std::vector<std::string>> subroutines;
    bool defined;
};

void PrintTo(const HandlerCase& c, std::ostream* os) {
    *os << c.label;
}

class ErrorHandler : public ::testing::TestWithParam<HandlerCase> {};

// The handler name must match the whole entry, ignoring letter case but not blanks. When it is
// defined, each of the two failures sends one GoSub command. Either way the list is requested only
// at the first failure.
TEST_P(ErrorHandler, IsFoundByWholeNameInAnyLetterCase) {
    FakeHost host;
    host.subroutines = GetParam().subroutines;
    FailOnce(host);
    FailOnce(host);
    const std::vector<std::string> gosub(2, "GoSub \"Varnel_OnError\"");
    EXPECT_EQ(host.scriptCommands, GetParam().defined ? gosub : std::vector<std::string>{});
    EXPECT_EQ(host.requestCount(KX_REQUEST_SUBROUTINES), 1); // decided once
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorHandler,
    ::testing::Values(
        HandlerCase{"exact", std::vector<std::string>{"Varnel_OnError"}, true},
        HandlerCase{"upper", std::vector<std::string>{"Main", "VARNEL_ONERROR"}, true},
        HandlerCase{"lower", std::vector<std::string>{"varnel_onerror", "Other"}, true},
        HandlerCase{"prefixed", std::vector<std::string>{"My_Varnel_OnError"}, false},
        HandlerCase{"suffixed", std::vector<std::string>{"Varnel_OnErrorShow"}, false},
        HandlerCase{"spaced", std::vector<std::string>{" Varnel_OnError"}, false},
        HandlerCase{"emptyList", std::vector<std::string>{}, false},
        HandlerCase{"nullList", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Without interface access the host receives no requests at all, so the handler is never looked
// for and no GoSub is sent.
TEST(ErrorHandler, IsNeverLookedForWithoutInterfaceAccess) {
    FakeHost::Options options;
    options.interfaceAccess = false;
    FakeHost host(options);
    host.subroutines = std::vector<std::string>{"Varnel_OnError"};
    FailOnce(host);
    EXPECT_TRUE(host.scriptCommands.empty());
    EXPECT_TRUE(host.requests.empty());
}

// Without a script processor no GoSub is sent, yet the action still returns true.
TEST(ErrorHandler, RunsOnlyWithAScriptProcessor) {
    FakeHost::Options options;
    options.scriptProcessor = false;
    FakeHost host(options);
    host.subroutines = std::vector<std::string>{"Varnel_OnError"};
    EXPECT_TRUE(FailOnce(host));
    EXPECT_TRUE(host.scriptCommands.empty());
}

// The first failure finds no handler and that answer is kept, so a handler added later is never
// run.
TEST(ErrorHandler, IsDecidedOnceEvenWhenTheListChanges) {
    FakeHost host;
    FailOnce(host); // decided: absent
    host.subroutines = std::vector<std::string>{"Varnel_OnError"};
    FailOnce(host);
    EXPECT_TRUE(host.scriptCommands.empty());
}

// Hiding errors stops the message but not the handler: one GoSub is still sent.
TEST(ErrorHandler, SilencedErrorsStillRunTheHandler) {
    FakeHost host;
    host.subroutines = std::vector<std::string>{"Varnel_OnError"};
    host.exec("vrnShowErrors", {"False"});
    FailOnce(host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.scriptCommands.size(), 1u);
}

// The handler sees the outer error in [vrnError]. Its own failing action is shown but does not
// start the handler again, and leaves the inner error stored. Once the handler has returned, its
// running flag is cleared, so the next failure sends a second GoSub.
TEST(ErrorHandler, ErrorsInsideTheHandlerAreShownButDoNotStartItAgain) {
    FakeHost host;
    host.subroutines = std::vector<std::string>{"Varnel_OnError"};
    std::vector<std::string> seenByHandler;
    host.onScript = [&](const std::string&) {
        seenByHandler.push_back(host.variable("[vrnError]"));
        host.exec("vrnNext", {"INNER", "T"});
    };
    EXPECT_TRUE(FailOnce(host));
    EXPECT_EQ(seenByHandler, std::vector<std::string>{"Invalid database ID: NOPE"});
    EXPECT_EQ(host.scriptCommands.size(), 1u);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Invalid database ID: NOPE",
                                                       "Invalid database ID: INNER"}));
    EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: INNER");
    // Once it has returned, the next error starts it again.
    FailOnce(host);
    EXPECT_EQ(host.scriptCommands.size(), 2u);
}

// The show-message request throws. The guard catches it, the action returns false, and the
// exception's message replaces the stored error. Once the request no longer throws, actions return
// true again.
TEST(ExceptionGuard, AThrowingMessageCallbackMakesTheActionReturnFalse) {
    FakeHost host;
    host.throwOnRequest = KX_REQUEST_SHOW_MESSAGE;
    EXPECT_FALSE(FailOnce(host));
    // The failure was reported: first the action's own error, then the exception.
    EXPECT_EQ(host.variable("[vrnError]"), "host failure");
    host.throwOnRequest.reset();
    EXPECT_TRUE(FailOnce(host));
}

// When the GoSub throws, the action returns false. The next failure still runs the handler once,
// so the guard has released its running flag.
TEST(ExceptionGuard, AThrowingHandlerIsCaughtAndItsGuardReleased) {
    FakeHost host;
    host.subroutines = std::vector<std::string>{"Varnel_OnError"};
    host.throwOnScript = "GoSub \"Varnel_OnError\"";
    EXPECT_FALSE(FailOnce(host));
    host.throwOnScript.reset();
    host.scriptCommands.clear();
    EXPECT_TRUE(FailOnce(host));
    EXPECT_EQ(host.scriptCommands.size(), 1u); // the running flag was cleared
}

// Writing [vrnError] throws, so clearing it at the start of each action fails. Both actions return
// false without the exception reaching the host, and the close-all message afterwards must not
// throw either.
TEST(ExceptionGuard, AThrowingErrorVariableNeverReachesTheHost) {
    FakeHost host;
    host.throwOnSetVariable = "[vrnError]";
    EXPECT_FALSE(host.exec("vrnShowErrors", {"True"}));
    EXPECT_FALSE(FailOnce(host));
    host.message(KX_MESSAGE_CLOSE_ALL);
}

} // namespace
} // namespace kx::test
