// KesBasicDBGrid: selecting several rows and deleting the current record.
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>

namespace kx::plugin {

using namespace kx::dataset;

// ------------------------------------------------------------------ row multi-selection

void KesBasicDBGrid::SetMultiSelect(bool on) {
    if (on) {
        Options |= dgMultiSelect;
    } else {
        Options &= ~dgMultiSelect;
        ClearSelectedRows();
    }
    viewport()->update();
}

// selectedIds_ stops duplicates: a bookmark already present is not pushed again, so selectedRows_
// holds each row once, in the order added. Invalid bookmarks never enter.
void KesBasicDBGrid::AddSelectedRow(Bookmark b) {
    if (b.isValid() && selectedIds_.insert(b.id).second) {
        selectedRows_.push_back(b);
    }
}

// The vector is searched only when the id was held; std::erase removes every equal element.
void KesBasicDBGrid::RemoveSelectedRow(Bookmark b) {
    if (selectedIds_.erase(b.id) > 0) {
        std::erase(selectedRows_, b);
    }
}

// Both containers are emptied together: RowSelected reads only the ids and SelectedRows returns
// only the vector, so they must stay in step.
void KesBasicDBGrid::ForgetSelectedRows() {
    selectedRows_.clear();
    selectedIds_.clear();
}

// Drops rows whose bookmarks the data set no longer accepts from both containers before returning.
// Outside multi-select, or with no active link, the list is emptied and the shift-selection state
// reset, so the caller gets an empty vector.
const std::vector<Bookmark>& KesBasicDBGrid::SelectedRows() {
    DataSet* ds = GetDataSet();
    if (!MultiSelect() || !LinkActive()) {
        ForgetSelectedRows();
        selecting_ = false;
        return selectedRows_;
    }
    std::erase_if(selectedRows_, [&](Bookmark b) {
        if (ds->BookmarkValid(b)) {
            return false;
        }
        selectedIds_.erase(b.id);
        return true;
    });
    return selectedRows_;
}

// False whenever multi-select is off, even if ids are still held.
bool KesBasicDBGrid::RowSelected(Bookmark bookmark) const {
    return bookmark.isValid() && MultiSelect() && selectedIds_.count(bookmark.id) > 0;
}

bool KesBasicDBGrid::CurrentRowSelected() const {
    return LinkActive() && RowSelected(GetDataSet()->GetBookmark());
}

void KesBasicDBGrid::SetCurrentRowSelected(bool on) {
    if (!MultiSelect() || !LinkActive()) {
        return;
    }
    const Bookmark b = GetDataSet()->GetBookmark();
    // A row already in the requested state needs no change and no repaint.
    if (!b.isValid() || RowSelected(b) == on) {
        return;
    }
    if (on) {
        AddSelectedRow(b);
    } else {
        RemoveSelectedRow(b);
    }
    viewport()->update();
}

// selecting_ is reset even when nothing is selected, so the next shift move sets a new anchor.
void KesBasicDBGrid::ClearSelectedRows() {
    selecting_ = false;
    if (!selectedRows_.empty()) {
        ForgetSelectedRows();
        viewport()->update();
    }
}

// recNo counts from 1; out of range gives an invalid bookmark: with 10 records, 0 and 11 both
// return {}.
Bookmark KesBasicDBGrid::BookmarkOfRecord(int recNo) const {
    DataSet* ds = GetDataSet();
    if (!LinkActive() || recNo < 1 || recNo > ds->RecordCount()) {
        return {};
    }
    if (recNo == ds->RecNo()) {
        return ds->GetBookmark();
    }
    // Read beside the current record without moving the data set.
    kx::data::RecordSet* rs = ds->RecordSet();
    // The record set is moved directly and put back after; a number of 0 or less means there is no
    // position to go back to.
    const int current = rs->recordNumber();
    Bookmark b;
    if (rs->moveTo(recNo)) {
        b = rs->bookmark();
    }
    if (current > 0) {
        rs->moveTo(current);
    }
    return b;
}

// Gives the record's number counting from 1, or 0 when the link is inactive, the bookmark is
// invalid or not found.
int KesBasicDBGrid::RecordOfBookmark(Bookmark bookmark) const {
    DataSet* ds = GetDataSet();
    if (!LinkActive() || !bookmark.isValid()) {
        return 0;
    }
    kx::data::RecordSet* rs = ds->RecordSet();
    const int current = rs->recordNumber();
    int n = 0;
    if (rs->moveToBookmark(bookmark)) {
        n = rs->recordNumber();
    }
    if (current > 0) {
        rs->moveTo(current);
    }
    return n;
}

Bookmark KesBasicDBGrid::RowBookmark(int row) const {
    DataSet* ds = GetDataSet();
    if (!LinkActive()) {
        return {};
    }
    // Maps a visible row to a record: with record 20 current and shown in row 3, row 0 is record
    // 17 and row 5 is record 22.
    return BookmarkOfRecord(ds->RecNo() - ds->ActiveRow() + row);
}

void KesBasicDBGrid::ShiftMove(int distance) {
    DataSet* ds = GetDataSet();
    ApplyEditorText();
    HideEditor();
    DetachControl();
    acPrefix_.clear();
    ds->CheckBrowseMode();
    bool addAfter = false;
    // On the first shift move the current row becomes the anchor and is selected; the row reached
    // is added after the move.
    if (!selecting_) {
        selectionAnchor_ = ds->GetBookmark();
        SetCurrentRowSelected(true);
        selecting_ = true;
        addAfter = true;
    } else {
        const int order = ds->CompareBookmarks(ds->GetBookmark(), selectionAnchor_);
        const int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
        // Moving back towards the anchor gives up the row left.
        addAfter = sign != -distance;
        if (!addAfter) {
            SetCurrentRowSelected(false);
        }
    }
    ds->MoveBy(distance);
    if (addAfter) {
        SetCurrentRowSelected(true);
    }
    UpdateScrollBars();
}

void KesBasicDBGrid::SelectionClick(Qt::KeyboardModifiers mods) {
    if (!MultiSelect() || !LinkActive()) {
        return;
    }
    DataSet* ds = GetDataSet();
    selecting_ = false;
    if (mods & Qt::ControlModifier) {
        SetCurrentRowSelected(!CurrentRowSelected());
    } else if ((mods & Qt::ShiftModifier) && !SelectedRows().empty()) {
        // 0 when the last selected row cannot be found; then only the clicked row toggles.
        const int last = RecordOfBookmark(selectedRows_.back());
        SetCurrentRowSelected(!CurrentRowSelected());
        if (CurrentRowSelected() && last > 0) {
            // One pass over the rows between, each looked up in constant time.
            const int clicked = ds->RecNo();
            const Bookmark here = ds->GetBookmark();
            // From last 4 to a click on 8, step 1 adds records 5, 6 and 7; from 8 to 4, step -1
            // adds 7, 6 and 5. The clicked row was toggled above.
            const int step = clicked < last ? -1 : 1;
            kx::data::RecordSet* rs = ds->RecordSet();
            for (int n = last + step; n != clicked; n += step) {
                if (rs->moveTo(n)) {
                    AddSelectedRow(rs->bookmark());
                }
            }
            // The loop moved the record set itself, so it is put back on the clicked record.
            rs->moveTo(clicked);
            // The clicked row stays the last one selected.
            RemoveSelectedRow(here);
            AddSelectedRow(here);
        }
    } else {
        ForgetSelectedRows();
        if (ClearSelection) {
            SetCurrentRowSelected(true);
        }
    }
    viewport()->update();
}

// ------------------------------------------------------------------ deleting

std::function<bool(const QString&, const QString&)>& KesBasicDBGrid::ConfirmDelete() {
    // One function-local instance serves every grid, and callers may replace it through the
    // returned reference; the default returns true only when OK is pressed.
    static std::function<bool(const QString&, const QString&)> ask = [](const QString& text,
                                                                        const QString& caption) {
        return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    return ask;
}

// Returns false without change when the link is inactive, the grid or link is read-only, the data
// set cannot be modified, an existing data set is empty, or the user declines.
bool KesBasicDBGrid::DeleteCurrentRecord() {
    DataSet* ds = GetDataSet();
    if (!LinkActive() || ReadOnly || link_->ReadOnly() || !ds->CanModify()) {
        return false;
    }
    const bool inserting = ds->State() == dsInsert;
    if (!inserting && ds->IsEmpty()) {
        return false;
    }
    if ((Options & dgConfirmDelete) && !ConfirmDelete()("Delete record?", "Confirm")) {
        return false;
    }
    CloseDropDown(false);
    // Clearing editorModified_ before HideEditor means the editor's text counts as unchanged when
    // it is hidden.
    editorModified_ = false;
    HideEditor();
    DetachControl();
    if (inserting) {
        ds->Cancel(); // the unposted record is all there is to delete
        return true;
    }
    if (ds->State() == dsEdit) {
        // The data set's Delete would only drop the edit; the record must go.
        ds->Cancel();
    }
    // Taken before Delete, since afterwards another record is current; it removes the deleted row
    // from the selection.
    const Bookmark gone = ds->GetBookmark();
    ds->Delete();
    RemoveSelectedRow(gone);
    UpdateScrollBars();
    viewport()->update();
    return true;
}

} // namespace kx::plugin
