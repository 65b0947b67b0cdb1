/*
 * Runs a database object's stored procedures and answers schema queries that list procedures and
 * their parameters. AddParameterAction and SetParameterAction queue parameter lines as
 * tab-separated text in the object's PendingParameters. ExecProcAction builds a Command from the
 * procedure name, refreshes its parameter list, applies each queued line and runs the command.
 * After the call, each output, input-output and return-value parameter is copied to a host
 * variable. The full parameter list is kept in a per-object ProcedureComponent so that
 * ClearParametersAction can empty those variables later. Run failures are reported; name and
 * parameter-setup failures are thrown to the caller.
 */
#include "plugin/database/ProcedureActions.h"

#include "platform/data/Command.h"
#include "platform/data/Currency.h"
#include "platform/data/RecordSet.h"
#include "platform/data/Schema.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Tokens.h"
#include "plugin/database/ProcedureParameters.h"
#include "plugin/database/SchemaSql.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"

#include <QLocale>
#include <map>

namespace kx::plugin {

namespace {

using kx::data::Parameter;
using kx::data::ParameterDirection;
using kx::data::RecordSet;
using kx::data::SchemaKind;
using kx::data::Value;

// The stored-procedure component of a database: the parameters of the last
// call, with their last values, until the next call or vrnClearParameters.
struct ProcedureComponent {
    std::weak_ptr<kx::data::Session> session; // the connection they belong to
    QList<Parameter> parameters;
};

// Per database object; an entry left by a database that is gone (another
// session) starts empty.
ProcedureComponent& ComponentOf(TADOForm& db) {
    // Entries are keyed by the object's address. The session check below resets an entry that a
    // different connection reuses.
    static std::map<const TADOForm*, ProcedureComponent> components;
    ProcedureComponent& c = components[&db];
    const std::shared_ptr<kx::data::Session> now = db.ADOConnection().session();
    // A first use or a changed session clears the stored parameters. An entry whose session has
    // expired locks to null, which differs from a live session.
    if (c.session.lock() != now) {
        c.parameters.clear();
        c.session = now;
    }
    return c;
}

std::string ValueText(const Value& v) {
    const QLocale locale = QLocale::system();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::Double:
    case QMetaType::Float:
        // Formats with fifteen significant digits in the system locale: 2.5 becomes "2.5" in a
        // point-decimal locale and "2,5" in a comma-decimal one.
        return locale.toString(v.toDouble(), 'g', 15).toStdString();
    case QMetaType::QDate:
        return locale.toString(v.toDate(), QLocale::ShortFormat).toStdString();
    case QMetaType::QTime:
        return locale.toString(v.toTime(), QLocale::LongFormat).toStdString();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        QString text = locale.toString(dt.date(), QLocale::ShortFormat);
        // A date-time at exactly midnight is written as the date alone.
        if (dt.time() != QTime(0, 0)) {
            text += " " + locale.toString(dt.time(), QLocale::LongFormat);
        }
        return text.toStdString();
    }
    case QMetaType::QByteArray:
        return v.toByteArray().toStdString();
    default:
        break;
    }
    // Currency is not a built-in meta type, so it is matched after the switch and formatted like a
    // double.
    if (v.typeId() == qMetaTypeId<kx::data::Currency>()) {
        return locale.toString(v.value<kx::data::Currency>().toDouble(), 'g', 15).toStdString();
    }
    return v.toString().toStdString();
}

bool IsOutput(ParameterDirection d) {
    return d == ParameterDirection::Output || d == ParameterDirection::InputOutput ||
           d == ParameterDirection::ReturnValue;
}

// Shows the procedure's rows in table object t, as a statement result would.
void ShowRows(TADOTableForm& t, std::unique_ptr<RecordSet> rows) {
    t.ClearFieldVariables();
    t.DetachEditControls();
    // A missing record set, or one with no columns, exports the current record instead of opening
    // rows.
    if (rows && rows->columnCount() > 0) {
        t.ADODataSet().SetIndexFieldNames(QString());
        t.ADODataSet().OpenWith(std::shared_ptr<RecordSet>(std::move(rows)));
    } else {
        t.ExportRecord();
    }
    if (t.ADODataSet().IsEmpty()) {
        t.AfterScroll();
    }
    t.AttachEditControls();
}

// One column of a schema rowset: each value followed by the delimiter
// (trailing), or the values with the delimiter between them.
std::string SchemaColumn(TADOForm& db, SchemaKind kind, const QList<Value>& restrictions,
                         const char* column, const std::string& delimiter, bool trailing) {
    std::unique_ptr<RecordSet> rows = db.ADOConnection().openSchema(kind, restrictions);
    const int col = rows->columnIndex(QString::fromLatin1(column));
    std::string text;
    bool first = true;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
        // Example: values A and B with ";" give "A;B;" when trailing and "A;B" otherwise. No rows
        // gives "".
        if (!trailing && !first) {
            text += delimiter;
        }
        first = false;
        text += rows->value(col).toString().toStdString();
        if (trailing) {
            text += delimiter;
        }
    }
    return text;
}

} // namespace

