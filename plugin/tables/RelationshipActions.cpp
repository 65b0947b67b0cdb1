/*
 * Implements the relationship and value-list actions over a TADOForm's tables. Each action reads
 * positional parameters from ActionParams and resolves table names with RequireTable, returning
 * quietly when that yields null. Defining a relationship validates both tables, both fields and
 * their type kinds before linking. Ending one unlinks the tables and reloads the detail table in
 * full. A value list attaches a hidden lookup combo box as a grid edit control. The popup action
 * shows a TPopupValueListForm over a table and writes the picked key to a result variable.
 * Failures are reported, not thrown to the caller.
 */
#include "plugin/tables/RelationshipActions.h"

#include "platform/host/HostString.h"
#include "plugin/base/Application.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Options.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/LookupControls.h"
#include "plugin/objects/Relationship.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"
#include "plugin/tables/PopupValueList.h"

#include <QApplication>
#include <charconv>
#include <optional>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// An option read untrimmed as a whole number: `missing` when the option is
// not there, `invalid` when its value is no whole number.
int IntOption(std::string_view name, int missing, int invalid) {
    std::string v;
    if (!GetOption(name, v)) {
        return missing;
    }
    int n = 0;
    const char* begin = v.data();
    // from_chars rejects a leading '+', so it is skipped by hand. "+12" gives 12; "", "+", "12 "
    // and out-of-range values give `invalid`, because begin equals end, end stops short, or ec is
    // set.
    if (!v.empty() && v[0] == '+') {
        ++begin;
    }
    const auto [end, ec] = std::from_chars(begin, v.data() + v.size(), n);
    return ec == std::errc() && end == v.data() + v.size() && begin != end ? n : invalid;
}

} // namespace

// p[1] and p[2] name the master table and field, and p[3] and p[4] the detail table and field.
// p[5] is passed on. Every check runs before DefineRelationship, so nothing is linked on a failed
// check.
void DefineRelationshipAction(TADOForm& db, const ActionParams& p) {
    TADOTableForm* master = db.RequireTable(p[1]);
    if (!master) {
        return;
    }
    TADOTableForm* detail = db.RequireTable(p[3]);
    if (!detail) {
        return;
    }
    if (master == detail) {
        ReportError(LoadString(msSameMasterDetail));
        return;
    }
    Field* mf = master->ADODataSet().FindField(QString::fromStdString(p[2]));
    if (!mf) {
        ReportFormattedError(LoadString(msNotAFieldName), {p[2]});
        return;
    }
    Field* df = detail->ADODataSet().FindField(QString::fromStdString(p[4]));
    if (!df) {
        ReportFormattedError(LoadString(msNotAFieldName), {p[4]});
        return;
    }
    if (!LinkKindsMatch(mf->DataType(), df->DataType())) {
        ReportError(LoadString(msFieldTypesDiffer));
        return;
    }
    try {
        DefineRelationship(*master, QString::fromStdString(p[2]), *detail,
                           QString::fromStdString(p[4]), p[5]);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void EndRelationshipAction(TADOForm& db, const ActionParams& p) {
    TADOTableForm* master = db.RequireTable(p[1]);
    if (!master) {
        return;
    }
    TADOTableForm* detail = db.RequireTable(p[2]);
    if (!detail) {
        return;
    }
    // A missing relationship is reported, but the detail table is still committed and reloaded
    // with all rows of its bracketed table name.
    if (!EndRelationship(*master, *detail)) {
        ReportError(LoadString(msNoRelationship));
    }
    detail->CommitEdits(false);
    detail->LoadStatementResult("SELECT * FROM " + BracketTableName(db, detail->TableName()));
}

// p[1] is the edited table and p[2] its field. p[3] is the list table, p[4] its key field and p[5]
// its shown field.
void DefineValueListAction(TADOForm& db, const ActionParams& p) {
    TADOTableForm* t = db.RequireTable(p[1]);
    if (!t) {
        return;
    }
    TADOTableForm* list = db.RequireTable(p[3]);
    if (!list) {
        return;
    }
    t->CommitEdits(false);
    QString field = QString::fromStdString(p[2]);
    if (const kx::dataset::Field* f = t->ADODataSet().FindField(field)) {
        // If the field is not found, p[2] is used as given.
        field = f->FieldName(); // named as the data set names it
    }
    const QString name = "_" + field;
    // Removing any earlier control for the field first lets a repeated definition replace it.
    t->RemoveEditControl(field);
    auto* combo = new DBLookupComboBox(&t->Window());
    combo->setObjectName(name);
    combo->hide();
    combo->SetDataSource(&t->DataSource());
    combo->SetDataField(field);
    combo->List().SetListSource(&list->DataSource());
    combo->List().SetListField(QString::fromStdString(p[5]));
    combo->List().SetKeyField(QString::fromStdString(p[4]));
    t->DBGrid().EditControls().push_back({name, field, fcCellSize, QSize()});
}

// p[2] is the key field and p[3] the shown field. p[4] holds the options and p[5] the variable
// that supplies and receives the key.
void PopupValueListAction(TADOForm& db, const ActionParams& p) {
    TADOTableForm* t = db.RequireTable(p[1]);
    if (!t) {
        return;
    }
    try {
        EnsureApplication();
        TPopupValueListForm form;
        DBLookupListBox& box = form.DBListBox();
        int left, top, width, rows;
        {
            OptionsScope options(p[4]);
            // Missing versus invalid defaults differ. Width is 182 when missing but 150 when
            // invalid; RowCount keeps the box's current count when missing but becomes 10 when
            // invalid. The options scope closes before any other work.
            left = IntOption("Left", 0, 0);
            top = IntOption("Top", 0, 0);
            width = IntOption("Width", TPopupValueListForm::kDesignWidth, 150);
            rows = IntOption("RowCount", box.RowCount(), 10);
        }
        form.SetClientWidth(width);
        box.SetRowCount(rows);
        box.List().SetListSource(&t->DataSource());
        box.List().SetListField(QString::fromStdString(p[3]));
        box.List().SetKeyField(QString::fromStdString(p[2]));
        box.Fill();
        // Shrinks the list to the data, e.g. 4 records with 10 rows leaves 4 rows; an inactive
        // data set gives 0.
        const int records = t->ADODataSet().Active() ? t->ADODataSet().RecordCount() : 0;
        if (records < box.RowCount()) {
            box.SetRowCount(records);
        }
        try {
            // Any failure while reading or applying the variable is swallowed.
            if (const std::optional<std::string> v = FindVariable(p[5])) {
                box.SetKeyValue(QString::fromStdString(*v));
            }
        } catch (...) {
            // Without a preselected row the list starts with none.
        }
        QPoint pos(left, top);
        // Left and Top are relative to the active window when there is one, otherwise screen
        // coordinates.
        if (QWidget* active = QApplication::activeWindow()) {
            pos = active->mapToGlobal(pos);
        }
        if (form.Popup(pos)) {
            const QVariant key = box.KeyValue();
            // A cancelled popup writes nothing; a null key writes an empty string.
            WriteResult(p[5], key.isNull() ? std::string() : key.toString().toStdString());
        }
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace kx::plugin
