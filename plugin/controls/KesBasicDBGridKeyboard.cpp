// KesBasicDBGrid: the keyboard, in the grid and in its editors.
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/EditMask.h"
#include "platform/dataset/FormatSettings.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Characters that take part in pick-list completion.
bool IsCompletionChar(QChar c) {
    // Code 8 is listed with the printable ranges because the completion code below treats it as
    // deleting one character. The range '+' through '.' covers the four punctuation codes between
    // them.
    const ushort u = c.unicode();
    if (u == 8 || u == ' ' || (u >= '+' && u <= '.') || (u >= '0' && u <= '9') ||
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
        return true;
    }
    // These code points are accepted one by one, beyond the ASCII letter and digit ranges tested
    // above; any other value ends completion.
    switch (u) {
    case 224:
    case 226:
    case 231:
    case 232:
    case 233:
    case 234:
    case 235:
    case 238:
    case 239:
    case 244:
    case 249:
    case 251:
        return true;
    default:
        return false;
    }
}

} // namespace

// ------------------------------------------------------------------ keyboard

void KesBasicDBGrid::MoveToColumn(int column) {
    // Out-of-range indices, including the -1 that `nextVisible` returns when nothing is found, are
    // ignored, so callers may pass its result unchecked.
    if (column < 0 || column >= int(columns_.size())) {
        return;
    }
    // When a scrolling column exists, a request for a frozen column is redirected to the first
    // scrolling one.
    if (column < FixedCols && FirstScrollingColumn() >= FixedCols) {
        column = FirstScrollingColumn(); // frozen columns never hold the cell cursor
    }
    // Pending editor text is written to the field before the editor is hidden, so moving to
    // another column does not lose typing. The completion prefix is reset because it belonged to
    // the old cell.
    ApplyEditorText();
    const bool wasEditing = EditorMode();
    HideEditor();
    DetachControl();
    acPrefix_.clear();
    selectedIndex_ = column;
    // Keep the cell in view.
    const QRect r = CellRect(column, 0);
    // Scrolls horizontally only for scrolling columns. For example, with frozen columns ending at
    // 100, a viewport 400 wide and a cell spanning 350..449, the cell overflows by 50 and its left
    // edge is 250 past the frozen edge, so `hOffset_` grows by 50. Taking the smaller of the two
    // keeps the cell's left edge from sliding under the frozen area when the cell is wider than
    // the free space.
    if (column >= FixedCols && !r.isEmpty()) {
        const int frozen = FrozenRight();
        if (r.left() < frozen) {
            hOffset_ -= frozen - r.left();
        } else if (r.right() >= viewport()->width()) {
            hOffset_ += qMin(r.right() + 1 - viewport()->width(), r.left() - frozen);
        }
        UpdateScrollBars();
    }
    // The editor is reopened in the new column if it was open before or if the grid always shows
    // it.
    if (wasEditing || (Options & dgAlwaysShowEditor)) {
        ShowEditor();
    }
    viewport()->update();
}

// Returns before touching the dataset when the link is inactive, so `ds` is only dereferenced once
// the link is known to be active.
void KesBasicDBGrid::MoveRows(int distance, bool append) {
    DataSet* ds = GetDataSet();
    if (!LinkActive()) {
        return;
    }
    ApplyEditorText();
    HideEditor();
    DetachControl();
    acPrefix_.clear();
    // Only a forward move with `append` set can add a record. It must start from the last record,
    // outside insert state, with every edit permission on. The current row is first brought back
    // to browse mode, which posts or cancels a pending edit, and then a record is appended in
    // place of moving.
    if (distance > 0 && append && ds->State() != dsInsert && ds->RecNo() >= ds->RecordCount() &&
        AutoAppend && ds->CanModify() && !ReadOnly && (Options & dgEditing) && MayAddRecords()) {
        ds->CheckBrowseMode();
        ds->Append();
        return;
    }
    // `MoveBy` takes a signed distance. The vertical scroll bar is then resynchronised because its
    // value follows `RecNo`.
    ds->MoveBy(distance);
    UpdateScrollBars();
}

