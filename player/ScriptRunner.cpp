/*
 * Interprets action scripts line by line. run first parses every line and pairs If with EndIf. It
 * then executes, using a stack of Branch entries to decide which lines run. execute sends each
 * command to the ScriptHost, to Variables, to a subroutine through a nested run (GoSub), to the
 * plug-in through runAction, or to the host's batch commands. depth_ counts nested runs, while
 * actionDepth and callbackDepth track plug-in activity that runAction consults; check repeats the
 * first pass without running anything.
 */
#include "player/ScriptRunner.h"

#include "player/PluginHost.h"
#include "player/PubScript.h"
#include "player/Variables.h"

#include <QLocale>

namespace kx::player {

namespace {

// run refuses to start past this many nested calls, so a subroutine that calls itself fails with a
// message instead of exhausting the stack.
constexpr int kMaxDepth = 64; // GoSub nesting, plug-in re-entry included

// Command words match in any letter case, so gotopage and GOTOPAGE both name GotoPage.
bool is(const QString& name, const char* word) {
    return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The C locale makes "1.5" read as a number whatever the system locale is; surrounding blanks are
// ignored.
bool toNumber(const QString& text, double* value) {
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

} // namespace

ScriptRunner::ScriptRunner(ScriptHost& host, Variables& variables, const PubScript& script)
    : host_(host), vars_(variables), script_(script) {}

const QStringList& ScriptRunner::hostCommands() {
    static const QStringList names = {"GotoPage",     "MessageBox",   "If",     "Else",
                                      "EndIf",        "FileOpenBox",  "SetVar", "HideMenuItem",
                                      "ShowMenuItem", "InternetLink", "Exit",   "GoSub"};
    return names;
}

bool ScriptRunner::compare(const QString& left, const QString& op, const QString& right,
                           bool* result, QString* error) {
    int c = 0;
    double a = 0;
    double b = 0;
    // Both sides must read as numbers to compare as numbers: then "10" > "9", whereas as texts
    // "10" sorts first. Other texts compare ignoring case, so "abc" = "ABC" holds.
    if (toNumber(left, &a) && toNumber(right, &b)) {
        c = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        c = left.compare(right, Qt::CaseInsensitive);
    }
    const QString o = op.trimmed();
    if (o == "=" || o == "==") {
        *result = c == 0;
    } else if (o == "<>" || o == "!=") {
        *result = c != 0;
    } else if (o == "<") {
        *result = c < 0;
    } else if (o == ">") {
        *result = c > 0;
    } else if (o == "<=") {
        *result = c <= 0;
    } else if (o == ">=") {
        *result = c >= 0;
    } else {
        *error = QStringLiteral("If does not know the operator \"%1\"").arg(op);
        return false;
    }
    return true;
}

QString ScriptRunner::expand(const QString& text) const {
    return vars_.expand(text, false);
}

Status ScriptRunner::check(const QStringList& lines, const QString& where,
                           const QString& lineWord) const {
    int open = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto fail = [&](const QString& text) {
            return Status::failure(
                QStringLiteral("%1, %2 %3: %4").arg(where, lineWord).arg(i + 1).arg(text));
        };
        ScriptCommand cmd;
        QString error;
        if (!ScriptCommand::parse(lines[i], &cmd, &error)) {
            return fail(error);
        }
        if (cmd.kind != ScriptCommand::Kind::Command) {
            continue;
        }
        if (is(cmd.name, "If")) {
            ++open;
            if (cmd.params.size() < 3) {
                return fail(QStringLiteral("If needs a value, an operator and a value"));
            }
            bool r = false;
            // Compares two empty texts only to learn whether the operator is known.
            if (!compare(QString(), cmd.params[1], QString(), &r, &error)) {
                return fail(error);
            }
        } else if (is(cmd.name, "EndIf")) {
            if (--open < 0) {
                return fail(QStringLiteral("EndIf without If"));
            }
        } else if (is(cmd.name, "Else")) {
            if (open == 0) {
                return fail(QStringLiteral("Else without If"));
            }
        } else if (!hostCommands().contains(cmd.name, Qt::CaseInsensitive) &&
                   !(plugin_ && plugin_->action(cmd.name))) {
            return fail(QStringLiteral("Unknown command \"%1\"").arg(cmd.name));
        }
    }
    if (open > 0) {
        return Status::failure(QStringLiteral("%1: If without EndIf").arg(where));
    }
    return {};
}

Status ScriptRunner::run(const QStringList& lines, const QString& where, bool batchCommands,
                         const QString& lineWord) {
    // The guard comes before ++depth_, so a refused call leaves the depth unchanged.
    if (depth_ >= kMaxDepth) {
        return Status::failure(
            QStringLiteral("%1: scripts nested too deeply (GoSub loop?)").arg(where));
    }
    ++depth_;
    // Leave decrements depth_ on every return path below.
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth_};

