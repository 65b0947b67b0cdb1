/*
 * Loads a plug-in library with dlopen, looks up its exported entry points and connects the
 * plug-in's C callbacks back to the player. The callbacks are plain static functions, so load()
 * publishes the one active host and its services in file-level pointers before calling into the
 * plug-in, every callback reaches the player only through them, and unload() clears them.
 * kxInitPlugIn, kxRegisterPlugIn and kxExecAction are required; the script, interface and stream
 * registrations are called only when the library exports them. Actions the plug-in registers are
 * collected in actions_ and later run through execute(), which passes the parameters as UTF-8
 * strings. Every callback catches std::exception.
 */
#include "player/PluginHost.h"

#include "platform/host/HostString.h"

#include <QFile>
#include <dlfcn.h>
#include <exception>
#include <vector>

namespace kx::player {

namespace {

// Set by load() and cleared by unload(); while it is non-null a second host cannot load, because
// the static callbacks can serve only one host.
PluginHost* g_host = nullptr;       // the plug-in host serving the callbacks
HostServices* g_services = nullptr; // its services

// A null C string becomes a null QString instead of a crash, so callbacks accept missing
// arguments.
QString fromC(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// unload() sends the close-all message first if it has not gone out yet, so destroying the host
// also lets the plug-in close its databases and windows.
PluginHost::~PluginHost() {
    unload();
}

bool PluginHost::load(const QString& path, HostServices* services, uintptr_t hostWindow,
                      QString* error) {
    // Both refusals only set *error and leave the host's state untouched.
    if (handle_) {
        *error = QStringLiteral("A plug-in is already loaded.");
        return false;
    }
    if (g_host) {
        *error = QStringLiteral("Another plug-in host is active in this process.");
        return false;
    }
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here with dlerror() text
    // and not during a later call; RTLD_LOCAL keeps the plug-in's symbols out of the global
    // namespace.
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        *error =
            QStringLiteral("The plug-in %1 could not be loaded: %2").arg(path, fromC(dlerror()));
        return false;
    }
    auto sym = [h](const char* name) { return dlsym(h, name); };
    auto init = reinterpret_cast<KxInitPlugInFn>(sym("kxInitPlugIn"));
    auto reg = reinterpret_cast<KxRegisterPlugInFn>(sym("kxRegisterPlugIn"));
    auto regScript =
        reinterpret_cast<KxRegisterScriptProcessorFn>(sym("kxRegisterScriptProcessor"));
    auto regAccess =
        reinterpret_cast<KxRegisterInterfaceAccessFn>(sym("kxRegisterInterfaceAccess"));
    auto regStream = reinterpret_cast<KxRegisterStreamAccessFn>(sym("kxRegisterStreamAccess"));
    auto exec = reinterpret_cast<KxExecActionFn>(sym("kxExecAction"));
    auto msg = reinterpret_cast<KxMessageFn>(sym("kxMessage"));
    // Only these three exports are required; the library is closed before returning, so a rejected
    // file stays unloaded.
    if (!init || !reg || !exec) {
        dlclose(h);
        *error = QStringLiteral("%1 is not a plug-in: it lacks kxInitPlugIn, kxRegisterPlugIn or "
                                "kxExecAction.")
                     .arg(path);
        return false;
    }
    // The state and the globals are set before init() runs because the plug-in may call back
    // during kxInitPlugIn or registration and must find this host.
    handle_ = h;
    services_ = services;
    exec_ = exec;
    message_ = msg;
    closed_ = false;
    actions_.clear();
    g_host = this;
    g_services = services;

    // Starting from null, any string the plug-in does not set stays null when it is passed to
    // TakeHostString.
    char* title = nullptr;
    char* publisher = nullptr;
    char* description = nullptr;
    init(hostWindow, &title, &publisher, &description);
    title_ = QString::fromStdString(kx::host::TakeHostString(&title));
    publisher_ = QString::fromStdString(kx::host::TakeHostString(&publisher));
    description_ = QString::fromStdString(kx::host::TakeHostString(&description));
    // Each action the plug-in registers from here on arrives through addActionCb and lands in
    // actions_.
    reg(&PluginHost::addActionCb, 0, &PluginHost::getVariableCb, &PluginHost::setVariableCb);
    if (regScript) {
        regScript(&PluginHost::scriptProcessorCb);
    }
    if (regAccess) {
        regAccess(&PluginHost::interfaceAccessCb);
    }
    if (regStream) {
        regStream(nullptr); // the stream service is never called
    }
    return true;
}

// Linear, case-insensitive search; names are unique because addActionCb replaces an entry of the
// same name.
const PluginHost::Action* PluginHost::action(const QString& name) const {
    for (const Action& a : actions_) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &a;
        }
    }
    return nullptr;
}

