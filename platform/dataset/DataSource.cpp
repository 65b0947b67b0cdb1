/*
 * Sits between one data set and its data links. It registers with the set, keeps a copy of the
 * set's state (dsInactive when disabled or without a set), relays the set's events to every link
 * and then to the owner's callbacks. Adding or removing a link makes the set recompute its buffer
 * count.
 */
#include "platform/dataset/DataSource.h"

#include "platform/dataset/DataLink.h"

namespace kx::dataset {

DataSource::DataSource(DataSet* dataSet) {
    SetDataSet(dataSet);
}

DataSource::~DataSource() {
    // Leaves the data set before the links are detached, so the set hears nothing more from this
    // source while links go away.
    SetDataSet(nullptr);
    // Works on a copy because detaching a link can change links_ while the loop runs.
    const QList<DataLink*> links = links_;
    for (DataLink* l : links)
        l->SetDataSource(nullptr);
}

void DataSource::SetDataSet(DataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->UnregisterDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->RegisterDataSource(this);
    // Called after the switch so the links hear deUpdateState with the new set's state, or
    // dsInactive when the set is null.
    UpdateState();
}

void DataSource::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    UpdateState();
}

void DataSource::Edit() {
    if (AutoEdit && state_ == dsBrowse && dataSet_)
        dataSet_->Edit();
}

void DataSource::UpdateState() {
    const DataSetState state = (dataSet_ && enabled_) ? dataSet_->State() : dsInactive;
    if (state == state_)
        return;
    state_ = state;
    NotifyLinks(deUpdateState, nullptr, 0);
    if (OnStateChange)
        OnStateChange(*this);
}

void DataSource::NotifyLinks(DataEvent event, Field* field, int info) {
    // The copy plus the contains() check skips a link that an earlier link's handler removed
    // during this pass.
    const QList<DataLink*> links = links_;
    for (DataLink* l : links)
        if (links_.contains(l))
            l->DataEvent(event, field, info);
}

void DataSource::DataEventFromDataSet(DataEvent event, Field* field, int info) {
    // Handled before the inactive check, because a state change is how an inactive source learns
    // it has become active.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive)
        return;
    NotifyLinks(event, field, info);
    switch (event) {
    case deFieldChange:
        if (OnDataChange)
            OnDataChange(*this, field);
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default:
        break;
    }
}

void DataSource::AddLink(DataLink* link) {
    // A link added twice is kept once, but the buffer count is still recomputed.
    if (!links_.contains(link))
        links_.append(link);
    if (dataSet_)
        dataSet_->UpdateBufferCount();
}

void DataSource::RemoveLink(DataLink* link) {
    links_.removeAll(link);
    if (dataSet_)
        dataSet_->UpdateBufferCount();
}

} // namespace kx::dataset
