// The table window's grid: a plain grid view over a data source with the
// column collection (field, visibility, width, title) that transfer and
// exports follow, the external cell editor list, and the scroll-bar flag and
// notifications the table object listens to.
#ifndef KX_PLUGIN_TABLES_TABLEGRID_H
#define KX_PLUGIN_TABLES_TABLEGRID_H

#include "platform/dataset/DataLink.h"

#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

namespace kx::plugin {

struct GridColumn {
    QString fieldName;
    bool visible = true;
    int width = 64;
    QString title;
};

enum FitCell { fcCellSize, fcCellWidth, fcCellHeight, fcControlSize };

// One external cell editor: the component named controlName edits fieldName.
struct EditControlItem {
    QString controlName;
    QString fieldName;
    FitCell fitCell = fcCellSize;
};

class TableGridModel;

class TableGrid : public QTableView {
public:
    explicit TableGrid(QWidget* parent);
    ~TableGrid() override;

    void SetDataSource(kx::dataset::DataSource* source);
    kx::dataset::DataSource* GetDataSource() const;
    kx::dataset::DataSet* GetDataSet() const;

    // The columns in display order. Rebuilt from the data set's fields when
    // the fields change.
    std::vector<GridColumn>& Columns() { return columns_; }
    const std::vector<GridColumn>& Columns() const { return columns_; }
    // The field of column i, or nullptr when it has none (or no data is open).
    kx::dataset::Field* ColumnField(int i) const;
    // Applies the collection's visibility, widths and titles to the view.
    void ApplyColumns();

    std::vector<EditControlItem>& EditControls() { return editControls_; }

    bool ReadOnly = false;
    bool RowSelect = false;
    bool TitleButtons = true;
    QString SelectedField;

    // True while the vertical scroll bar is being worked.
    bool ScrollInProgress() const { return scrolling_; }
    bool EditorOpen() const;
    void CloseEditor();

    std::function<void()> OnEndScroll;
    std::function<void()> OnDblClick;
    std::function<void()> OnRightClick;
    std::function<void(int column)> OnTitleClick;
    std::function<void(int column)> OnTitleDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TableGridModel;
    void RebuildColumns();
    // Selects the data set's current record.
    void SyncCurrent();

    std::unique_ptr<TableGridModel> model_;
    std::vector<GridColumn> columns_;
    std::vector<EditControlItem> editControls_;
    bool scrolling_ = false;
    bool syncing_ = false;
};

} // namespace kx::plugin

#endif