void KesBasicDBGrid::keyPressEvent(QKeyEvent* e) {
    RunGuarded([&] {
        // Columns may have been hidden without a layout pass.
        LeaveHiddenColumn();
        // Key handling starts by reading the modifiers and options once. Every branch below
        // returns on its own, so only unhandled keys reach the character handling at the end.
        DataSet* ds = GetDataSet();
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        const bool rowSelect = Options & dgRowSelect;
        const int firstColumn = FirstScrollingColumn();
        // The next visible column that the cell cursor may enter: frozen
        // columns are left to the mouse.
        auto nextVisible = [&](int from, int step) {
            // A negative `firstColumn` means no scrolling column exists, and every visible column
            // is then allowed.
            for (int i = from + step; i >= 0 && i < int(columns_.size()); i += step) {
                if (columns_[size_t(i)].visible && (i >= firstColumn || firstColumn < 0)) {
                    return i;
                }
            }
            return -1;
        };
        int visibleColumns = 0;
        for (const GridColumn& c : columns_) {
            visibleColumns += c.visible ? 1 : 0;
        }
        // Ctrl combined with a navigation key drops the multi-row selection first when the grid is
        // set to clear it, before the key is handled as usual below.
        if (ctrl && MultiSelect() && ClearSelection) {
            switch (e->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Up:
            case Qt::Key_Down:
                ClearSelectedRows();
                break;
            default:
                break;
            }
        }
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = e->key() == Qt::Key_Up ? -1 : 1;
            // In multi-select mode Shift+Up/Down extends the selection through `ShiftMove`, and a
            // plain arrow clears it. During an insert the selection is left alone. Only Down may
            // append a record at the end.
            if (MultiSelect() && LinkActive() && ds->State() != dsInsert && !ctrl) {
                if (shift) {
                    ShiftMove(step);
                    return;
                }
                ClearSelectedRows();
            }
            MoveRows(step, step > 0);
            return;
        }
        case Qt::Key_PageUp:
            ClearSelectedRows();
            MoveRows(-VisibleRowCount(), false);
            return;
        case Qt::Key_PageDown:
            ClearSelectedRows();
            MoveRows(VisibleRowCount(), false);
            return;
        case Qt::Key_Home:
        case Qt::Key_End: {
            const bool home = e->key() == Qt::Key_Home;
            // Home and End move between records when Ctrl is held, when whole rows are selected,
            // or when only one column is visible. Otherwise they move to the first scrolling
            // column or the last visible one.
            if (ctrl || rowSelect || visibleColumns == 1) {
                if (!ctrl) {
                    ClearSelectedRows();
                }
                if (LinkActive()) {
                    ApplyEditorText();
                    HideEditor();
                    DetachControl();
                    home ? ds->First() : ds->Last();
                    UpdateScrollBars();
                }
            } else if (home) {
                MoveToColumn(firstColumn);
            } else if (int c = nextVisible(int(columns_.size()), -1); c >= 0) {
                MoveToColumn(c);
            }
            return;
        }
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // In row-select mode there is no cell cursor to move, so Left and Right only clear the
            // selection.
            if (rowSelect) {
                ClearSelectedRows();
                return;
            }
            // With frozen columns present, Ctrl+Left jumps back to the first scrolling column.
            if (e->key() == Qt::Key_Left && ctrl && FixedCols > 0) {
                MoveToColumn(firstColumn);
            } else if (int c = nextVisible(selectedIndex_, e->key() == Qt::Key_Left ? -1 : 1);
                       c >= 0) {
                MoveToColumn(c);
            }
            return;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if ((Options & dgTabs) && !(e->modifiers() & Qt::AltModifier)) {
                const bool back = e->key() == Qt::Key_Backtab || shift;
                int c = nextVisible(selectedIndex_, back ? -1 : 1);
                // Tab past the last column, or Backtab before the first, wraps to the first or
                // last visible column of the next or previous record. Forward wrapping may append
                // a record when `MayAddRecords` allows it.
                if (c < 0) {
                    ClearSelectedRows();
                    c = nextVisible(back ? int(columns_.size()) : -1, back ? -1 : 1);
                    MoveRows(back ? -1 : 1, !back && MayAddRecords());
                }
                MoveToColumn(c);
                return;
            }
            // Without the tabs option, or with Alt held, Tab falls through to the base-class
            // handling below.
            break;
        case Qt::Key_Delete:
            if (ctrl) {
                DeleteCurrentRecord();
            }
            return; // a plain Delete opens no editor
        case Qt::Key_F2:
            ShowEditor();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With `PostOnEnter`, Enter writes the editor text and brings the record back to
            // browse mode. Otherwise Enter toggles the editor open or closed.
            if (PostOnEnter && !ReadOnly && LinkActive()) {
                ApplyEditorText();
                HideEditor();
                ds->CheckBrowseMode();
                return;
            }
            if (EditorMode()) {
                ApplyEditorText();
                HideEditor();
            } else {
                ShowEditor();
            }
            return;
        case Qt::Key_Escape:
            ClearSelectedRows();
            // The first Escape after editing only restores the field's stored text into the
            // editor. `settingEditor_` marks that change as coming from the grid itself. A second
            // Escape hides the editor and cancels an edit or insert in progress.
            if (EditorMode() && editorModified_) {
                if (Field* f = SelectedFieldPtr()) {
                    settingEditor_ = true;
                    editor_->setText(f->Text());
                    settingEditor_ = false;
                }
                editorModified_ = false;
                return;
            }
            HideEditor();
            if (LinkActive() && (ds->State() == dsEdit || ds->State() == dsInsert)) {
                ds->Cancel();
            }
            return;
        case Qt::Key_Insert:
            if (LinkActive() && MayAddRecords() && !ReadOnly && (Options & dgEditing) &&
                ds->CanModify()) {
                ClearSelectedRows();
                ApplyEditorText();
                HideEditor();
                ds->Insert();
            }
            return;
        default:
            break;
        }
        const QString text = e->text();
        // Keys with no text, and control characters other than code 8, go to the scroll area's
        // default handling.
        if (text.isEmpty() || (text[0] < QChar(' ') && text[0] != QChar(8))) {
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        const QChar ch = text[0];
        Field* f = SelectedFieldPtr();
        // Boolean cells are changed directly without an editor. Code 8, '-' and '0' pass 0 to
        // `ToggleBoolean`, '+' and '1' pass 1, and space passes 2.
        if (IsBooleanCell(f)) {
            if (!CanEditCell()) {
                return;
            }
            if (ch == QChar(8) || ch == '-' || ch == '0') {
                ToggleBoolean(f, 0);
            } else if (ch == '+' || ch == '1') {
                ToggleBoolean(f, 1);
            } else if (ch == ' ') {
                ToggleBoolean(f, 2);
            }
            return;
        }
        // A printable key typed while no editor is open opens one. If `ShowEditor` attached a
        // control, the key is re-sent to that control. Otherwise the editor is emptied first, so
        // the first key replaces the cell text instead of being added to it.
        if (!EditorMode() && !control_) {
            ShowEditor();
            if (control_) {
                QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
                QCoreApplication::sendEvent(control_, &copy);
                return;
            }
            if (!EditorMode()) {
                return;
            }
            settingEditor_ = true;
            editor_->clear();
            settingEditor_ = false;
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
            QCoreApplication::sendEvent(editor_, &copy);
        }
    });
}

