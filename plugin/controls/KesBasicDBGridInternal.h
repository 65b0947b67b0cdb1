// What the source files of KesBasicDBGrid share and nobody else needs.
#pragma once

#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataLink.h"

namespace kx::plugin {

// The grid's data link: every notification goes to the grid.
class GridLink : public kx::dataset::DataLink {
public:
    explicit GridLink(KesBasicDBGrid* grid) : grid_(grid) {}

protected:
    void ActiveChanged() override { grid_->LinkActiveChanged(); }
    void LayoutChanged() override { grid_->LinkLayoutChanged(); }
    void DataSetChanged() override { grid_->LinkDataChanged(); }
    void DataSetScrolled(int) override { grid_->LinkDataChanged(); }
    void RecordChanged(kx::dataset::Field* field) override { grid_->LinkRecordChanged(field); }
    void EditingChanged() override { grid_->viewport()->update(); }
    void UpdateData() override { grid_->LinkUpdateData(); }

private:
    KesBasicDBGrid* grid_;
};

// Reads the data link's row `row` while alive.
class ActiveRecordScope {
public:
    ActiveRecordScope(kx::dataset::DataLink& link, int row)
        : link_(link), old_(link.ActiveRecord()) {
        link_.SetActiveRecord(row);
    }
    ~ActiveRecordScope() { link_.SetActiveRecord(old_); }

private:
    kx::dataset::DataLink& link_;
    int old_;
};

} // namespace kx::plugin
