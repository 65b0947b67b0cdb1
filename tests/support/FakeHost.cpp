/*
 * Loads a private copy of the plug-in library and plays the host's side of its C interface. The
 * constructor copies the library into a fresh temp folder, dlopens it, resolves each export
 * through Symbol and then, by default, runs registerPlugIn, which hands the plug-in the static
 * FakeHostCallbacks functions. Those callbacks carry no context, so they reach the live FakeHost
 * through the file-wide g_current, which the constructor sets once every export is resolved and
 * the destructor clears. Each callback records its call, throws if the test armed a fault for that
 * input, and then answers from the host's tables, while tests drive the plug-in through exec and
 * message and read the records back.
 */
#include "tests/support/FakeHost.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kx::test {

namespace {

// The one live host; while it is null the callbacks return without recording, and GetVariable
// answers nullptr, as happens for a copy left loaded after its host ended.
FakeHost* g_current = nullptr;

// Answers go out as malloc blocks of size() + 1 bytes including the terminating NUL, the same
// allocator this file uses with std::free on blocks it takes over from the plug-in.
char* Copy(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

// Thrown from inside a callback when the test armed a fault for that input, so the exception
// leaves the callback into the plug-in's own code.
[[noreturn]] void Fail() {
    throw std::runtime_error("host failure");
}

// A missing export throws with its name, which stops the constructor before g_current is set and
// before any registration runs.
template <class Fn> Fn Symbol(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        throw std::runtime_error(std::string("export missing: ") + name);
    }
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

std::string PluginPath() {
    return KX_TEST_PLUGIN_PATH;
}

// Static functions handed to the plug-in as callbacks; as a friend of FakeHost they reach its
// records and tables only through g_current.
struct FakeHostCallbacks {
    static void KX_CALL AddAction(int32_t number, const char* name, const char* hint,
                                  const uint8_t* kinds, int32_t lastIndex, int32_t count) {
        AddActionCall call{number, name ? name : "", hint ? hint : "", {}, lastIndex, count};
        // kinds is read as lastIndex + 1 bytes, so lastIndex 2 copies kinds[0], kinds[1] and
        // kinds[2].
        call.kinds.assign(kinds, kinds + lastIndex + 1);
        if (!g_current) {
            return;
        }
        g_current->addActions.push_back(std::move(call));
    }

    // Records the name first, so a call that then throws still shows up in getVariables; otherwise
    // answers with a fresh copy of the value, or nullptr when the name is not in variables.
    static void KX_CALL GetVariable(const char* name, char** result) {
        if (!g_current) { // a copy left loaded after its host ended
            *result = nullptr;
            return;
        }
        FakeHost& h = *g_current;
        h.getVariables.push_back(name);
        // Comparing an empty optional with a name is false, so no fault fires unless the test set
        // one.
        if (h.throwOnGetVariable == name) {
            Fail();
        }
        auto it = h.variables.find(name);
        *result = it == h.variables.end() ? nullptr : Copy(it->second);
    }

    static void KX_CALL SetVariable(const char* name, const char* value) {
        if (!g_current) {
            return;
        }
        FakeHost& h = *g_current;
        // Recorded before the fault check and the table write, so a SetVariable that throws is
        // logged but leaves variables unchanged.
        h.setVariables.push_back({name, value});
        if (h.throwOnSetVariable == name) {
            Fail();
        }
        h.variables[name] = value;
    }

    static void KX_CALL ScriptProcessor(const char* command) {
        if (!g_current) {
            return;
        }
        FakeHost& h = *g_current;
        h.scriptCommands.push_back(command);
        if (h.throwOnScript == command) {
            Fail();
        }
        // onScript runs after the command is recorded, so any commands it triggers appear after
        // this one in scriptCommands.
        if (h.onScript) {
            h.onScript(command);
        }
    }

    static void KX_CALL InterfaceAccess(int32_t code, char** text) {
        if (!g_current) {
            return;
        }
        FakeHost& h = *g_current;
        // Keeps a copy of what the plug-in sent (nullopt for NULL) before answer frees or replaces
        // *text.
        h.requests.push_back(
            {code, *text ? std::optional<std::string>(*text) : std::optional<std::string>()});
        if (h.throwOnRequest == code) {
            Fail();
        }
        auto answer = [text](const std::optional<std::string>& value) {
            std::free(*text); // the plug-in's block is the host's now
            *text = value ? Copy(*value) : nullptr;
        };
        switch (code) {
        // Joins with CR LF between names: {"A", "B"} gives "A\r\nB", an empty vector gives "", and
        // a nullopt table answers nullptr.
        case KX_REQUEST_SUBROUTINES: {
            std::optional<std::string> list;
            if (h.subroutines) {
                list.emplace();
                for (size_t i = 0; i < h.subroutines->size(); ++i) {
                    *list += (i ? "\r\n" : "") + (*h.subroutines)[i];
                }
            }
            answer(list);
            break;
        }
        case KX_REQUEST_VERSION:
            answer(h.version);
            break;
        case KX_REQUEST_OBJECT_WINDOW: {
            // A NULL name counts as not found, so the answer is nullptr.
            auto it = *text ? h.objectWindows.find(*text) : h.objectWindows.end();
            answer(it == h.objectWindows.end() ? std::nullopt
                                               : std::optional<std::string>(it->second));
            break;
        }
        // Only records the text; answer is not called, so *text is left with the plug-in, as it is
        // for any unlisted code.
        case KX_REQUEST_SHOW_MESSAGE:
            h.messages.push_back(*text ? *text : "");
            break;
        default:
            break;
        }
    }
};

FakeHost::FakeHost() : FakeHost(Options{}) {}

FakeHost::FakeHost(Options options) : options_(std::move(options)) {
    // The callbacks know only g_current, so a second live host would take over the first one's
    // callbacks; refused before any folder or load is made.
    if (g_current) {
        throw std::logic_error("only one FakeHost may be alive at a time");
    }
    namespace fs = std::filesystem;
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, which is why pattern's data is
    // passed and then kept as the folder.
    std::string pattern = (fs::temp_directory_path() / "kxhost-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temp folder");
    }
    folder_ = pattern;
    // The copy keeps the library's file name, and the optional language file is written beside it
    // under the matching .lng name.
    const fs::path copy = fs::path(folder_) / "KestromVarnel.kxr";
    fs::copy_file(PluginPath(), copy);
    if (options_.languageFile) {
        std::ofstream(fs::path(folder_) / "KestromVarnel.lng", std::ios::binary)
            << *options_.languageFile;
    }
    // Opening the copy rather than PluginPath() gives each host its own load state; RTLD_NOW
    // resolves all symbols at load, so unresolved ones fail here rather than mid-test.
    handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror is read before remove_all so the message describes the dlopen failure.
        std::string error = dlerror();
        fs::remove_all(folder_);
        throw std::runtime_error("dlopen failed: " + error);
    }
    kxInitPlugIn = Symbol<KxInitPlugInFn>(handle_, "kxInitPlugIn");
    kxRegisterPlugIn = Symbol<KxRegisterPlugInFn>(handle_, "kxRegisterPlugIn");
    kxRegisterScriptProcessor =
        Symbol<KxRegisterScriptProcessorFn>(handle_, "kxRegisterScriptProcessor");
    kxRegisterInterfaceAccess =
        Symbol<KxRegisterInterfaceAccessFn>(handle_, "kxRegisterInterfaceAccess");
    kxRegisterStreamAccess = Symbol<KxRegisterStreamAccessFn>(handle_, "kxRegisterStreamAccess");
    kxExecAction = Symbol<KxExecActionFn>(handle_, "kxExecAction");
    kxMessage = Symbol<KxMessageFn>(handle_, "kxMessage");
    // Set just before registerPlugIn, whose callbacks (AddAction first) fire during registration
    // and need a current host.
    g_current = this;
    if (options_.registerPlugIn) {
        registerPlugIn();
    }
}