bool KesBasicDBGrid::event(QEvent* e) {
    // `GuardEvent` wraps the handler so that errors raised while handling any event go through the
    // grid's error path.
    return GuardEvent([&] { return HandleEvent(e); });
}

bool KesBasicDBGrid::HandleEvent(QEvent* e) {
    // With the tabs option Tab moves between cells instead of to the next control.
    if (e->type() == QEvent::KeyPress && (Options & dgTabs)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab has to be caught here, before `QWidget::event` uses it to move focus to the next
        // widget, so that it reaches `keyPressEvent` as cell navigation.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool KesBasicDBGrid::eventFilter(QObject* o, QEvent* e) {
    return GuardEvent([&] { return HandleEditorEvent(o, e); });
}

bool KesBasicDBGrid::HandleEditorEvent(QObject* o, QEvent* e) {
    // The drop button is placed relative to the editor, so it is repositioned each time the editor
    // is resized.
    if (o == editor_ && e->type() == QEvent::Resize) {
        PlaceDropButton();
    }
    // While the pick list is open, Enter or Alt+Up/Down accept the highlighted item and Escape or
    // F4 close the list without accepting. All other keys go on to the list itself.
    if (o == dropList_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            RunGuarded([&] { CloseDropDown(true); });
            return true;
        case Qt::Key_Escape:
        case Qt::Key_F4:
            CloseDropDown(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (k->modifiers() & Qt::AltModifier) {
                RunGuarded([&] { CloseDropDown(true); });
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    if (o == editor_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Alt+Down or Alt+Up on a column with a pick list opens the list, or accepts the current
        // item if the list is already open.
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) &&
            (k->modifiers() & Qt::AltModifier) &&
            !columns_[size_t(selectedIndex_)].pickList.isEmpty()) {
            DropDownVisible() ? RunGuarded([&] { CloseDropDown(true); }) : OpenDropDown();
            return true;
        }
        // Navigation keys typed in the editor are handled as grid keys, so the cell cursor moves
        // even while editing.
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            keyPressEvent(k);
            return true;
        case Qt::Key_Delete:
            if (k->modifiers() & Qt::ControlModifier) {
                keyPressEvent(k);
                return true;
            }
            return false;
        case Qt::Key_F4:
            if (!columns_[size_t(selectedIndex_)].pickList.isEmpty()) {
                DropDownVisible() ? CloseDropDown(false) : OpenDropDown();
                return true;
            }
            return false;
        // Left and Right leave the editor only when the editor is always shown and the text cursor
        // is already at that edge. Ctrl+Left also leaves from any position. Otherwise they move
        // the text cursor.
        case Qt::Key_Left:
            if ((Options & dgAlwaysShowEditor) &&
                (editor_->cursorPosition() == 0 || (k->modifiers() & Qt::ControlModifier))) {
                keyPressEvent(k);
                return true;
            }
            return false;
        case Qt::Key_Right:
            if ((Options & dgAlwaysShowEditor) &&
                editor_->cursorPosition() == editor_->text().size()) {
                keyPressEvent(k);
                return true;
            }
            return false;
        default:
            break;
        }
        const QString text = k->text();
        Field* f = SelectedFieldPtr();
        if (text.isEmpty() || !f) {
            return false;
        }
        QChar ch = text[0];
        // Printable characters the field rejects are dropped with a beep. Control characters pass
        // to the line edit unchecked.
        if (ch >= QChar(' ') && !f->IsValidChar(ch)) {
            QApplication::beep();
            return true;
        }
        if (ch >= QChar(' ') && !editor_->inputMask().isEmpty()) {
            // The line edit would jump ahead to a place that takes the
            // character; a mask refuses it where the cursor is.
            const int at =
                editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
            // The position checked is the start of the selection when one exists, because typing
            // would replace that selection.
            if (!EditMask(f->EditMask()).TakesAt(at, ch)) {
                QApplication::beep();
                return true;
            }
        }
        // In floating-point fields, typing ',' or '.' inserts the current decimal separator
        // instead, even when the other character was typed. The dataset is put into edit mode and
        // the editor is marked modified, because the line edit never sees the key.
        if (IsFloatKind(f->DataType()) && (ch == ',' || ch == '.')) {
            const QChar dec = FormatSettings::Current().decimalSeparator;
            if (ch != dec) {
                editor_->insert(QString(dec));
                link_->Edit();
                editorModified_ = true;
                return true;
            }
        }
        const GridColumn& col = columns_[size_t(selectedIndex_)];
        // Pick-list completion builds the text the keystroke would produce, including a deletion
        // for code 8. It then fills in the first list item that starts with the text up to the
        // cursor, ignoring case. For example, typing "ap" against the items "Apple" and "Apricot"
        // sets "Apple" and selects "ple". The negative length in `setSelection` selects backward
        // from the end, so the completed tail stays replaceable.
        if (!col.pickList.isEmpty() && IsCompletionChar(ch) && CanEditCell()) {
            QString t = editor_->text();
            int start = editor_->selectionStart(), len = editor_->selectedText().size();
            if (start < 0) {
                start = editor_->cursorPosition();
                len = 0;
            }
            if (ch == QChar(8)) {
                if (len > 0) {
                    t.remove(start, len);
                } else if (start > 0) {
                    t.remove(--start, 1);
                }
            } else {
                t.replace(start, len, ch);
                ++start;
            }
            const QString typed = ch == QChar(8) ? t.left(start) : t.left(start);
            for (const QString& item : col.pickList) {
                if (!typed.isEmpty() && item.startsWith(typed, Qt::CaseInsensitive)) {
                    link_->Edit();
                    settingEditor_ = true;
                    editor_->setText(item);
                    settingEditor_ = false;
                    f->SetText(item);
                    editorModified_ = true;
                    editor_->setSelection(int(item.size()), int(typed.size()) - int(item.size()));
                    return true;
                }
            }
        }
        return false;
    }
    if (o == control_) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // For a control attached to the cell, Enter with `PostOnEnter` detaches it, takes
            // focus back and brings the record to browse mode.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && PostOnEnter) {
                RunGuarded([&] {
                    DetachControl();
                    setFocus();
                    if (LinkActive()) {
                        GetDataSet()->CheckBrowseMode();
                    }
                });
                return true;
            }
            // Tab detaches the control and runs a copy of the key through the grid, so the cell
            // cursor moves as if the grid had focus.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                DetachControl();
                setFocus();
                QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
                keyPressEvent(&copy);
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                // The filter is removed before the Escape is re-sent, so the control handles the
                // key itself instead of this filter catching it again. Only then is the control
                // detached.
                QObject* target = o;
                o->removeEventFilter(this);
                QCoreApplication::sendEvent(target, e);
                DetachControl();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            auto* f = static_cast<QFocusEvent*>(e);
            QWidget* now = QApplication::focusWidget();
            // Focus moving into a popup or into a child of the control does not end editing.
            // Otherwise the check runs again later through the event queue, once focus has
            // settled. It detaches only if the same control is still attached and still has no
            // focus.
            if (f->reason() != Qt::PopupFocusReason && !(now && control_->isAncestorOf(now))) {
                QWidget* c = control_;
                QMetaObject::invokeMethod(
                    this,
                    [this, c] {
                        if (control_ == c && !c->hasFocus() &&
                            !c->isAncestorOf(QApplication::focusWidget())) {
                            DetachControl();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    return QAbstractScrollArea::eventFilter(o, e);
}

} // namespace kx::plugin
