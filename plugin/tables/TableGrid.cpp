/*
 * Shows a data set in a Qt table view through TableGridModel, which is both the view's model and
 * the data set's DataLink. Data-set notifications become column rebuilds, model resets,
 * current-cell syncs or a repaint of the current row. Moving the grid's current cell sets the data
 * set's record number; syncing_ stops that from echoing back while the grid follows the data set,
 * and keeps ApplyColumns from writing widths back into the collection. The grid owns the model and
 * detaches the data source before the model goes away.
 */
#include "plugin/tables/TableGrid.h"

#include "platform/dataset/DataSet.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace kx::plugin {

using kx::dataset::DataSet;
using kx::dataset::Field;

// Shows every record of the data set; rows other than the current one are
// read from the record set directly, so browsing the grid moves nothing.
class TableGridModel : public QAbstractTableModel, public kx::dataset::DataLink {
public:
    explicit TableGridModel(TableGrid* grid) : grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        DataSet* ds = GetDataSet();
        if (parent.isValid() || !Active() || !ds) {
            return 0;
        }
        // The record being inserted gets one extra row: 10 records in insert state show 11 rows.
        return ds->RecordCount() + (ds->State() == kx::dataset::dsInsert ? 1 : 0);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(grid_->columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !Active()) {
            return {};
        }
        Field* f = grid_->ColumnField(index.column());
        DataSet* ds = GetDataSet();
        if (!f || !ds) {
            return {};
        }
        if (f->IsBlob()) {
            return QStringLiteral("(BLOB)");
        }
        // RecNo is 1-based and rows are 0-based, so row 4 is the current record when RecNo is 5;
        // that row shows the field's DisplayText.
        if (index.row() + 1 == ds->RecNo()) {
            return f->DisplayText();
        }
        kx::data::RecordSet* rs = ds->RecordSet();
        if (!rs || index.row() >= rs->recordCount()) {
            return {};
        }
        try {
            // The record set is moved to row+1, read, and moved back only when the saved bookmark
            // is valid; any exception on the way shows an empty cell.
            const kx::data::Bookmark here = rs->bookmark();
            rs->moveTo(index.row() + 1);
            const QVariant v = rs->value(f->Index());
            if (here.isValid()) {
                rs->moveToBookmark(here);
            }
            return v.toString();
        } catch (...) {
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        // Only horizontal sections inside the column collection get a title; row headers stay
        // empty.
        if (o == Qt::Horizontal && section < int(grid_->columns_.size())) {
            return grid_->columns_[size_t(section)].title;
        }
        return {};
    }
    void Reset() {
        beginResetModel();
        endResetModel();
        // After the reset the hidden states and widths are applied again, and the current record
        // is reselected.
        grid_->ApplyColumns();
        grid_->SyncCurrent();
    }

protected:
    void ActiveChanged() override {
        // Activation and layout changes can alter the field list, so the columns are rebuilt
        // before the reset. DataSetChanged keeps the collection, and with it the widths set by the
        // user.
        grid_->RebuildColumns();
        Reset();
    }
    void LayoutChanged() override {
        grid_->RebuildColumns();
        Reset();
    }
    void DataSetChanged() override { Reset(); }
    void DataSetScrolled(int) override { grid_->SyncCurrent(); }
    void RecordChanged(kx::dataset::Field*) override {
        DataSet* ds = GetDataSet();
        // RecNo 0 or below gives a negative row, and nothing is repainted.
        const int row = ds ? ds->RecNo() - 1 : -1;
        if (row >= 0 && row < rowCount({})) {
            emit dataChanged(index(row, 0), index(row, columnCount({}) - 1));
        }
    }

private:
    TableGrid* grid_;
};

