// Data links: how a control hears of its data source. A DataLink keeps a
// window of BufferCount records for grids; ActiveRecord switches which of
// them the fields read, so a grid can paint every row. Detaching (a null
// data source) stops every notification.
//
//   class GridLink : public DataLink { void DataSetChanged() override { repaint(); } };
//   link.SetDataSource(&src); link.SetBufferCount(visibleRows);
#pragma once

#include <QString>
#include <functional>

#include "platform/dataset/DataSource.h"

namespace kx::dataset {

class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    DataSource* GetDataSource() const { return dataSource_; }
    void SetDataSource(DataSource* source);
    DataSet* GetDataSet() const { return dataSource_ ? dataSource_->GetDataSet() : nullptr; }
    // True while the data source shows an open data set.
    bool Active() const { return active_; }
    // True while the data set is in Edit or Insert state and the link is not read-only.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Rows this link wants to see at once (a grid's visible rows); at least 1.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    // Rows of the window that hold records now.
    int RecordCount() const;
    // Index of the current record in the window.
    int ActiveRecord() const;
    // Makes the fields read window row `row`; set it back to the value read
    // before when done.
    void SetActiveRecord(int row);

    // Puts the data set into Edit state when the source allows it; returns Editing().
    bool Edit();
    // Asks this link to write its pending edit (UpdateData) now.
    void UpdateRecord();

    // From the data source.
    void DataEvent(DataEvent event, Field* field, int info);

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The window moved by `distance` rows (0 when only the current row changed).
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(Field* field) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    void UpdateEditing();

    DataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    int bufferCount_ = 1;
};

} // namespace kx::dataset