FakeHost::~FakeHost() {
    // dlclose runs the copy's unload; a copy kept loaded gets the close-all message instead, and
    // anything it throws is swallowed because a destructor must not throw.
    if (handle_ && options_.unloadAtEnd) {
        dlclose(handle_);
    } else if (handle_) {
        // A copy that stays loaded is closed down as a host does when it ends,
        // so that nothing of it calls back into a host that is gone.
        try {
            message(KX_MESSAGE_CLOSE_ALL);
        } catch (...) {
        }
    }
    // Cleared after the close message, so callbacks it triggers still land on this host; later
    // calls from a leftover copy hit the null checks.
    g_current = nullptr;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

void FakeHost::clearRecords() {
    addActions.clear();
    setVariables.clear();
    scriptCommands.clear();
    messages.clear();
    requests.clear();
    getVariables.clear();
}

void FakeHost::registerPlugIn() {
    char* t = nullptr;
    char* p = nullptr;
    char* d = nullptr;
    // kxInitPlugIn may leave any of the three pointers null; each becomes "" in that case, and the
    // blocks it did give are freed here.
    kxInitPlugIn(options_.hostWindow, &t, &p, &d);
    title = t ? t : "";
    publisher = p ? p : "";
    description = d ? d : "";
    std::free(t);
    std::free(p);
    std::free(d);
    registerActions();
    // A false option registers nullptr, leaving that callback unset; stream access is always left
    // unregistered.
    kxRegisterScriptProcessor(options_.scriptProcessor ? &FakeHostCallbacks::ScriptProcessor
                                                       : nullptr);
    kxRegisterInterfaceAccess(options_.interfaceAccess ? &FakeHostCallbacks::InterfaceAccess
                                                       : nullptr);
    kxRegisterStreamAccess(nullptr);
}

void FakeHost::registerActions() {
    kxRegisterPlugIn(&FakeHostCallbacks::AddAction, 0, &FakeHostCallbacks::GetVariable,
                     &FakeHostCallbacks::SetVariable);
}

bool FakeHost::exec(int32_t action, const std::vector<std::string>& params) {
    // Builds a NULL-terminated array pointing into params, which outlives the call: {"a", "b"}
    // becomes {"a", "b", nullptr}.
    std::vector<const char*> pointers;
    for (const std::string& p : params) {
        pointers.push_back(p.c_str());
    }
    pointers.push_back(nullptr);
    return kxExecAction(action, pointers.data());
}

bool FakeHost::exec(const std::string& actionName, const std::vector<std::string>& params) {
    // Looks the name up in the recorded addActions, so it needs registration first; an unknown
    // name throws instead of executing action -1.
    int32_t number = actionNumber(actionName);
    if (number < 0) {
        throw std::invalid_argument("no registered action " + actionName);
    }
    return exec(number, params);
}

void FakeHost::message(int32_t code) {
    kxMessage(code);
}

int32_t FakeHost::actionNumber(const std::string& actionName) const {
    for (const AddActionCall& call : addActions) {
        // Entries numbered 0 are skipped, and the first matching entry in call order wins.
        if (call.number != 0 && call.name == actionName) {
            return call.number;
        }
    }
    return -1;
}

std::string FakeHost::variable(const std::string& name) const {
    // Reads the table, not the records, so a missing name and an empty value both give "".
    auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
}

int FakeHost::requestCount(int32_t code) const {
    int n = 0;
    for (const InterfaceCall& call : requests) {
        // The bool comparison adds 0 or 1 per call.
        n += call.code == code;
    }
    return n;
}

} // namespace kx::test
