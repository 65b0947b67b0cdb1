// A grid of 420 x 160 pixels with 20-pixel rows and 45-pixel columns over
// table T of ControlsFixture, shown offscreen.
#pragma once

#include "plugin/controls/KesDBGrid.h"
#include "tests/plugin/controls/ControlsFixture.h"

#include <memory>

namespace kx::plugin {

class GridTest : public kx::test::ControlsFixture {
protected:
    void Make(int rows) {
        Fill(rows);
        grid_ = std::make_unique<KesDBGrid>(nullptr);
        grid_->SetAutoSizeRows(false);
        grid_->SetRowsHeight(20);
        grid_->SetTitleRowHeight(20);
        grid_->resize(420, 160);
        grid_->SetDataSource(&src_);
        for (GridColumn& column : grid_->Columns()) {
            column.width = 45; // every column on screen
        }
        grid_->ApplyColumns();
        grid_->show();
        QApplication::processEvents();
    }
    QImage Shot() { return grid_->viewport()->grab().toImage(); }
    int Column(const char* name) { return grid_->ColumnOfField(name); }
    std::unique_ptr<KesDBGrid> grid_;
};

} // namespace kx::plugin
