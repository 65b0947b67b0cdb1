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

const std::vector<Bookmark>& KesBasicDBGrid::SelectedRows() {
    DataSet* ds = GetDataSet();
    if (!MultiSelect() || !LinkActive()) {
        selectedRows_.clear();
        selecting_ = false;
        return selectedRows_;
    }
    std::erase_if(selectedRows_, [ds](Bookmark b) { return !ds->BookmarkValid(b); });
    return selectedRows_;
}

bool KesBasicDBGrid::RowSelected(Bookmark bookmark) const {
    return bookmark.isValid() && MultiSelect() &&
           std::find(selectedRows_.begin(), selectedRows_.end(), bookmark) != selectedRows_.end();
}

bool KesBasicDBGrid::CurrentRowSelected() const {
    return LinkActive() && RowSelected(GetDataSet()->GetBookmark());
}

void KesBasicDBGrid::SetCurrentRowSelected(bool on) {
    if (!MultiSelect() || !LinkActive()) {
        return;
    }
    const Bookmark b = GetDataSet()->GetBookmark();
    if (!b.isValid() || RowSelected(b) == on) {
        return;
    }
    if (on) {
        selectedRows_.push_back(b);
    } else {
        std::erase(selectedRows_, b);
    }
    viewport()->update();
}

void KesBasicDBGrid::ClearSelectedRows() {
    selecting_ = false;
    if (!selectedRows_.empty()) {
        selectedRows_.clear();
        viewport()->update();
    }
}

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
        const int last = RecordOfBookmark(selectedRows_.back());
        SetCurrentRowSelected(!CurrentRowSelected());
        if (CurrentRowSelected() && last > 0) {
            const int clicked = ds->RecNo();
            const int step = clicked < last ? -1 : 1;
            for (int n = last + step; n != clicked; n += step) {
                const Bookmark b = BookmarkOfRecord(n);
                if (b.isValid() && !RowSelected(b)) {
                    selectedRows_.push_back(b);
                }
            }
            // The clicked row stays the last one selected.
            std::erase(selectedRows_, ds->GetBookmark());
            selectedRows_.push_back(ds->GetBookmark());
        }
    } else {
        selectedRows_.clear();
        if (ClearSelection) {
            SetCurrentRowSelected(true);
        }
    }
    viewport()->update();
}

// ------------------------------------------------------------------ deleting

std::function<bool(const QString&, const QString&)>& KesBasicDBGrid::ConfirmDelete() {
    static std::function<bool(const QString&, const QString&)> ask = [](const QString& text,
                                                                        const QString& caption) {
        return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    return ask;
}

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
    const Bookmark gone = ds->GetBookmark();
    ds->Delete();
    std::erase(selectedRows_, gone);
    UpdateScrollBars();
    viewport()->update();
    return true;
}

} // namespace kx::plugin