    // A script that cannot be read or whose If and EndIf do not pair runs not at all.
    int open = 0;
    // Else is not checked in this pass; an Else outside any If is reported only when execution
    // reaches it, after the lines before it have run.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ScriptCommand cmd;
        QString error;
        if (!ScriptCommand::parse(lines[i], &cmd, &error)) {
            return Status::failure(
                QStringLiteral("%1, %2 %3: %4").arg(where, lineWord).arg(i + 1).arg(error));
        }
        if (cmd.kind == ScriptCommand::Kind::Command && is(cmd.name, "If")) {
            ++open;
        } else if (cmd.kind == ScriptCommand::Kind::Command && is(cmd.name, "EndIf") &&
                   --open < 0) {
            return Status::failure(
                QStringLiteral("%1, %2 %3: EndIf without If").arg(where, lineWord).arg(i + 1));
        }
    }
    if (open > 0) {
        return Status::failure(QStringLiteral("%1: If without EndIf").arg(where));
    }

    // One entry per open If: whether its lines run, and whether its Else may.
    struct Branch {
        // running means the current lines execute. parentRunning means the enclosing code was
        // running and no Else has been seen yet, which is what lets Else switch its lines on.
        bool running;
        bool parentRunning;
    };
    QList<Branch> branches;
    auto running = [&] { return branches.isEmpty() || branches.last().running; };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto located = [&](const QString& text) {
            return QStringLiteral("%1, %2 %3: %4").arg(where, lineWord).arg(i + 1).arg(text);
        };
        ScriptCommand cmd;
        QString error;
        if (!ScriptCommand::parse(lines[i], &cmd, &error)) {
            return Status::failure(located(error));
        }
        if (cmd.kind != ScriptCommand::Kind::Command) {
            continue;
        }
        if (is(cmd.name, "If")) {
            // An If inside a skipped branch is not evaluated; {false, false} keeps both of its
            // branches off.
            if (!running()) {
                branches.append({false, false});
                continue;
            }
            if (cmd.params.size() < 3) {
                return Status::failure(located("If needs a value, an operator and a value"));
            }
            bool result = false;
            // Both values are expanded before comparing; the operator is used as written.
            if (!compare(expand(cmd.params[0]), cmd.params[1], expand(cmd.params[2]), &result,
                         &error)) {
                return Status::failure(located(error));
            }
            branches.append({result, true});
            continue;
        }
        if (is(cmd.name, "Else")) {
            if (branches.isEmpty()) {
                return Status::failure(located("Else without If"));
            }
            Branch& b = branches.last();
            // For If 1 = 2 ... Else ... EndIf, the entry goes from {false, true} to {true, false},
            // so only the Else lines run.
            b.running = b.parentRunning && !b.running;
            b.parentRunning = false; // a second Else runs nothing
            continue;
        }
        if (is(cmd.name, "EndIf")) {
            if (branches.isEmpty()) {
                return Status::failure(located("EndIf without If"));
            }
            branches.removeLast();
            continue;
        }
        // Lines in a branch that is not running are skipped, while If, Else and EndIf above still
        // keep track of the nesting.
        if (!running()) {
            continue;
        }
        Status s = execute(cmd, batchCommands);
        if (!s.ok) {
            // An action error's message is the plug-in's [vrnError] text and is returned without
            // the location prefix.
            if (!s.actionError) {
                s.message = located(s.message);
            }
            return s;
        }
        // Exit stops the rest of the script; because GoSub returns run's status, it also stops
        // every script that called it.
        if (s.exitRequested) {
            return s;
        }
    }
    if (!branches.isEmpty()) {
        return Status::failure(QStringLiteral("%1: If without EndIf").arg(where));
    }
    return {};
}

// Running a single line through run gives it the same depth limit and message format.
Status ScriptRunner::runLine(const QString& line, const QString& where) {
    return run(QStringList{line}, where);
}