void ExecProcAction(TADOForm& db, const ActionParams& p) {
    WaitCursor wait;
    ProcedureComponent& component = ComponentOf(db);
    // The previous call's parameters are dropped first, so a failed call leaves only what this
    // call built.
    component.parameters.clear();
    // The name is checked before it becomes the command text.
    if (!IsPlainName(p[1])) {
        throw SqlTextError("The procedure name " + p[1] + " cannot be used in a call.");
    }
    kx::data::Command command(db.ADOConnection());
    command.setType(kx::data::CommandType::StoredProcedure);
    command.setText(QString::fromStdString(p[1]));
    // A failure here ends the action; the dispatcher reports it.
    try {
        command.refreshParameters();
        // Queued lines are applied in order. This action does not clear them;
        // ClearParametersAction does.
        for (const std::string& line : db.PendingParameters()) {
            ApplyParameter(command, line);
        }
    } catch (...) {
        // On a setup failure, the parameters built so far are kept for ClearParametersAction
        // before the error is rethrown.
        component.parameters = command.parameters();
        throw;
    }
    try {
        if (!p[2].empty()) {
            TADOTableForm* t = TADOTableForm::OpenTableObject(db, p[2], "", false, true);
            // When no table object comes back, the procedure is not run, and only the output
            // copying below happens.
            if (t) {
                t->CommitEdits(false);
                std::unique_ptr<RecordSet> rows = command.open(db.CursorLocation());
                // Looked up again: committing may run publication code.
                if (TADOTableForm* again = db.FindTable(p[2])) {
                    ShowRows(*again, std::move(rows));
                }
            }
        } else {
            command.execute();
        }
    } catch (const std::exception& e) {
        // Run errors are reported, not rethrown, so output parameters are still copied and stored
        // below.
        ReportException(e);
    }
    for (const Parameter& param : command.parameters()) {
        if (!IsOutput(param.direction)) {
            continue;
        }
        const std::string name = param.name.toStdString();
        // A null output value sets the variable to an empty string.
        if (param.value.isNull()) {
            SetVariable(name, "");
        } else if (param.value.typeId() == QMetaType::QVariantList) {
            const QVariantList items = param.value.toList();
            // An array value becomes one variable per item: a parameter RES holding three items
            // sets RES0, RES1 and RES2.
            for (qsizetype i = 0; i < items.size(); ++i) {
                SetVariable(name + std::to_string(i), ValueText(items[i]));
            }
        } else {
            SetVariable(name, ValueText(param.value));
        }
    }
    // The list is kept until the next call or until ClearParametersAction.
    component.parameters = command.parameters();
}

void AddParameterAction(TADOForm& db, const ActionParams& p) {
    // Stores five tab-separated fields, p[1] to p[5], which ApplyParameter reads at the next
    // ExecProcAction.
    db.PendingParameters().push_back(p[1] + "\t" + p[2] + "\t" + p[3] + "\t" + p[4] + "\t" + p[5]);
}

void ClearParametersAction(TADOForm& db, const ActionParams& p) {
    db.PendingParameters().clear();
    ProcedureComponent& component = ComponentOf(db);
    // The variables are emptied only when p[1] is a true word; the stored list is dropped either
    // way.
    if (IsTrueWord(p[1])) {
        for (const Parameter& param : component.parameters) {
            // Only Input is skipped, so every other direction's variables, named as ExecProcAction
            // named them, are emptied.
            if (param.direction == ParameterDirection::Input) {
                continue;
            }
            const std::string name = param.name.toStdString();
            if (param.value.typeId() == QMetaType::QVariantList) {
                for (qsizetype i = 0; i < param.value.toList().size(); ++i) {
                    SetVariable(name + std::to_string(i), "");
                }
            } else {
                SetVariable(name, "");
            }
        }
    }
    component.parameters.clear();
}

void SetParameterAction(TADOForm& db, const ActionParams& p) {
    // Uses the same five-field layout as AddParameterAction: the name, three empty fields, then
    // the value in the fifth field.
    db.PendingParameters().push_back(p[1] + "\t\t\t\t" + p[2]);
}

void GetProcedureNamesAction(TADOForm& db, const ActionParams& p) {
    try {
        std::string text =
            SchemaColumn(db, SchemaKind::Procedures, {}, "PROCEDURE_NAME", "\r\n", true);
        // Names are first joined with a trailing CRLF, which is then swapped for p[1]: names P1
        // and P2 with ";" give "P1;P2;".
        if (p[1] != "\r\n") {
            text = ReplaceAll(text, "\r\n", p[1]);
        }
        WriteResult(p[2], text);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void GetProcedureParametersAction(TADOForm& db, const ActionParams& p) {
    try {
        // The first two restrictions are null and the third holds the procedure name p[1].
        // Parameter names are joined with p[2] between them, with none at the end.
        WriteResult(p[3], SchemaColumn(db, SchemaKind::ProcedureParameters,
                                       {Value(), Value(), QString::fromStdString(p[1])},
                                       "PARAMETER_NAME", p[2], false));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace kx::plugin
