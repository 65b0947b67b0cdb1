/*
 * DataLink follows one data source and turns its data set's events into virtual hooks for a
 * control. SetDataSource registers the link with the source, then works out Active and Editing
 * again from the source's state, calling ActiveChanged and EditingChanged only when a value flips.
 * RecordCount, ActiveRecord and SetActiveRecord read the data set's row window and its read row.
 * UpdateRecord sets updating_ while UpdateData runs, so field and record changes made from inside
 * it do not come back as RecordChanged.
 */
#include "platform/dataset/DataLink.h"

namespace kx::dataset {

DataLink::~DataLink() {
    if (dataSource_)
        dataSource_->RemoveLink(this);
}

void DataLink::SetDataSource(DataSource* source) {
    // Setting the same source again does nothing, so the link is never added to a source twice.
    if (dataSource_ == source)
        return;
    if (dataSource_)
        dataSource_->RemoveLink(this);
    dataSource_ = source;
    if (dataSource_)
        dataSource_->AddLink(this);
    // Catch up with the new source's state.
    const bool active = dataSource_ && dataSource_->State() != dsInactive;
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    // Runs after the active check because editing also depends on readOnly_ and the new source's
    // state.
    UpdateEditing();
}

void DataLink::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    UpdateEditing();
}

void DataLink::UpdateEditing() {
    const DataSetState s = dataSource_ ? dataSource_->State() : dsInactive;
    const bool editing = (s == dsEdit || s == dsInsert) && !readOnly_;
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void DataLink::SetBufferCount(int count) {
    // A count below 1 becomes 1. The data set takes the largest count over all its links as its
    // window size.
    bufferCount_ = qMax(1, count);
    if (DataSet* ds = GetDataSet())
        ds->UpdateBufferCount();
}

int DataLink::RecordCount() const {
    DataSet* ds = GetDataSet();
    if (!active_ || !ds)
        return 0;
    // For example, BufferCount 10 with a window holding only 3 rows gives 3.
    return qMin(bufferCount_, ds->WindowRowCount());
}

int DataLink::ActiveRecord() const {
    DataSet* ds = GetDataSet();
    if (!active_ || !ds)
        return 0;
    // A read row of -1 means fields read the current record, so the current record's window row is
    // reported instead.
    return ds->ReadRow() >= 0 ? ds->ReadRow() : ds->ActiveRow();
}

void DataLink::SetActiveRecord(int row) {
    DataSet* ds = GetDataSet();
    if (!active_ || !ds)
        return;
    // Asking for the active row stores -1, which sends field reads back to the current record and
    // its edit buffer.
    ds->SetReadRow(row == ds->ActiveRow() ? -1 : row);
}

bool DataLink::Edit() {
    if (!readOnly_ && dataSource_)
        dataSource_->Edit();
    return editing_;
}

void DataLink::UpdateRecord() {
    updating_ = true;
    // updating_ is cleared on both paths, so a throwing UpdateData does not leave RecordChanged
    // silenced.
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void DataLink::DataEvent(kx::dataset::DataEvent event, Field* field, int info) {
    switch (event) {
    case deUpdateState: {
        const bool active = dataSource_ && dataSource_->State() != dsInactive;
        if (active != active_) {
            active_ = active;
            ActiveChanged();
        }
        UpdateEditing();
        break;
    }
    case deFieldChange:
    case deRecordChange:
        if (!updating_)
            RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(info);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    }
}

} // namespace kx::dataset
