// KesBasicDBGrid: the in-place editor, its pick-list drop-down, external edit
// controls and check-box cells.
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/EditMask.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QVariant>
#include <cstdlib>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// True for the field kinds the in-place text editor never opens on: binary, BLOB, memo,
// auto-increment, cursor, nested and reference kinds. ShowEditor checks this only after external
// edit controls have had their turn, so such a field can still be edited through an attached
// control.
bool NoEditorKind(FieldKind k) {
    switch (k) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftAutoInc:
    case ftBlob:
    case ftMemo:
    case ftPicture:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

} // namespace

// ------------------------------------------------------------------ editing

bool KesBasicDBGrid::EditorMode() const {
    // The editor is open only while it exists and is not hidden; HideEditor hides the one
    // QLineEdit rather than deleting it, so every cell reuses it.
    return editor_ && !editor_->isHidden();
}

// Besides the grid-wide switches (dgEditing, ReadOnly, an active link), the current column's own
// visible and readOnly flags and the field's ReadOnly are checked, and the data set must allow
// modification.
bool KesBasicDBGrid::CanEditCell() const {
    if (!(Options & dgEditing) || ReadOnly || !LinkActive()) {
        return false;
    }
    Field* f = SelectedFieldPtr();
    if (!f) {
        return false;
    }
    const GridColumn& c = columns_[size_t(selectedIndex_)];
    return c.visible && !c.readOnly && !f->ReadOnly() && GetDataSet()->CanModify();
}

void KesBasicDBGrid::ShowEditor() {
    if (!CanEditCell()) {
        return;
    }
    Field* f = SelectedFieldPtr();
    // An external edit control takes the cell unless dgAlwaysShowEditor is set. The first item
    // whose fieldName matches the field, ignoring case, wins. An item with an empty fieldName
    // never matches, and ShowExternalControl clears that name when its control cannot be found.
    for (EditControlItem& item : editControls_) {
        if (!(Options & dgAlwaysShowEditor) && !item.fieldName.isEmpty() &&
            item.fieldName.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
            editor_->hide();
            ShowExternalControl(item);
            return;
        }
    }
    // Check-box cells are changed through ToggleBoolean, not typed into.
    if (IsBooleanCell(f) || NoEditorKind(f->DataType())) {
        return;
    }
    // The OnShowEditor hook is asked only while the editor is closed, so re-placing an open editor
    // is not vetoed again; allow = false keeps it closed.
    if (!EditorMode() && OnShowEditor) {
        bool allow = true;
        OnShowEditor(f, allow);
        if (!allow) {
            return;
        }
    }
    // An attached external control gives the cell up before the in-place editor covers it.
    DetachControl();
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Base, EditColor);
    pal.setColor(QPalette::Text, EditTextColor);
    editor_->setPalette(pal);
    editor_->setFont(font());
    // settingEditor_ is raised around the programmatic setText and editorModified_ is cleared
    // after it, so the loaded value is not counted as the user's change.
    settingEditor_ = true;
    // The field's edit mask refuses what does not fit while typing, by the
    // rules the field's display uses.
    const EditMask mask(f->EditMask());
    editor_->setInputMask(mask.ToQtInputMask());
    // Under a mask, the field text is laid out through it with the mask's blank character, so the
    // text lines up with the QLineEdit input mask set just before.
    editor_->setText(mask.IsEmpty() ? f->Text() : mask.Apply(f->Text(), mask.BlankChar()));
    settingEditor_ = false;
    editorModified_ = false;
    editor_->setGeometry(VisualRect(CellRect(selectedIndex_, link_->ActiveRecord())));
    editor_->show();
    // This must follow show(): PlaceDropButton tests EditorMode, which is false while the editor
    // is hidden, and it sizes the button from the editor's final geometry.
    PlaceDropButton();
    editor_->setFocus();
    // Selecting everything makes the first keystroke replace the whole value.
    editor_->selectAll();
}

