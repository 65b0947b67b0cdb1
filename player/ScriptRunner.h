// Runs action scripts: host commands, If ... Else ... EndIf, GoSub and the
// plug-in's actions, with bracketed variables replaced in parameters.
#pragma once

#include "player/ScriptCommand.h"

#include <QString>
#include <QStringList>

namespace kx::player {

class PluginHost;
class PubScript;
class Variables;

// The outcome of a script or command.
struct Status {
    bool ok = true;
    QString message;
    bool actionError = false;   // message is [vrnError] after a plug-in action
    bool exitRequested = false; // Exit ran: stop this script and close
    static Status failure(const QString& text) { return Status{false, text, false, false}; }
};

// The commands that need the window; the player implements them.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual Status gotoPage(const QString& name) = 0;
    // Shows a box with the buttons (separated by "|"); *pressed is the number
    // of the pressed button, 1 for the first, 0 when the box was closed.
    virtual Status messageBox(const QString& title, const QString& text, const QString& buttons,
                              int* pressed) = 0;
    // *chosen is the chosen file's full path, or empty when cancelled.
    virtual Status fileOpenBox(const QString& title, const QString& filter, const QString& folder,
                               const QString& fileName, QString* chosen) = 0;
    virtual Status setMenuItemVisible(const QString& name, bool visible) = 0;
    virtual Status internetLink(const QString& url) = 0;
    // ask: show the question first; *closing tells whether the publication ends.
    virtual Status exitPublication(const QString& title, const QString& text, bool ask,
                                   bool* closing) = 0;
    // The file for an item name, or empty when the name is no item.
    virtual QString itemFile(const QString& name) = 0;
    // Commands only a batch file may use; *handled false when name is none.
    virtual Status batchCommand(const ScriptCommand& command, bool* handled) = 0;
    // A failure or Exit that happened inside the plug-in's callbacks during
    // the last action, cleared by the call; ok when there was none.
    virtual Status takePendingFailure() = 0;
};

class ScriptRunner {
public:
    ScriptRunner(ScriptHost& host, Variables& variables, const PubScript& script);

    void setPlugin(PluginHost* plugin) { plugin_ = plugin; }
    // In batch mode an action after which [vrnError] is not empty fails the script.
    void setStopOnActionError(bool stop) { stopOnActionError_ = stop; }

    // Runs the lines of a script. where names the script in messages, such as
    // "RUNTIME.PUB line 12 (ObjAction of Next)"; lineWord labels its lines.
    Status run(const QStringList& lines, const QString& where, bool batchCommands = false,
               const QString& lineWord = QStringLiteral("script line"));
    // Runs one command line (the plug-in's ScriptProcessor).
    Status runLine(const QString& line, const QString& where);
    // Checks a script without running it: every line readable, every command
    // known (with the plug-in's actions), If and EndIf balanced.
    Status check(const QStringList& lines, const QString& where,
                 const QString& lineWord = QStringLiteral("script line")) const;

    // Compares as If does: numbers as numbers, other texts ignoring letter case.
    // False with *error set for an unknown operator.
    static bool compare(const QString& left, const QString& op, const QString& right, bool* result,
                        QString* error);

    // The commands the player knows, besides the plug-in's actions.
    static const QStringList& hostCommands();

    // Depth of plug-in callbacks in progress; the batch check skips them.
    int callbackDepth = 0;
    // Depth of plug-in actions in progress.
    int actionDepth = 0;

private:
    Status execute(const ScriptCommand& cmd, bool batchCommands);
    Status runAction(const ScriptCommand& cmd);
    QString expand(const QString& text) const;

    ScriptHost& host_;
    Variables& vars_;
    const PubScript& script_;
    PluginHost* plugin_ = nullptr;
    bool stopOnActionError_ = false;
    int depth_ = 0;
};

} // namespace kx::player
