// A data source: what data-aware controls attach to. It follows one data
// set, passes its events to the attached data links, and tells its owner of
// state changes and data changes (one field, or the whole record when the
// field is null).
//
//   DataSource src(&ds);
//   src.OnDataChange = [&](DataSource&, Field* f) { f ? show(f) : showAll(); };
#pragma once

#include <QList>
#include <functional>

#include "platform/dataset/DataSet.h"

namespace kx::dataset {

class DataLink;

class DataSource {
public:
    explicit DataSource(DataSet* dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    DataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(DataSet* dataSet);
    // A disabled source shows its links an inactive data set.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Whether controls may put the data set into Edit state by themselves.
    bool AutoEdit = true;
    // The data set's state; dsInactive without a data set or while disabled.
    DataSetState State() const { return state_; }
    // Starts editing when AutoEdit is on and the data set is browsing.
    void Edit();

    std::function<void(DataSource&)> OnStateChange;
    // Field is null when the whole record (or data set) changed.
    std::function<void(DataSource&, Field*)> OnDataChange;
    std::function<void(DataSource&)> OnUpdateData;

    // From the data set.
    void DataEventFromDataSet(DataEvent event, Field* field, int info);
    // Data links attach themselves through DataLink::SetDataSource.
    const QList<DataLink*>& Links() const { return links_; }

private:
    friend class DataLink;
    void AddLink(DataLink* link);
    void RemoveLink(DataLink* link);
    void UpdateState();
    void NotifyLinks(DataEvent event, Field* field, int info);

    DataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    DataSetState state_ = dsInactive;
    QList<DataLink*> links_;
};

} // namespace kx::dataset