// Commands are tried in a fixed order: host commands, then the plug-in's actions, then batch
// commands. A plug-in action named like a host command is therefore never reached.
Status ScriptRunner::execute(const ScriptCommand& cmd, bool batchCommands) {
    const QStringList& p = cmd.params;
    // Missing parameters read as empty texts, and each use expands variables.
    auto param = [&](int i) { return expand(p.value(i)); };
    const QString& n = cmd.name;

    if (is(n, "GotoPage")) {
        return host_.gotoPage(param(0));
    }
    if (is(n, "SetVar")) {
        // The variable name is used as written, without expansion; a name that Variables::key
        // turns empty is refused.
        if (p.isEmpty() || Variables::key(p[0]).isEmpty()) {
            return Status::failure("SetVar needs a variable name");
        }
        vars_.set(p[0], param(1));
        return {};
    }
    if (is(n, "MessageBox")) {
        int pressed = 0;
        QString buttons = param(2);
        // With no buttons given, the box shows a single OK.
        if (buttons.trimmed().isEmpty()) {
            buttons = "OK";
        }
        Status s = host_.messageBox(param(0), param(1), buttons, &pressed);
        // An optional fourth parameter names a variable that receives the pressed button's number.
        if (s.ok && p.size() > 3 && !Variables::key(p[3]).isEmpty()) {
            vars_.set(p[3], QString::number(pressed));
        }
        return s;
    }
    if (is(n, "FileOpenBox")) {
        QString chosen;
        // The parameters are title, filter, folder, result variable and file name; the fourth is
        // skipped here because it names the variable for the chosen path.
        Status s = host_.fileOpenBox(param(0), param(1), param(2), param(4), &chosen);
        if (s.ok && p.size() > 3 && !Variables::key(p[3]).isEmpty()) {
            vars_.set(p[3], chosen);
        }
        return s;
    }
    if (is(n, "HideMenuItem") || is(n, "ShowMenuItem")) {
        return host_.setMenuItemVisible(param(0), is(n, "ShowMenuItem"));
    }
    if (is(n, "InternetLink")) {
        return host_.internetLink(param(0));
    }
    if (is(n, "Exit")) {
        bool closing = false;
        // Any parameter at all means the question is asked first.
        Status s = host_.exitPublication(param(0), param(1), !p.isEmpty(), &closing);
        if (s.ok && closing) {
            s.exitRequested = true;
        }
        return s;
    }
    if (is(n, "GoSub")) {
        const QString name = param(0).trimmed();
        const PubSubroutine* sub = script_.subroutine(name);
        if (!sub) {
            return Status::failure(QStringLiteral("There is no subroutine named \"%1\"").arg(name));
        }
        // Messages from the subroutine name its SubAction line, or its Subroutine line when
        // SubAction is absent.
        return run(sub->lines(),
                   QStringLiteral("RUNTIME.PUB line %1 (subroutine %2)")
                       .arg(sub->keys.line("SubAction") ? sub->keys.line("SubAction") : sub->line)
                       .arg(sub->name));
    }
    if (plugin_) {
        if (plugin_->action(n)) {
            return runAction(cmd);
        }
    }
    // Batch commands are tried only when the caller allows them.
    if (batchCommands) {
        bool handled = false;
        Status s = host_.batchCommand(cmd, &handled);
        if (handled) {
            return s;
        }
    }
    return Status::failure(QStringLiteral("Unknown command \"%1\"").arg(n));
}

Status ScriptRunner::runAction(const ScriptCommand& cmd) {
    // Builds one parameter per kind the action declares: missing written parameters become empty
    // texts, and extra ones are dropped.
    const PluginHost::Action action = *plugin_->action(cmd.name);
    QStringList params;
    for (qsizetype i = 0; i < action.kinds.size(); ++i) {
        const QString written = cmd.params.value(i);
        const auto kind = static_cast<uint8_t>(action.kinds[i]);
        if (kind == KX_KIND_VARIABLE) {
            params.append(written); // the plug-in gets the variable's name as written
            continue;
        }
        QString value = vars_.expand(written, true); // SQL keeps its [names]
        // A file parameter naming an item is replaced by that item's file; any other value passes
        // unchanged.
        if (kind == KX_KIND_FILE && !value.isEmpty()) {
            const QString file = host_.itemFile(value);
            if (!file.isEmpty()) {
                value = file;
            }
        }
        params.append(value);
    }
    // actionDepth is raised only while the plug-in call is in progress.
    ++actionDepth;
    const bool done = plugin_->execute(action, params);
    --actionDepth;
    // A failure or Exit raised by a callback during the action takes precedence over the action's
    // own result.
    Status pending = host_.takePendingFailure();
    if (!pending.ok || pending.exitRequested) {
        return pending;
    }
    // These checks apply only when enabled and when no plug-in callback is in progress.
    if (stopOnActionError_ && callbackDepth == 0) {
        const QString error = vars_.value("vrnError");
        // A non-empty vrnError fails with that text and sets actionError, so run leaves the
        // message unprefixed.
        if (!error.isEmpty()) {
            Status s = Status::failure(error);
            s.actionError = true;
            return s;
        }
        if (!done) {
            return Status::failure(QStringLiteral("The action %1 failed").arg(action.name));
        }
    }
    return {};
}

} // namespace kx::player
