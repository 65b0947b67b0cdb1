// FakeHost: a test host for KestromVarnel.kxr. It loads the built plug-in with
// dlopen exactly as a real host does, calls its registration exports, records
// what the plug-in sends back, and answers its questions from tables the test
// fills in.
//
//   kx::test::FakeHost host;                         // fresh plug-in, registered
//   host.subroutines = {"Varnel_OnError"};           // request 5 answers
//   host.exec("vrnCloseDatabase", {"NOPE"});         // by name or by number
//   EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: NOPE");
//
// Fresh plug-in per host: every FakeHost copies the .kxr into its own new temp
// folder (keeping the name KestromVarnel.kxr) and dlopens that copy, so each
// one starts with the library's load state (no databases, counters at 0,
// version not asked) even inside one test process. The copy is dlclosed (its
// unload runs) and deleted when the FakeHost goes. A language file for the
// copy can be placed beside it through Options::languageFile.
//
// The plug-in's callbacks carry no context, so only one FakeHost may be alive
// at a time (the constructor throws otherwise). Everything runs on the
// calling thread, as in a real host.
#pragma once

#include "platform/host/KxAbi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx::test {

// The path of the built KestromVarnel.kxr.
std::string PluginPath();

struct AddActionCall {
    int32_t number;
    std::string name;
    std::string hint;
    std::vector<uint8_t> kinds; // lastIndex + 1 bytes (1 for a marker)
    int32_t lastIndex;
    int32_t count;
};

struct SetVariableCall {
    std::string name;
    std::string value;
};

struct InterfaceCall {
    int32_t code;
    std::optional<std::string> text; // what the plug-in sent (nullopt: NULL)
};

class FakeHost {
public:
    struct Options {
        bool interfaceAccess = true;             // register InterfaceAccess
        bool scriptProcessor = true;             // register ScriptProcessor
        bool registerPlugIn = true;              // call the registration exports in the constructor
        std::optional<std::string> languageFile; // KestromVarnel.lng beside the copy
        uintptr_t hostWindow = 0;
        // dlclose the copy at the end. Turn off for code that leaves something
        // registered with Qt (a type, a post routine) that points into the copy.
        bool unloadAtEnd = true;
    };

    FakeHost();
    explicit FakeHost(Options options);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // --- Tables the test sets ------------------------------------------------
    // Host variables: GetVariable answers from here (a missing name is NULL),
    // SetVariable creates or overwrites entries here.
    std::map<std::string, std::string> variables;
    // Request 5: the subroutine names, sent joined by CR LF (nullopt: NULL).
    std::optional<std::vector<std::string>> subroutines = std::vector<std::string>{};
    // Request 6: the version text (nullopt: NULL).
    std::optional<std::string> version = "409";
    // Request 7: page object name -> window id text (a missing name is NULL).
    std::map<std::string, std::string> objectWindows;
    // Runs for every ScriptProcessor command after it is recorded, e.g. to run
    // further actions from a subroutine.
    std::function<void(const std::string& command)> onScript;

    // --- Faults --------------------------------------------------------------
    // The named callback throws std::runtime_error("host failure") when called
    // with this variable name (GetVariable, SetVariable), this command
    // (ScriptProcessor) or this request code (InterfaceAccess).
    std::optional<std::string> throwOnGetVariable;
    std::optional<std::string> throwOnSetVariable;
    std::optional<std::string> throwOnScript;
    std::optional<int32_t> throwOnRequest;

    // --- Records -------------------------------------------------------------
    std::vector<AddActionCall> addActions; // every AddAction call, in order
    std::vector<SetVariableCall> setVariables;
    std::vector<std::string> scriptCommands;
    std::vector<std::string> messages;         // texts of request 9
    std::vector<InterfaceCall> requests;       // every InterfaceAccess call
    std::vector<std::string> getVariables;     // names asked for
    std::string title, publisher, description; // from kxInitPlugIn

    // Clears the records (not the tables).
    void clearRecords();

    // --- Driving the plug-in ----------------------------------------------------
    // kxInitPlugIn, kxRegisterPlugIn and the three other registrations, in the
    // host's order (the constructor does this unless Options::registerPlugIn
    // is false).
    void registerPlugIn();
    // kxRegisterPlugIn alone (again).
    void registerActions();

    // kxExecAction with one text per given parameter.
    bool exec(int32_t action, const std::vector<std::string>& params);
    // The same, with the number of the registered action of that name.
    bool exec(const std::string& actionName, const std::vector<std::string>& params);
    // kxMessage.
    void message(int32_t code);

    // The number the plug-in registered for a name; -1 when none.
    int32_t actionNumber(const std::string& actionName) const;
    // The variable's value, "" when it does not exist.
    std::string variable(const std::string& name) const;
    // How many InterfaceAccess calls carried this code.
    int requestCount(int32_t code) const;
    // The folder holding this host's copy of the plug-in.
    const std::string& pluginFolder() const { return folder_; }

    // The raw exports of the loaded copy, for tests of the interface itself.
    KxInitPlugInFn kxInitPlugIn = nullptr;
    KxRegisterPlugInFn kxRegisterPlugIn = nullptr;
    KxRegisterScriptProcessorFn kxRegisterScriptProcessor = nullptr;
    KxRegisterInterfaceAccessFn kxRegisterInterfaceAccess = nullptr;
    KxRegisterStreamAccessFn kxRegisterStreamAccess = nullptr;
    KxExecActionFn kxExecAction = nullptr;
    KxMessageFn kxMessage = nullptr;

private:
    friend struct FakeHostCallbacks;
    Options options_;
    std::string folder_;
    void* handle_ = nullptr;
};

} // namespace kx::test
