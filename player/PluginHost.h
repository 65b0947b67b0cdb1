// Loads a plug-in (a .kxr shared object) through the binary interface only,
// calls its exports in their documented order and serves its callbacks.
// One plug-in per process: the callbacks are plain C functions.
#pragma once

#include "platform/host/KxAbi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kx::player {

// What the host offers the plug-in; the player implements it.
class HostServices {
public:
    virtual ~HostServices() = default;
    // The variable's value; false when no such variable exists.
    virtual bool readVariable(const QString& name, QString* value) = 0;
    virtual void writeVariable(const QString& name, const QString& value) = 0;
    // Runs one script command synchronously (re-entrant).
    virtual void runScriptCommand(const QString& command) = 0;
    virtual QStringList subroutineNames() = 0;
    // The native window id of a page object on the current page, 0 when none.
    virtual uintptr_t objectWindow(const QString& name) = 0;
    virtual void showPluginMessage(const QString& text) = 0;
};

class PluginHost {
public:
    struct Action {
        int32_t number = 0;
        QString name;
        QByteArray kinds; // one kind byte per parameter
    };

    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The host version this player reports through request 6 (5.8.4).
    static constexpr const char* kVersionText = "584";

    // Loads the library and calls kxInitPlugIn, kxRegisterPlugIn,
    // kxRegisterScriptProcessor, kxRegisterInterfaceAccess and
    // kxRegisterStreamAccess. False with *error set when the file is no plug-in.
    bool load(const QString& path, HostServices* services, uintptr_t hostWindow, QString* error);
    bool isLoaded() const { return handle_ != nullptr; }

    QString title() const { return title_; }
    QString publisher() const { return publisher_; }
    QString description() const { return description_; }
    // Registered actions in call order (group markers left out).
    const QList<Action>& actions() const { return actions_; }
    // The action of that name (letter case ignored), or nullptr.
    const Action* action(const QString& name) const;

    // Calls kxExecAction with one text per declared parameter (missing ones
    // are empty, extra ones dropped). Returns the plug-in's result.
    bool execute(const Action& action, const QStringList& params);
    // Calls kxMessage.
    void message(int32_t code);
    // kxMessage 2, once: the plug-in closes its databases and windows.
    void closeAll();
    // closeAll(), then unloads the library.
    void unload();

private:
    static void KX_CALL addActionCb(int32_t number, const char* name, const char* hint,
                                    const uint8_t* kinds, int32_t lastIndex, int32_t count);
    static void KX_CALL getVariableCb(const char* name, char** result);
    static void KX_CALL setVariableCb(const char* name, const char* value);
    static void KX_CALL scriptProcessorCb(const char* command);
    static void KX_CALL interfaceAccessCb(int32_t code, char** text);

    void* handle_ = nullptr;
    HostServices* services_ = nullptr;
    KxExecActionFn exec_ = nullptr;
    KxMessageFn message_ = nullptr;
    QString title_, publisher_, description_;
    QList<Action> actions_;
    bool closed_ = false;
};

} // namespace kx::player