bool PluginHost::execute(const Action& action, const QStringList& params) {
    if (!exec_) {
        return false;
    }
    // The texts must outlive the call even if the plug-in re-enters the host.
    std::vector<QByteArray> texts;
    // One text per declared kind: params.value(i) is empty past the end and extra params are never
    // read, so three kinds with params {"a"} send "a", "", "".
    texts.reserve(static_cast<size_t>(action.kinds.size()));
    for (qsizetype i = 0; i < action.kinds.size(); ++i) {
        texts.push_back(params.value(i).toUtf8());
    }
    std::vector<const char*> ptrs;
    for (const QByteArray& t : texts) {
        ptrs.push_back(t.constData());
    }
    // The array ends with a null pointer, so the plug-in can find the end without a count.
    ptrs.push_back(nullptr);
    const Action copy = action; // the list may change while the action runs
    return exec_(copy.number, ptrs.data());
}

// Does nothing unless a library is loaded and it exports kxMessage.
void PluginHost::message(int32_t code) {
    if (message_ && handle_) {
        message_(code);
    }
}

// closed_ makes this a one-shot per load; load() resets it.
void PluginHost::closeAll() {
    if (handle_ && !closed_) {
        closed_ = true;
        message(KX_MESSAGE_CLOSE_ALL);
    }
}

void PluginHost::unload() {
    if (!handle_) {
        return;
    }
    // The close-all message is sent while the plug-in's code is still mapped, before dlclose.
    closeAll();
    dlclose(handle_);
    handle_ = nullptr;
    exec_ = nullptr;
    message_ = nullptr;
    // The globals are cleared only when they belong to this host.
    if (g_host == this) {
        g_host = nullptr;
        g_services = nullptr;
    }
}

void KX_CALL PluginHost::addActionCb(int32_t number, const char* name, const char*,
                                     const uint8_t* kinds, int32_t, int32_t count) {
    if (!g_host || number == 0 || !name) {
        return; // group markers only matter to an action editor
    }
    // Exceptions are swallowed so none crosses the C boundary back into the plug-in.
    try {
        Action a;
        a.number = number;
        a.name = fromC(name);
        // The kind bytes are copied as given; a null pointer or a count of zero or less gives an
        // action with no parameters, for which execute() sends only the terminator.
        if (kinds && count > 0) {
            a.kinds = QByteArray(reinterpret_cast<const char*>(kinds), count);
        }
        // A second registration replaces the first.
        for (Action& old : g_host->actions_) {
            if (old.name.compare(a.name, Qt::CaseInsensitive) == 0) {
                old = a;
                return;
            }
        }
        g_host->actions_.append(a);
    } catch (const std::exception&) {
    }
}

// *result is nulled first, so an unknown variable, a null name or an exception all hand the
// plug-in a null pointer.
void KX_CALL PluginHost::getVariableCb(const char* name, char** result) {
    if (!result) {
        return;
    }
    *result = nullptr;
    if (!g_services || !name) {
        return;
    }
    try {
        QString value;
        if (g_services->readVariable(fromC(name), &value)) {
            // The value goes back as UTF-8 through SetHostString.
            kx::host::SetHostString(result, value.toUtf8().toStdString());
        }
    } catch (const std::exception&) {
        *result = nullptr;
    }
}

void KX_CALL PluginHost::setVariableCb(const char* name, const char* value) {
    if (!g_services || !name) {
        return;
    }
    try {
        g_services->writeVariable(fromC(name), fromC(value));
    } catch (const std::exception&) {
    }
}

// Runs the command synchronously; the command may re-enter the plug-in.
void KX_CALL PluginHost::scriptProcessorCb(const char* command) {
    if (!g_services || !command) {
        return;
    }
    try {
        g_services->runScriptCommand(fromC(command));
    } catch (const std::exception&) {
    }
}

// The text is input, output or both, depending on the request code.
void KX_CALL PluginHost::interfaceAccessCb(int32_t code, char** text) {
    if (!text || !g_services) {
        return;
    }
    try {
        switch (code) {
        case KX_REQUEST_SUBROUTINES: {
            // Subroutine names are joined with CR LF.
            const QString names = g_services->subroutineNames().join("\r\n");
            kx::host::SetHostString(text, names.toUtf8().toStdString());
            break;
        }
        case KX_REQUEST_VERSION:
            kx::host::SetHostString(text, kVersionText);
            break;
        case KX_REQUEST_OBJECT_WINDOW: {
            // Here the text carries the object name in; it is taken and replaced by the window id
            // in decimal, "0" when there is none.
            const QString name = QString::fromStdString(kx::host::TakeHostString(text));
            const uintptr_t id = g_services->objectWindow(name);
            kx::host::SetHostString(text, std::to_string(id));
            break;
        }
        case KX_REQUEST_SHOW_MESSAGE:
            // The message text is only read; the pointer is left as it is.
            g_services->showPluginMessage(fromC(*text));
            break;
        default:
            break; // unknown requests leave the text as it is
        }
    } catch (const std::exception&) {
    }
}

} // namespace kx::player