TableGrid::TableGrid(QWidget* parent)
    : QTableView(parent), model_(std::make_unique<TableGridModel>(this)) {
    setModel(model_.get());
    // No edit triggers are set, so a cell is never edited in place through the view.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    verticalHeader()->setDefaultSectionSize(18);
    // scrolling_ is true from slider press to release, and OnEndScroll fires only on release.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { scrolling_ = true; });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        scrolling_ = false;
        if (OnEndScroll) {
            OnEndScroll();
        }
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick) {
            OnTitleClick(section);
        }
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (OnTitleDblClick) {
            OnTitleDblClick(section);
        }
    });
    // A section resized by the user is stored as that column's width; resizes made by ApplyColumns
    // are ignored because syncing_ is set then.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (!syncing_ && section < int(columns_.size())) {
                    columns_[size_t(section)].width = size;
                }
            });
}

TableGrid::~TableGrid() {
    // The source is detached first, so the link stops notifying the model during teardown. The
    // view then drops its model before model_ is destroyed after this body.
    model_->SetDataSource(nullptr);
    setModel(nullptr);
}

void TableGrid::SetDataSource(kx::dataset::DataSource* source) {
    model_->SetDataSource(source);
    if (!source) {
        // With no source the model is reset here, so rowCount falls to 0.
        model_->Reset();
    }
}

kx::dataset::DataSource* TableGrid::GetDataSource() const {
    return model_->GetDataSource();
}

DataSet* TableGrid::GetDataSet() const {
    return model_->GetDataSet();
}

Field* TableGrid::ColumnField(int i) const {
    DataSet* ds = model_->GetDataSet();
    // nullptr is returned for an out-of-range index, no data set, a closed data set or a name
    // FindField does not find.
    if (i < 0 || i >= int(columns_.size()) || !ds || !ds->Active()) {
        return nullptr;
    }
    return ds->FindField(columns_[size_t(i)].fieldName);
}

void TableGrid::RebuildColumns() {
    columns_.clear();
    DataSet* ds = model_->GetDataSet();
    if (!ds || !ds->Active()) {
        return;
    }
    for (int i = 0; i < ds->FieldCount(); ++i) {
        Field* f = ds->Fields(i);
        GridColumn c;
        c.fieldName = f->FieldName();
        c.visible = f->Visible();
        c.title = f->DisplayLabel();
        // Width is (the larger of field size and title length, plus 2) times 7, held between 40
        // and 200. A size of 10 with title "Name" gives 12*7=84, a size of 50 gives 364 and so
        // 200, and a size of 1 with title "A" gives 21 and so 40.
        c.width = qBound(40, (qMax(f->Size(), c.title.size()) + 2) * 7, 200);
        columns_.push_back(c);
    }
}

void TableGrid::ApplyColumns() {
    syncing_ = true;
    for (int i = 0; i < int(columns_.size()); ++i) {
        setColumnHidden(i, !columns_[size_t(i)].visible);
        setColumnWidth(i, columns_[size_t(i)].width);
    }
    syncing_ = false;
}

void TableGrid::SyncCurrent() {
    DataSet* ds = model_->GetDataSet();
    if (!ds || !ds->Active() || ds->RecNo() < 1) {
        return;
    }
    syncing_ = true;
    // The current column is kept and only the row follows RecNo; syncing_ stops currentChanged
    // from calling SetRecNo back.
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model_->index(ds->RecNo() - 1, col));
    syncing_ = false;
}

bool TableGrid::EditorOpen() const {
    return state() == EditingState;
}

void TableGrid::CloseEditor() {
    if (EditorOpen()) {
        closePersistentEditor(currentIndex());
    }
}

void TableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    DataSet* ds = model_->GetDataSet();
    if (syncing_ || !current.isValid() || !ds || !ds->Active()) {
        return;
    }
    // Only rows inside RecordCount move the data set, so selecting the extra insert row does
    // nothing. If SetRecNo throws, the selection snaps back to the data set's record.
    if (current.row() + 1 != ds->RecNo() && current.row() < ds->RecordCount()) {
        try {
            ds->SetRecNo(current.row() + 1);
        } catch (...) {
            SyncCurrent(); // the move failed (a post error); stay where the data set is
        }
    }
}

void TableGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick) {
        OnDblClick();
    }
}

void TableGrid::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    // The context callback fires on release of the right button, after the base handling.
    if (e->button() == Qt::RightButton && OnRightClick) {
        OnRightClick();
    }
}

} // namespace kx::plugin
