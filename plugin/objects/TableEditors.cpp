/*
 * Connects a table window's external cell editors to its grid. For each grid column with a field,
 * a direct child combo named "_" + field name, in any case, is used first. Otherwise date, time
 * and memo fields get a hidden date-time picker or memo created on the window. These are cached in
 * editors_->byName and reused across passes when they are of the same family. Each editor used is
 * bound to the table's data source and registered in the grid's EditControls. DetachEditControls
 * walks that list to unbind them, and RemoveEditControl deletes one field's widget.
 */
#include "plugin/objects/DBTable.h"

#include "plugin/controls/KesDBDateTimePicker.h"
#include "plugin/controls/KesDBMemo.h"
#include "plugin/objects/LookupControls.h"
#include "plugin/objects/TableEditors.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"

#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <optional>

namespace kx::plugin {

using namespace kx::dataset;

// ------------------------------------------------------------------ external cell editors

namespace {

// The value list of the field: scripts name fields in any case.
DBLookupComboBox* ValueListCombo(QWidget* window, const QString& fieldName) {
    const QString name = "_" + fieldName;
    // Only direct children of the window are searched, and the first name that matches without
    // regard to case wins.
    for (auto* combo : window->findChildren<DBLookupComboBox*>(Qt::FindDirectChildrenOnly)) {
        if (combo->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            return combo;
        }
    }
    return nullptr;
}

} // namespace

void TADOTableForm::AttachEditControls() {
    // Detaching first empties EditControls and unbinds the previous editors, so the list holds
    // only this pass's entries.
    DetachEditControls();
    TableEditors& editors = *editors_;
    TableGrid& grid = DBGrid();
    for (int i = 0; i < int(grid.Columns().size()); ++i) {
        Field* f = grid.ColumnField(i);
        if (!f) {
            continue;
        }
        // The cache key keeps the field's own case, and the std::map compares it case-sensitively.
        const QString name = "_" + f->FieldName();
        // A value-list combo takes precedence over any date, time or memo editor for the same
        // field.
        if (auto* combo = ValueListCombo(window_, f->FieldName())) {
            combo->SetDataSource(dataSource_.get());
            grid.EditControls().push_back(
                {combo->objectName(), f->FieldName(), fcCellSize, QSize()});
            continue;
        }
        const FieldKind k = f->DataType();
        std::optional<EditorComponent::Kind> kind;
        // Date-time kinds other than ftDate, ftTime and the ftDateTime case below get no editor.
        if (IsDateTimeKind(k)) {
            if (k == ftDate) {
                kind = EditorComponent::ekDate;
            } else if (k == ftTime) {
                kind = EditorComponent::ekTime;
            } else if (k == ftDateTime && dialect_.OneDateTimeType()) {
                const QString fmt = f->DisplayFormat().toUpper();
                auto any = [&](const char* letters) {
                    for (const char* c = letters; *c; ++c) {
                        if (fmt.contains(QChar(*c))) {
                            return true;
                        }
                    }
                    return false;
                };
                const bool date = any("CDMY"), time = any("CHNST");
                if (date && !time) {
                    kind = EditorComponent::ekDate;
                } else if (time && !date) {
                    kind = EditorComponent::ekTime;
                }
            }
            if (!kind) {
                continue;
            }
        } else if (k == ftMemo) {
            kind = EditorComponent::ekMemo;
        } else {
            continue;
        }
        auto it = editors.byName.find(name);
        // A cached widget is reused when both are memos or both are pickers; switching between
        // date and time keeps the picker, and SetKind changes it below.
        const bool reuse =
            it != editors.byName.end() &&
            ((*kind == EditorComponent::ekMemo) == (it->second.kind == EditorComponent::ekMemo));
        if (!reuse) {
            // A cached widget of the other family is deleted and replaced.
            if (it != editors.byName.end()) {
                delete it->second.widget;
                editors.byName.erase(it);
            }
            QWidget* w;
            if (*kind == EditorComponent::ekMemo) {
                auto* memo = new KesDBMemo(window_);
                memo->setFrameShape(QFrame::NoFrame);
                memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                w = memo;
            } else {
                w = new KesDBDateTimePicker(window_);
            }
            w->setObjectName(name);
            // New editors start hidden; the grid shows them through EditControls.
            w->hide();
            it = editors.byName.emplace(name, EditorComponent{*kind, w, nullptr}).first;
        }
        EditorComponent& c = it->second;
        // Kind is set again because a reused picker may have changed between date and time.
        c.kind = *kind;
        // The editors carry their own field links.
        if (auto* picker = dynamic_cast<KesDBDateTimePicker*>(c.widget)) {
            picker->SetKind(c.kind == EditorComponent::ekDate ? dtkDate : dtkTime);
            picker->SetDataSource(dataSource_.get());
            picker->SetDataField(f->FieldName());
        } else if (auto* memo = dynamic_cast<KesDBMemo*>(c.widget)) {
            memo->SetDataSource(dataSource_.get());
            memo->SetDataField(f->FieldName());
        }
        grid.EditControls().push_back({name, f->FieldName(), fcCellSize, QSize()});
    }
}

void TADOTableForm::DetachEditControls() {
    // Each registered name is looked up first as a combo, then in the cache. Widgets are only
    // unbound here, never deleted.
    for (const EditControlItem& item : DBGrid().EditControls()) {
        if (auto* combo = window_->findChild<DBLookupComboBox*>(item.controlName,
                                                                Qt::FindDirectChildrenOnly)) {
            combo->SetDataSource(nullptr);
            continue;
        }
        auto it = editors_->byName.find(item.controlName);
        if (it == editors_->byName.end()) {
            continue;
        }
        if (auto* picker = dynamic_cast<KesDBDateTimePicker*>(it->second.widget)) {
            picker->SetDataSource(nullptr);
        } else if (auto* memo = dynamic_cast<KesDBMemo*>(it->second.widget)) {
            memo->SetDataSource(nullptr);
        }
    }
    DBGrid().EditControls().clear();
}

void TADOTableForm::RemoveEditControl(const QString& fieldName) {
    std::vector<EditControlItem>& items = DBGrid().EditControls();
    // Every entry for the field is removed from the grid's list, whatever the case of its name.
    std::erase_if(items, [&](const EditControlItem& item) {
        return item.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    const QString name = "_" + fieldName;
    // The combo is the fallback; a cached editor, found without regard to case, replaces it as the
    // widget to delete.
    QWidget* w = ValueListCombo(window_, fieldName);
    auto it = std::find_if(editors_->byName.begin(), editors_->byName.end(), [&](const auto& e) {
        return e.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it != editors_->byName.end()) {
        w = it->second.widget;
        editors_->byName.erase(it);
    }
    // The grid lets go of the widget before it is deleted, so it does not keep the deleted widget
    // attached.
    if (w && DBGrid().AttachedControl() == w) {
        DBGrid().DetachControl();
    }
    // When neither a combo nor an editor exists, w is null and delete does nothing.
    delete w;
}

} // namespace kx::plugin