// Without a mask the raw text is the value. With one, the displayed text (blanks included) is
// converted back through the mask. Validation failures throw only when something was entered, so
// an editor left wholly blank yields an empty value rather than an error.
QString KesBasicDBGrid::EditorValue(const Field& f) const {
    const EditMask mask(f.EditMask());
    if (mask.IsEmpty()) {
        return editor_->text();
    }
    const QString shown = editor_->displayText();
    const QString value = mask.ValueFromText(shown);
    if (!value.isEmpty() && !mask.Validate(shown)) {
        throw ConvertError(
            QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
    }
    return value;
}

void KesBasicDBGrid::PlaceDropButton() {
    const bool pick = EditorMode() && selectedIndex_ < int(columns_.size()) &&
                      !columns_[size_t(selectedIndex_)].pickList.isEmpty();
    if (!pick) {
        dropButton_->hide();
        editor_->setTextMargins(0, 0, 0, 0);
        return;
    }
    // The button is 16 pixels wide or half the editor, whichever is less; a 24-pixel editor gets a
    // 12-pixel button at x = 12. The right text margin keeps the text from running under it.
    const int w = qMin(16, editor_->width() / 2);
    dropButton_->setGeometry(editor_->width() - w, 0, w, editor_->height());
    editor_->setTextMargins(0, 0, w, 0);
    dropButton_->show();
}

bool KesBasicDBGrid::DropDownVisible() const {
    return dropList_ && dropList_->isVisible();
}

void KesBasicDBGrid::OpenDropDown() {
    if (!EditorMode() || selectedIndex_ >= int(columns_.size())) {
        return;
    }
    const GridColumn& col = columns_[size_t(selectedIndex_)];
    if (col.pickList.isEmpty()) {
        return;
    }
    // The list is created once and reused. As a Popup it gets the grid's event filter, and a click
    // accepts the item inside RunGuarded so nothing thrown reaches Qt's loop.
    if (!dropList_) {
        dropList_ = new QListWidget(this);
        dropList_->setWindowFlags(Qt::Popup);
        dropList_->setFocusPolicy(Qt::StrongFocus);
        dropList_->installEventFilter(this);
        connect(dropList_, &QListWidget::itemClicked, this,
                [this] { RunGuarded([&] { CloseDropDown(true); }); });
    }
    dropList_->clear();
    dropList_->addItems(col.pickList);
    QPalette pal = dropList_->palette();
    pal.setColor(QPalette::Base, EditColor);
    pal.setColor(QPalette::Text, EditTextColor);
    dropList_->setPalette(pal);
    dropList_->setFont(editor_->font());
    const QString text = editor_->text();
    // The entry equal to the editor text, ignoring case, becomes current; -1 leaves none.
    int current = -1;
    for (int i = 0; i < col.pickList.size(); ++i) {
        if (col.pickList[i].compare(text, Qt::CaseInsensitive) == 0) {
            current = i;
            break;
        }
    }
    dropList_->setCurrentRow(current);
    // Visible rows are bounded to 1 through the item count: dropDownRows 7 with 3 items gives 3
    // rows, and 0 gives 1. When fewer rows than items show (for example 7 of 10), the width grows
    // by the scroll bar's width.
    const int rows = qBound(1, col.dropDownRows, int(col.pickList.size()));
    const int frame = 2 * dropList_->frameWidth();
    const int rowHeight = qMax(1, dropList_->sizeHintForRow(0));
    int width = qMax(editor_->width(), dropList_->sizeHintForColumn(0) + frame + 4);
    if (rows < col.pickList.size()) {
        width += dropList_->verticalScrollBar()->sizeHint().width();
    }
    dropList_->resize(width, rows * rowHeight + frame);
    // A popup is a top-level window, so the editor's bottom-left corner is mapped to global
    // coordinates.
    dropList_->move(editor_->mapToGlobal(QPoint(0, editor_->height())));
    dropList_->show();
    dropList_->setFocus();
}

void KesBasicDBGrid::CloseDropDown(bool accept) {
    if (!DropDownVisible()) {
        return;
    }
    // The current item is taken before hiding. Accepting puts the data set into edit through
    // link_->Edit(), and a false result writes nothing.
    QListWidgetItem* item = dropList_->currentItem();
    dropList_->hide();
    if (EditorMode()) {
        editor_->setFocus();
    }
    if (!accept || !item || !EditorMode() || !CanEditCell()) {
        return;
    }
    Field* f = SelectedFieldPtr();
    if (!f || !link_->Edit()) {
        return;
    }
    const QString text = item->text();
    f->SetText(text);
    settingEditor_ = true;
    editor_->setText(text);
    settingEditor_ = false;
    editorModified_ = false; // the field holds it already
    editor_->selectAll();
    if (OnEditChange) {
        OnEditChange();
    }
}

void KesBasicDBGrid::ApplyEditorText() {
    // Only text typed since the editor was loaded is written, through LinkUpdateData.
    if (EditorMode() && editorModified_) {
        LinkUpdateData();
    }
}

void KesBasicDBGrid::HideEditor() {
    if (!EditorMode()) {
        return;
    }
    // The drop-down closes without accepting, and typed text not yet applied is discarded with
    // editorModified_. Focus returns to the grid only if the editor had it.
    CloseDropDown(false);
    const bool hadFocus = editor_->hasFocus() || DropDownVisible();
    editorModified_ = false;
    editor_->hide();
    if (hadFocus) {
        setFocus();
    }
    viewport()->update();
}

void KesBasicDBGrid::ShowExternalControl(EditControlItem& item) {
    QWidget* owner = parentWidget();
    // The control is looked up by object name among the descendants of the grid's parent. When it
    // is missing, the item's fieldName is cleared so ShowEditor stops choosing it, then the error
    // is thrown.
    QWidget* control = owner ? owner->findChild<QWidget*>(item.controlName) : nullptr;
    if (!control) {
        item.fieldName.clear();
        throw EKesDBGridException("DBGrid.EditControls: property Control not assigned");
    }
    Field* f = SelectedFieldPtr();
    DataSet* ds = GetDataSet();
    const bool readOnly = ReadOnly || columns_[size_t(selectedIndex_)].readOnly || !f ||
                          f->ReadOnly() || !ds->CanModify();
    // A control with a readOnly property is told the cell's state; one without it is simply
    // detached from a read-only cell.
    const int prop = control->metaObject()->indexOfProperty("readOnly");
    if (prop >= 0) {
        control->setProperty("readOnly", readOnly);
    } else if (readOnly) {
        DetachControl();
        return;
    }
    // The control is also detached when it is disabled, the data set cannot be modified, the link
    // is read-only, or the source does not auto-edit and no edit is under way.
    if (!control->isEnabled() || !ds->CanModify() || link_->ReadOnly() ||
        (GetDataSource() && !GetDataSource()->AutoEdit && !link_->Editing())) {
        DetachControl();
        return;
    }
    if (control_ != control) {
        DetachControl();
    }
    // The design size is captured once, from the control's size when first placed; fcDesignSize
    // and fcBiggest rely on it later.
    if (!item.designSize.isValid()) {
        item.designSize = control->size();
    }
    control_ = control;
    // The fit mode and design size ride on the control as dynamic properties for PlaceControl to
    // read.
    control_->setProperty("kxFit", int(item.fitCell));
    control_->setProperty("kxDesignSize", item.designSize);
    control_->installEventFilter(this);
    PlaceControl();
    control_->raise();
    control_->show();
    if (isVisible() && control_->isVisible() && window()->isVisible()) {
        // dgCancelOnExit is cleared only while focus moves to the control, then restored.
        const GridOptions saved = Options;
        Options &= ~dgCancelOnExit;
        control_->setFocus();
        Options = saved;
    }
}

void KesBasicDBGrid::PlaceControl() {
    if (!control_) {
        return;
    }
    const QRect cell =
        VisualRect(CellRect(selectedIndex_, LinkActive() ? link_->ActiveRecord() : -2));
    if (cell.isEmpty()) {
        control_->setGeometry(QRect());
        return;
    }
    QWidget* parent = control_->parentWidget();
    const QRect inParent(viewport()->mapTo(parent, cell.topLeft()), cell.size());
    const int fit = control_->property("kxFit").toInt();
    if (fit == fcCellSize) {
        control_->setGeometry(inParent);
        return;
    }
    QSize size = control_->property("kxDesignSize").toSize();
    if (fit == fcBiggest) {
        // fcBiggest keeps the larger of each dimension: design 100x20 over an 80x24 cell gives
        // 100x24.
        size = size.expandedTo(cell.size());
    }
    const QRect client(viewport()->mapTo(parent, QPoint(0, 0)), viewport()->size());
    int x = inParent.left(), y = inParent.top();
    // An overrun is right-aligned to the cell instead, but never left of the viewport. With a
    // viewport 0-299, a cell 250-279 and width 100: 350 > 300, so x = max(0, 280 - 100) = 180.
    if (x + size.width() > client.right() + 1) {
        x = qMax(client.left(), inParent.right() + 1 - size.width());
    }
    if (y + size.height() > client.bottom() + 1) {
        y = qMax(client.top(), inParent.bottom() + 1 - size.height());
    }
    control_->setGeometry(QRect(QPoint(x, y), size));
}

void KesBasicDBGrid::DetachControl() {
    if (!control_) {
        return;
    }
    QWidget* c = control_;
    // control_ is cleared first so the grid no longer treats c as attached while it is hidden.
    // Focus comes back to the grid if c or one of its children held it.
    control_ = nullptr;
    c->removeEventFilter(this);
    const bool hadFocus = c->hasFocus() || c->isAncestorOf(QApplication::focusWidget());
    c->clearFocus();
    c->hide();
    if (hadFocus && isVisible()) {
        setFocus();
    }
}

void KesBasicDBGrid::ToggleBoolean(Field* f, int how) {
    if (!f || !link_->Edit()) {
        return;
    }
    const bool isBool = f->DataType() == ftBoolean;
    // How 2 toggles: a null value becomes false or 0, a boolean flips, and an integer becomes 1 -
    // |value| (0 to 1, 1 to 0, -1 to 0). How 0 or 1 is stored directly.
    if (how == 2) {
        if (f->IsNull()) {
            isBool ? f->SetAsBoolean(false) : f->SetAsInteger(0);
        } else if (isBool) {
            f->SetAsBoolean(!f->AsBoolean());
        } else {
            f->SetAsInteger(1 - std::llabs(f->AsLargeInt()));
        }
    } else if (isBool) {
        f->SetAsBoolean(how == 1);
    } else {
        f->SetAsInteger(how);
    }
    viewport()->update();
}

} // namespace kx::plugin
