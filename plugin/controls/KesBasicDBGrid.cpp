/*
 * Implements a data-bound grid widget on QAbstractScrollArea. A GridLink owned by the grid ties it
 * to a DataSource, and the Link* methods rebuild the column list from the data set's fields,
 * refresh the in-place QLineEdit editor and write typed text back to the selected field. Columns
 * are addressed by index but hold only a field name, so the field is looked up again on each use.
 * The Qt signal handlers call into the grid through RunGuarded.
 */
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

namespace kx::plugin {

// Every alignment other than right and centre, any unknown value included, maps to left.
Qt::Alignment ToQtAlignment(kx::dataset::Alignment a) {
    switch (a) {
    case kx::dataset::taRightJustify:
        return Qt::AlignRight;
    case kx::dataset::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

using namespace kx::dataset;

// The vertical scroll bar: releasing the mouse on it ends a scroll.
class GridScrollBar : public QScrollBar {
public:
    GridScrollBar(KesBasicDBGrid* grid) : QScrollBar(Qt::Vertical), grid_(grid) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class handles the release first; only then is the grid told that the scroll is
        // over.
        QScrollBar::mouseReleaseEvent(e);
        grid_->EndScroll();
    }

private:
    KesBasicDBGrid* grid_;
};

// ------------------------------------------------------------------ selected field

SelectedFieldRef& SelectedFieldRef::operator=(const QString& name) {
    // A name that matches no column is ignored, and the selection stays where it was.
    const int c = grid_->ColumnOfField(name);
    if (c >= 0) {
        grid_->SetSelectedIndex(c);
    }
    return *this;
}

SelectedFieldRef::operator QString() const {
    Field* f = grid_->SelectedFieldPtr();
    return f ? f->FieldName() : QString();
}

// ------------------------------------------------------------------ creation

KesBasicDBGrid::KesBasicDBGrid(QWidget* parent)
    : QAbstractScrollArea(parent), link_(std::make_unique<GridLink>(this)) {
    // Colours start from the application palette; the second fixed and highlight colours and the
    // editor colours copy the first ones until they are changed.
    const QPalette pal = QApplication::palette();
    Color = pal.color(QPalette::Base);
    FontColor = pal.color(QPalette::Text);
    TitleFont = font();
    TitleFontColor = pal.color(QPalette::ButtonText);
    FixedColor = pal.color(QPalette::Button);
    FixedColor2 = FixedColor;
    GridLineColor = FixedColor;
    HighlightColor = pal.color(QPalette::Highlight);
    HighlightColor2 = HighlightColor;
    HighlightTextColor = pal.color(QPalette::HighlightedText);
    EditColor = Color;
    EditTextColor = FontColor;
    rowsHeight_ = RowHeight();
    titleRowHeight_ = rowsHeight_;
    // The custom bar is installed before the connections below, so those connections attach to it
    // and not to the default bar.
    setVerticalScrollBar(new GridScrollBar(this));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { RunGuarded([&] { ScrollBarAction(action); }); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        // The slider position is read when the signal arrives and is passed to VerticalScroll as
        // the thumb position.
        const int pos = verticalScrollBar()->sliderPosition();
        RunGuarded([&] { VerticalScroll(sbThumbPosition, pos); });
    });
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    // Emitted inside the editor's own key handling, which is Qt's, unguarded.
    connect(editor_, &QLineEdit::textEdited, this, [this] {
        // settingEditor_ is set around the grid's own setText calls, so those calls never count as
        // user edits.
        if (settingEditor_) {
            return;
        }
        RunGuarded([&] {
            link_->Edit();
            // Marking the editor as modified keeps the data-change handlers from overwriting the
            // typed text and makes LinkUpdateData store it.
            editorModified_ = true;
            if (OnEditChange) {
                OnEditChange();
            }
        });
    });
    // The drop button is a child of the editor, so it moves and hides with it; each click toggles
    // the drop-down.
    dropButton_ = new QToolButton(editor_);
    dropButton_->setArrowType(Qt::DownArrow);
    dropButton_->setFocusPolicy(Qt::NoFocus);
    dropButton_->hide();
    connect(dropButton_, &QToolButton::clicked, this, [this] {
        RunGuarded([&] {
            if (DropDownVisible()) {
                CloseDropDown(false);
            } else {
                OpenDropDown();
            }
        });
    });
    SetScrollBars(ssBoth);
}

KesBasicDBGrid::~KesBasicDBGrid() {
    HideHint();
    DetachControl();
    link_->SetDataSource(nullptr);
}

void KesBasicDBGrid::SetDataSource(DataSource* source) {
    link_->SetDataSource(source);
    // With no source, the grid clears its editor, selection and columns right here.
    if (!source) {
        LinkActiveChanged();
    }
}

DataSource* KesBasicDBGrid::GetDataSource() const {
    return link_->GetDataSource();
}

DataSet* KesBasicDBGrid::GetDataSet() const {
    return link_->GetDataSet();
}

DataLink& KesBasicDBGrid::DataLink() const {
    return *link_;
}

bool KesBasicDBGrid::LinkActive() const {
    // All three must hold: an active link, a data set, and that data set open.
    return link_->Active() && GetDataSet() && GetDataSet()->Active();
}

// ------------------------------------------------------------------ link notifications

void KesBasicDBGrid::LinkActiveChanged() {
    // The editor and the control are closed before the columns are rebuilt, because the old column
    // list is thrown away.
    CloseEditor();
    DetachControl();
    // Bookmarks belong to the record set that is gone.
    ForgetSelectedRows();
    selecting_ = false;
    RebuildColumns();
    UpdateLayout();
}

void KesBasicDBGrid::LinkLayoutChanged() {
    RebuildColumns();
    UpdateLayout();
}

void KesBasicDBGrid::LinkDataChanged() {
    acPrefix_.clear();
    // Text the user has typed but not yet stored is left alone; otherwise the editor shows the
    // field's current text.
    if (EditorMode() && !editorModified_) {
        if (Field* f = SelectedFieldPtr()) {
            settingEditor_ = true;
            editor_->setText(f->Text());
            settingEditor_ = false;
        }
    }
    // A hidden grid (a table object whose window is not shown) may follow
    // thousands of moves of a script; its bars catch up when it is shown.
    if (isVisible()) {
        UpdateScrollBars();
    } else {
        scrollBarsStale_ = true;
    }
    PlaceControl();
    viewport()->update();
}

void KesBasicDBGrid::showEvent(QShowEvent* e) {
    if (scrollBarsStale_) {
        scrollBarsStale_ = false;
        UpdateScrollBars();
    }
    QAbstractScrollArea::showEvent(e);
}

void KesBasicDBGrid::LinkRecordChanged(Field* field) {
    // Only a change to the selected field refreshes the editor; a null field leads to nothing but
    // a repaint.
    if (EditorMode() && field && field == SelectedFieldPtr() && !editorModified_) {
        settingEditor_ = true;
        editor_->setText(field->Text());
        settingEditor_ = false;
    }
    viewport()->update();
}

void KesBasicDBGrid::LinkUpdateData() {
    if (EditorMode() && editorModified_) {
        if (Field* f = SelectedFieldPtr()) {
            // The editor text goes through EditorValue into the field, and then the flag clears so
            // the text is stored only once.
            f->SetText(EditorValue(*f));
        }
        editorModified_ = false;
    }
}

void KesBasicDBGrid::RebuildColumns() {
    columns_.clear();
    DataSet* ds = GetDataSet();
    if (ds && ds->Active() && link_->Active()) {
        const QFontMetrics fm(font());
        // Regular fields come first, then lookup fields: with 3 fields and 2 lookups, i runs from
        // 0 to 4 and i = 3 reads LookupFields(0).
        for (int i = 0; i < ds->FieldCount() + ds->LookupFieldCount(); ++i) {
            Field* f =
                i < ds->FieldCount() ? ds->Fields(i) : ds->LookupFields(i - ds->FieldCount());
            GridColumn c;
            if (f->IsLookup()) {
                // The lookup's results drop down and complete what is typed;
                // choosing one stores its key.
                for (const auto& pair : f->LookupList()) {
                    c.pickList << pair.second.toString();
                }
            }
            c.fieldName = f->FieldName();
            c.visible = f->Visible();
            c.title = f->DisplayLabel();
            c.alignment = f->GetAlignment();
            // The width fits up to 40 zero digits plus 4 pixels, but is never less than the title
            // plus 4; a display width of 100 still gives 40 digits.
            const int chars = qMin(f->DisplayWidth(), 40);
            c.width = qMax(fm.horizontalAdvance(QString(chars, '0')) + 4,
                           QFontMetrics(TitleFont).horizontalAdvance(c.title) + 4);
            columns_.push_back(c);
        }
    }
    // A selection past the new end falls back to the first column, and the horizontal offset
    // always resets.
    if (selectedIndex_ >= int(columns_.size())) {
        selectedIndex_ = 0;
    }
    hOffset_ = 0;
    ColumnsRebuilt();
}

Field* KesBasicDBGrid::ColumnField(int i) const {
    DataSet* ds = GetDataSet();
    if (i < 0 || i >= int(columns_.size()) || !ds || !ds->Active()) {
        return nullptr;
    }
    // The field is found by name on each call, so a column whose field has left the data set gives
    // nullptr.
    return ds->FindField(columns_[size_t(i)].fieldName);
}

int KesBasicDBGrid::ColumnOfField(const QString& fieldName) const {
    for (int i = 0; i < int(columns_.size()); ++i) {
        // The comparison ignores letter case and the first match wins; the result is -1 when no
        // column has the name.
        if (columns_[size_t(i)].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void KesBasicDBGrid::MoveColumn(int from, int to) {
    if (from < 0 || from >= int(columns_.size()) || to < 0 || to >= int(columns_.size()) ||
        from == to) {
        return;
    }
    // The selected field is saved by name and set again after the move, so the selection follows
    // its field instead of staying at its index.
    const QString selected = SelectedField;
    GridColumn c = columns_[size_t(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, c);
    SelectedField = selected;
}

void KesBasicDBGrid::ApplyColumns() {
    UpdateLayout();
}

Field* KesBasicDBGrid::SelectedFieldPtr() const {
    return ColumnField(selectedIndex_);
}

void KesBasicDBGrid::SetSelectedIndex(int column) {
    if (column < 0 || column >= int(columns_.size()) || column == selectedIndex_) {
        return;
    }
    MoveToColumn(column);
}

int KesBasicDBGrid::FirstScrollingColumn() const {
    int first = -1;
    for (int i = 0; i < int(columns_.size()); ++i) {
        if (!columns_[size_t(i)].visible) {
            continue;
        }
        // A visible frozen column is kept only as the fallback for when no scrolling column is
        // visible. With FixedCols 2 and columns visible, visible, hidden, visible, the result is
        // 3; it is -1 when no column is visible.
        if (i >= FixedCols) {
            return i;
        }
        if (first < 0) {
            first = i;
        }
    }
    return first; // every visible column is frozen
}

int KesBasicDBGrid::NextEnterableColumn(int column) const {
    const int first = FirstScrollingColumn();
    if (first < 0) {
        return -1;
    }
    auto enterable = [&](int i) { return columns_[size_t(i)].visible && i >= first; };
    const int n = int(columns_.size());
    // columns_ cannot be empty here, since an empty list makes first -1 above. The search runs
    // from column to the end, then wraps around from 0.
    column = qBound(0, column, n - 1);
    for (int i = column; i < n; ++i) {
        if (enterable(i)) {
            return i;
        }
    }
    for (int i = 0; i < column; ++i) {
        if (enterable(i)) {
            return i;
        }
    }
    return -1;
}

void KesBasicDBGrid::LeaveHiddenColumn() {
    if (selectedIndex_ >= 0 && selectedIndex_ < int(columns_.size()) &&
        columns_[size_t(selectedIndex_)].visible) {
        return;
    }
    const int c = NextEnterableColumn(selectedIndex_);
    if (c < 0) {
        HideEditor();
        DetachControl();
        return;
    }
    // With the editor or a control open, MoveToColumn carries them along; otherwise only the index
    // changes.
    if (EditorMode() || control_) {
        MoveToColumn(c);
    } else {
        selectedIndex_ = c;
    }
}

bool KesBasicDBGrid::MovableColumn(int column) const {
    // Frozen columns below FixedCols and hidden columns can never be moved.
    return column >= FixedCols && column < int(columns_.size()) && columns_[size_t(column)].visible;
}

} // namespace kx::plugin
