#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/FormatSettings.h"
#include "plugin/base/BlobTag.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/GridGlyphs.h"
#include "plugin/controls/KesDBNavigator.h"

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVariant>
#include <QWheelEvent>
#include <cmath>

namespace kx::plugin {

using namespace kx::dataset;

// The grid's data link: every notification goes to the grid.
class GridLink : public kx::dataset::DataLink {
public:
    explicit GridLink(KesBasicDBGrid* grid) : grid_(grid) {}

protected:
    void ActiveChanged() override { grid_->LinkActiveChanged(); }
    void LayoutChanged() override { grid_->LinkLayoutChanged(); }
    void DataSetChanged() override { grid_->LinkDataChanged(); }
    void DataSetScrolled(int) override { grid_->LinkDataChanged(); }
    void RecordChanged(Field* field) override { grid_->LinkRecordChanged(field); }
    void EditingChanged() override { grid_->viewport()->update(); }
    void UpdateData() override { grid_->LinkUpdateData(); }

private:
    KesBasicDBGrid* grid_;
};

// The vertical scroll bar: releasing the mouse on it ends a scroll.
class GridScrollBar : public QScrollBar {
public:
    GridScrollBar(KesBasicDBGrid* grid) : QScrollBar(Qt::Vertical), grid_(grid) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QScrollBar::mouseReleaseEvent(e);
        grid_->EndScroll();
    }

private:
    KesBasicDBGrid* grid_;
};

namespace {

// Reads the data link's row `row` while alive.
class ActiveRecordScope {
public:
    ActiveRecordScope(DataLink& link, int row) : link_(link), old_(link.ActiveRecord()) {
        link_.SetActiveRecord(row);
    }
    ~ActiveRecordScope() { link_.SetActiveRecord(old_); }

private:
    DataLink& link_;
    int old_;
};

bool NoEditorKind(FieldKind k) {
    switch (k) {
    case ftUnknown:
    case ftBytes:
    case ftVarBytes:
    case ftAutoInc:
    case ftBlob:
    case ftMemo:
    case ftPicture:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

Qt::Alignment ToQt(Alignment a) {
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Characters that take part in pick-list completion.
bool IsCompletionChar(QChar c) {
    const ushort u = c.unicode();
    if (u == 8 || u == ' ' || (u >= '+' && u <= '.') || (u >= '0' && u <= '9') ||
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
        return true;
    }
    switch (u) {
    case 224:
    case 226:
    case 231:
    case 232:
    case 233:
    case 234:
    case 235:
    case 238:
    case 239:
    case 244:
    case 249:
    case 251:
        return true;
    default:
        return false;
    }
}

// Under a mirrored painter, draws upright inside r while alive: the place is
// mirrored, the pixels are not.
class Upright {
public:
    Upright(QPainter& p, const QRect& r, bool on) : p_(p), on_(on) {
        if (on_) {
            p_.save();
            p_.translate(r.left() + r.right() + 1, 0);
            p_.scale(-1, 1);
        }
    }
    ~Upright() {
        if (on_) {
            p_.restore();
        }
    }

private:
    QPainter& p_;
    bool on_;
};

// Left and right alignment swap places in right-to-left mode.
int VisualAlign(Qt::Alignment a, bool rtl) {
    if (rtl) {
        if (a & Qt::AlignLeft) {
            a = (a & ~Qt::AlignLeft) | Qt::AlignRight;
        } else if (a & Qt::AlignRight) {
            a = (a & ~Qt::AlignRight) | Qt::AlignLeft;
        }
    }
    return int(a | Qt::AlignAbsolute);
}

} // namespace

// ------------------------------------------------------------------ selected field

SelectedFieldRef& SelectedFieldRef::operator=(const QString& name) {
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
    setVerticalScrollBar(new GridScrollBar(this));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { ScrollBarAction(action); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        const int pos = verticalScrollBar()->sliderPosition();
        RunGuarded([&] { VerticalScroll(sbThumbPosition, pos); });
    });
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textEdited, this, [this] {
        if (settingEditor_) {
            return;
        }
        link_->Edit();
        editorModified_ = true;
        if (OnEditChange) {
            OnEditChange();
        }
    });
    dropButton_ = new QToolButton(editor_);
    dropButton_->setArrowType(Qt::DownArrow);
    dropButton_->setFocusPolicy(Qt::NoFocus);
    dropButton_->hide();
    connect(dropButton_, &QToolButton::clicked, this, [this] {
        if (DropDownVisible()) {
            CloseDropDown(false);
        } else {
            OpenDropDown();
        }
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
    return link_->Active() && GetDataSet() && GetDataSet()->Active();
}

// ------------------------------------------------------------------ link notifications

void KesBasicDBGrid::LinkActiveChanged() {
    CloseEditor();
    DetachControl();
    // Bookmarks belong to the record set that is gone.
    selectedRows_.clear();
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
            f->SetText(editor_->text());
        }
        editorModified_ = false;
    }
}

void KesBasicDBGrid::RebuildColumns() {
    columns_.clear();
    DataSet* ds = GetDataSet();
    if (ds && ds->Active() && link_->Active()) {
        const QFontMetrics fm(font());
        for (int i = 0; i < ds->FieldCount(); ++i) {
            Field* f = ds->Fields(i);
            GridColumn c;
            c.fieldName = f->FieldName();
            c.visible = f->Visible();
            c.title = f->DisplayLabel();
            c.alignment = f->GetAlignment();
            const int chars = qMin(f->DisplayWidth(), 40);
            c.width = qMax(fm.horizontalAdvance(QString(chars, '0')) + 4,
                           QFontMetrics(TitleFont).horizontalAdvance(c.title) + 4);
            columns_.push_back(c);
        }
    }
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
    return ds->FindField(columns_[size_t(i)].fieldName);
}

int KesBasicDBGrid::ColumnOfField(const QString& fieldName) const {
    for (int i = 0; i < int(columns_.size()); ++i) {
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
        if (i >= FixedCols) {
            return i;
        }
        if (first < 0) {
            first = i;
        }
    }
    return first; // every visible column is frozen
}

bool KesBasicDBGrid::MovableColumn(int column) const {
    return column >= FixedCols && column < int(columns_.size()) && columns_[size_t(column)].visible;
}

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

// ------------------------------------------------------------------ row heights

int KesBasicDBGrid::RowHeight() const {
    if (autoSizeRows_) {
        return QFontMetrics(font()).height() + 3;
    }
    return rowsHeight_;
}

int KesBasicDBGrid::TitleRowHeight() const {
    return autoSizeRows_ ? TitleHeight() : titleRowHeight_;
}

int KesBasicDBGrid::TitleHeight() const {
    if (!(Options & dgTitles)) {
        return 0;
    }
    if (autoSizeRows_) {
        return qMax(QFontMetrics(TitleFont).height(), QFontMetrics(font()).height()) + 3;
    }
    return titleRowHeight_;
}

void KesBasicDBGrid::SetAutoSizeRows(bool on) {
    autoSizeRows_ = on;
    if (on) {
        rowResize_ = false;
    }
    UpdateLayout();
}

void KesBasicDBGrid::SetRowsHeight(int h) {
    if (h == rowsHeight_ || autoSizeRows_) {
        rowsHeight_ = h;
        return;
    }
    rowsHeight_ = h;
    UpdateLayout();
}

void KesBasicDBGrid::SetTitleRowHeight(int h) {
    if ((Options & dgTitles) && h != titleRowHeight_ && !autoSizeRows_) {
        titleRowHeight_ = h;
        UpdateLayout();
    }
}

void KesBasicDBGrid::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    setVerticalScrollBarPolicy(style == ssVertical || style == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(style == ssHorizontal || style == ssBoth ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
    UpdateLayout();
}

// ------------------------------------------------------------------ background

void KesBasicDBGrid::SetBackgroundPicture(const QString& fileName) {
    background_ = QImage();
    backgroundCache_ = QImage();
    if (!fileName.isEmpty()) {
        QImageReader reader(fileName);
        QImage img = reader.read();
        if (!img.isNull()) {
            background_ = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    viewport()->update();
}

// ------------------------------------------------------------------ geometry

int KesBasicDBGrid::VisibleRowCount() const {
    const int lineH = (Options & dgRowLines) ? GridLineWidth : 0;
    const int top = TitleHeight() > 0 ? TitleHeight() + lineH : 0;
    const int stride = RowHeight() + lineH;
    if (stride <= 0) {
        return 1;
    }
    return qMax(1, (viewport()->height() - top + lineH) / stride);
}

int KesBasicDBGrid::ColumnLeft(int column) const {
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    int x = IndicatorWidth() > 0 ? IndicatorWidth() + lineV : 0;
    for (int i = 0; i < column && i < int(columns_.size()); ++i) {
        const GridColumn& c = columns_[size_t(i)];
        if (c.visible && c.width > 0) {
            x += c.width + lineV;
        }
    }
    return x;
}

bool KesBasicDBGrid::RightToLeft() const {
    return layoutDirection() == Qt::RightToLeft;
}

QRect KesBasicDBGrid::VisualRect(const QRect& r) const {
    if (!RightToLeft() || r.isNull()) {
        return r;
    }
    return QRect(viewport()->width() - r.left() - r.width(), r.top(), r.width(), r.height());
}

QPoint KesBasicDBGrid::LogicalPoint(const QPoint& p) const {
    return RightToLeft() ? QPoint(viewport()->width() - 1 - p.x(), p.y()) : p;
}

int KesBasicDBGrid::FrozenRight() const {
    return ColumnLeft(qMin(FixedCols, int(columns_.size())));
}

QRect KesBasicDBGrid::CellRect(int column, int row) const {
    const int lineH = (Options & dgRowLines) ? GridLineWidth : 0;
    int y, h;
    if (row < 0) {
        if (TitleHeight() <= 0) {
            return {};
        }
        y = 0;
        h = TitleHeight();
    } else {
        y = (TitleHeight() > 0 ? TitleHeight() + lineH : 0) + row * (RowHeight() + lineH);
        h = RowHeight();
    }
    if (column < 0) {
        return IndicatorWidth() > 0 ? QRect(0, y, IndicatorWidth(), h) : QRect();
    }
    if (column >= int(columns_.size())) {
        return {};
    }
    const GridColumn& c = columns_[size_t(column)];
    if (!c.visible || c.width <= 0) {
        return {};
    }
    int x = ColumnLeft(column);
    if (column >= FixedCols) {
        x -= hOffset_;
    }
    return QRect(x, y, c.width, h);
}

bool KesBasicDBGrid::CellAt(const QPoint& p, int& column, int& row) const {
    const int lineH = (Options & dgRowLines) ? GridLineWidth : 0;
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    if (p.y() < TitleHeight()) {
        row = -1;
    } else {
        const int top = TitleHeight() > 0 ? TitleHeight() + lineH : 0;
        row = (p.y() - top) / (RowHeight() + lineH);
        if (p.y() < top || row >= link_->RecordCount()) {
            return false;
        }
    }
    if (IndicatorWidth() > 0 && p.x() < IndicatorWidth() + lineV) {
        column = -1;
        return true;
    }
    for (int i = 0; i < int(columns_.size()); ++i) {
        const QRect r = CellRect(i, row);
        if (r.isEmpty() ||
            (i >= FixedCols && r.left() < FrozenRight() && r.right() < FrozenRight())) {
            continue;
        }
        if (p.x() >= r.left() && p.x() < r.right() + 1 + lineV) {
            column = i;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ layout

void KesBasicDBGrid::UpdateLayout() {
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{layingOut_};
    link_->SetBufferCount(VisibleRowCount());
    if (selectedIndex_ < FixedCols && FirstScrollingColumn() >= FixedCols) {
        if (EditorMode() || control_) {
            MoveToColumn(FirstScrollingColumn());
        } else {
            selectedIndex_ = FirstScrollingColumn();
        }
    }
    UpdateColumnWidths();
    UpdateScrollBars();
    if (EditorMode()) {
        editor_->setGeometry(VisualRect(CellRect(selectedIndex_, link_->ActiveRecord())));
    }
    PlaceControl();
    viewport()->update();
}

void KesBasicDBGrid::UpdateColumnWidths() {
    if (sizingColumn_ >= 0 || columns_.empty()) {
        return;
    }
    if (!AutoSizeColumns) {
        for (GridColumn& c : columns_) {
            if (!c.visible) {
                continue;
            }
            if (MinColumnWidth > 0 && c.width < MinColumnWidth) {
                c.width = MinColumnWidth;
            }
            if (MaxColumnWidth > 0 && c.width > MaxColumnWidth) {
                c.width = MaxColumnWidth;
            }
        }
        return;
    }
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    int w = viewport()->width();
    if (Options & dgIndicator) {
        w -= lineV + IndicatorWidth();
    }
    int last = -1;
    for (int i = 0; i < int(columns_.size()); ++i) {
        if (columns_[size_t(i)].visible) {
            last = i;
        }
    }
    if (last < 0) {
        return;
    }
    if (AutoSizeColumnIndex == -1) {
        int sum = 0;
        for (const GridColumn& c : columns_) {
            if (c.visible) {
                w -= lineV;
                sum += c.width;
            }
        }
        if (sum == 0) {
            sum = 1;
        }
        const double factor = double(w) / double(sum);
        if (factor == 1.0) {
            return;
        }
        for (int i = 0; i < last; ++i) {
            GridColumn& c = columns_[size_t(i)];
            if (!c.visible) {
                continue;
            }
            c.width = qMax(1, int(std::nearbyint(c.width * factor)));
            w -= c.width;
        }
        columns_[size_t(last)].width = qMax(1, w);
    } else {
        const int target = AutoSizeColumnIndex == -2 ? last : AutoSizeColumnIndex;
        if (AutoSizeColumnIndex >= 0 && last < AutoSizeColumnIndex) {
            return;
        }
        if (target >= int(columns_.size())) {
            return;
        }
        int others = 0;
        for (int i = 0; i < int(columns_.size()); ++i) {
            const GridColumn& c = columns_[size_t(i)];
            if (c.visible && i != target && (AutoSizeColumnIndex >= 0 || i < target)) {
                others += c.width + lineV;
            }
        }
        const int rest = w - others - lineV;
        if (rest > 0) {
            columns_[size_t(target)].width = rest;
        }
    }
    hOffset_ = 0;
}

void KesBasicDBGrid::UpdateScrollBars() {
    QScrollBar* vs = verticalScrollBar();
    const QSignalBlocker block(vs);
    DataSet* ds = GetDataSet();
    if (LinkActive() && ds->RecordCount() > 0) {
        const int n = ds->RecordCount();
        vs->setRange(1, qMax(1, n));
        vs->setPageStep(VisibleRowCount());
        vs->setValue(qBound(1, ds->RecNo(), n));
    } else {
        vs->setRange(0, 0);
    }
    int total = 0;
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    for (int i = qMax(0, FixedCols); i < int(columns_.size()); ++i) {
        if (columns_[size_t(i)].visible && columns_[size_t(i)].width > 0) {
            total += columns_[size_t(i)].width + lineV;
        }
    }
    const int avail = qMax(0, viewport()->width() - FrozenRight());
    QScrollBar* hs = horizontalScrollBar();
    const QSignalBlocker hblock(hs);
    hs->setRange(0, qMax(0, total - avail));
    hs->setPageStep(qMax(1, avail));
    hs->setSingleStep(20);
    hOffset_ = qBound(0, hOffset_, hs->maximum());
    hs->setValue(hOffset_);
}

void KesBasicDBGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateLayout();
}

void KesBasicDBGrid::scrollContentsBy(int dx, int) {
    if (dx != 0) {
        hOffset_ = horizontalScrollBar()->value();
        pressedTitle_ = -1;
        titleDown_ = false;
        if (EditorMode()) {
            editor_->setGeometry(VisualRect(CellRect(selectedIndex_, link_->ActiveRecord())));
        }
        PlaceControl();
        if (OnTopLeftChanged) {
            OnTopLeftChanged();
        }
        viewport()->update();
    }
}

// ------------------------------------------------------------------ vertical scroll bar

void KesBasicDBGrid::ScrollBarAction(int action) {
    QScrollBar* vs = verticalScrollBar();
    if (action == QAbstractSlider::SliderMove) {
        scrolling_ = LinkActive(); // thumb tracking moves nothing yet
        return;
    }
    RunGuarded([&] {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            VerticalScroll(sbLineDown);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            VerticalScroll(sbLineUp);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            VerticalScroll(sbPageDown);
            break;
        case QAbstractSlider::SliderPageStepSub:
            VerticalScroll(sbPageUp);
            break;
        case QAbstractSlider::SliderToMinimum:
            VerticalScroll(sbTop);
            break;
        case QAbstractSlider::SliderToMaximum:
            VerticalScroll(sbBottom);
            break;
        default:
            break;
        }
    });
    DataSet* ds = GetDataSet();
    if (LinkActive() && ds->RecordCount() > 0) {
        vs->setSliderPosition(qBound(1, ds->RecNo(), ds->RecordCount()));
    }
}

void KesBasicDBGrid::EndScroll() {
    RunGuarded([&] { VerticalScroll(sbEndScroll); });
}

void KesBasicDBGrid::VerticalScroll(ScrollCode code, int position) {
    if (focusPolicy() != Qt::NoFocus && isVisible()) {
        setFocus();
    }
    if (!LinkActive()) {
        return;
    }
    scrolling_ = code != sbEndScroll;
    DataSet* ds = GetDataSet();
    switch (code) {
    case sbLineUp:
        ds->MoveBy(-link_->ActiveRecord() - 1);
        break;
    case sbLineDown:
        ds->MoveBy(link_->RecordCount() - link_->ActiveRecord());
        break;
    case sbPageUp:
        ds->MoveBy(-VisibleRowCount());
        break;
    case sbPageDown:
        ds->MoveBy(VisibleRowCount());
        break;
    case sbThumbPosition:
        if (position <= 1) {
            ds->First();
        } else if (position >= ds->RecordCount()) {
            ds->Last();
        } else {
            ds->SetRecNo(position);
        }
        break;
    case sbTop:
        ds->First();
        break;
    case sbBottom:
        ds->Last();
        break;
    case sbEndScroll:
        if (OnEndScroll) {
            OnEndScroll();
        }
        break;
    }
    UpdateScrollBars();
}

// ------------------------------------------------------------------ painting

void KesBasicDBGrid::FillGradient(QPainter& p, const QRect& r, const QColor& top,
                                  const QColor& bottom) {
    const int h = r.height();
    if (h <= 1) {
        p.fillRect(r, top);
        return;
    }
    const int tr = top.red(), tg = top.green(), tb = top.blue();
    const int br = bottom.red(), bg = bottom.green(), bb = bottom.blue();
    for (int y = 0; y < h; ++y) {
        const int c = h - 1 - y;
        const QColor col(br + c * (tr - br) / (h - 1), bg + c * (tg - bg) / (h - 1),
                         bb + c * (tb - bb) / (h - 1));
        p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1), col);
    }
}

void KesBasicDBGrid::FillCell(QPainter& p, const QRect& r, const QColor& c1, const QColor& c2,
                              bool selected) {
    if (background_.isNull() || background_.width() == 0 || background_.height() == 0) {
        if (!c2.isValid() || c2 == c1) {
            p.fillRect(r, c1);
        } else {
            FillGradient(p, r, c1, c2);
        }
        return;
    }
    const QSize size = viewport()->size();
    if (backgroundCache_.size() != size) {
        backgroundCache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        QPainter bp(&backgroundCache_);
        bp.drawTiledPixmap(QRect(QPoint(0, 0), size), QPixmap::fromImage(background_));
    }
    if (!selected) {
        p.drawImage(r.topLeft(), backgroundCache_, r);
    } else {
        if (!c2.isValid() || c2 == c1) {
            p.fillRect(r, c1);
        } else {
            FillGradient(p, r, c1, c2);
        }
        p.save();
        p.setOpacity(60.0 / 255.0);
        p.drawImage(r.topLeft(), backgroundCache_, r);
        p.restore();
    }
}

void KesBasicDBGrid::paintEvent(QPaintEvent* e) {
    // Double-buffered: the whole grid into an image, then one copy.
    QImage buffer(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter bp(&buffer);
        if (RightToLeft()) {
            // The grid is laid out from the right: mirrored while painting.
            bp.translate(viewport()->width(), 0);
            bp.scale(-1, 1);
        }
        PaintGrid(bp, VisualRect(e->rect()));
    }
    QPainter p(viewport());
    p.drawImage(e->rect().topLeft(), buffer, e->rect());
}

void KesBasicDBGrid::PaintGrid(QPainter& p, const QRect& update) {
    // Everything outside the cells shows Color (or the picture).
    FillCell(p, QRect(QPoint(0, 0), viewport()->size()), Color, Color, false);
    DrawLines(p);
    const int rows = link_->RecordCount();
    const QRect selection = CellRect(selectedIndex_, LinkActive() ? link_->ActiveRecord() : -2);
    // Which rows a multi-selection holds, looked up once per row.
    paintRowSelected_.assign(size_t(qMax(0, rows)), false);
    if (!selectedRows_.empty() && MultiSelect()) {
        for (int row = 0; row < rows; ++row) {
            paintRowSelected_[size_t(row)] = RowSelected(RowBookmark(row));
        }
    }
    const int frozen = FrozenRight();
    for (int row = (Options & dgTitles) ? -1 : 0; row < rows; ++row) {
        for (int column = -1; column < int(columns_.size()); ++column) {
            const QRect r = CellRect(column, row);
            if (r.isEmpty() || !r.intersects(update)) {
                continue;
            }
            const bool scrolls = column >= FixedCols;
            if (scrolls && r.right() < frozen) {
                continue;
            }
            p.save();
            if (scrolls) {
                p.setClipRect(QRect(frozen, 0, viewport()->width() - frozen, viewport()->height()));
            }
            p.setFont(font());
            const bool fixed = column < 0 || row < 0;
            DrawCell(p, column, row, fixed, !fixed && r == selection && selection.isValid());
            p.restore();
        }
    }
    // Where a dragged column title would land.
    const int from = DraggedColumn(), to = DragTarget();
    if (from >= 0 && to >= 0 && to != from) {
        const QRect t = CellRect(to, -1);
        const int x = to < from ? t.left() : t.right() + 1;
        p.fillRect(QRect(x - 1, 0, 3, viewport()->height()), HighlightColor);
    }
}

void KesBasicDBGrid::DrawLines(QPainter& p) {
    const int lineH = (Options & dgRowLines) ? GridLineWidth : 0;
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    if (lineH <= 0 && lineV <= 0) {
        return;
    }
    const int rows = link_->RecordCount();
    const int frozen = FrozenRight();
    for (int row = (Options & dgTitles) ? -1 : 0; row < rows; ++row) {
        for (int column = -1; column < int(columns_.size()); ++column) {
            const QRect r = CellRect(column, row);
            if (r.isEmpty()) {
                continue;
            }
            p.save();
            if (column >= FixedCols) {
                p.setClipRect(QRect(frozen, 0, viewport()->width() - frozen, viewport()->height()));
            }
            if (lineH > 0) {
                p.fillRect(QRect(r.left(), r.bottom() + 1, r.width() + lineV, lineH),
                           GridLineColor);
            }
            if (lineV > 0) {
                p.fillRect(QRect(r.right() + 1, r.top(), lineV, r.height()), GridLineColor);
            }
            p.restore();
        }
    }
}

bool KesBasicDBGrid::IsBooleanCell(Field* f) const {
    if (!f || !BooleanEditor) {
        return false;
    }
    const FieldKind k = f->DataType();
    if (k == ftBoolean) {
        return true;
    }
    return (k == ftSmallInt || k == ftInteger || k == ftWord) && IsBooleanField &&
           IsBooleanField(f);
}

int KesBasicDBGrid::GlyphIndex(Field* f) const {
    if (!ShowGlyphs || !f) {
        return -1;
    }
    const FieldKind k = f->DataType();
    if ((k == ftSmallInt || k == ftInteger || k == ftWord) && IsBooleanCell(f)) {
        if (f->IsNull()) {
            return -1;
        }
        return f->AsLargeInt() != 0 ? giChecked : giUnchecked;
    }
    if (k == ftBoolean) {
        if (!BooleanEditor) {
            return -1;
        }
        return !f->IsNull() && f->AsBoolean() ? giChecked : giUnchecked;
    }
    switch (k) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return giBlob;
    case ftMemo:
    case ftFmtMemo:
        return ShowMemos ? -1 : giMemo;
    case ftPicture:
        return giPicture;
    case ftParadoxOle:
    case ftDBaseOle:
        return giOle;
    case ftCursor:
    case ftReference:
    case ftDataSet:
        return giData;
    default:
        return -1;
    }
}

bool KesBasicDBGrid::DrawBlobPicture(QPainter& p, const Field& field, const QRect& r,
                                     QString* error) {
    const QByteArray blob = field.AsBytes();
    const BlobContent content = InspectBlob(blob);
    if (blob.isEmpty() || content.length <= content.start) {
        p.fillRect(r, p.brush());
        return false;
    }
    QByteArray data = blob.mid(content.start, content.length - content.start);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage img = reader.read();
    if (img.isNull()) {
        if (error) {
            *error = reader.errorString();
        }
        p.fillRect(r, p.brush());
        return false;
    }
    const QRect area = r.adjusted(3, 3, -3, -3);
    QSize size = img.size();
    if (size.width() > area.width() || size.height() > area.height()) {
        size.scale(area.size(), Qt::KeepAspectRatio);
    }
    const QRect target(r.left() + (r.width() - size.width()) / 2,
                       r.top() + (r.height() - size.height()) / 2, size.width(), size.height());
    p.drawImage(target, img);
    return true;
}

void KesBasicDBGrid::DrawCell(QPainter& p, int column, int row, bool fixed, bool selected) {
    const QRect r = CellRect(column, row);
    const bool pressed =
        row < 0 && column >= 0 && TitleButtons && titleDown_ && pressedTitle_ == column;
    if (column < 0) {
        // Indicator.
        if (row < 0 && FixedColor != FixedColor2) {
            FillCell(p, r, FixedColor, FixedColor2, false);
        } else {
            FillCell(p, r, FixedColor2, FixedColor2, false);
        }
        if (row >= 0 && LinkActive() && row == link_->ActiveRecord()) {
            const DataSetState s = GetDataSet()->State();
            const QImage& img = IndicatorImage(s == dsEdit ? 1 : s == dsInsert ? 2 : 0);
            const QRect target(QPoint(r.right() + 1 - 2 - (RightToLeft() ? 1 : 0) - img.width(),
                                      r.top() + (r.height() - img.height()) / 2),
                               img.size());
            Upright upright(p, target, RightToLeft());
            p.drawImage(target.topLeft(), img);
        }
    } else if (row < 0) {
        DrawTitle(p, column, r);
    } else {
        const GridColumn& col = columns_[size_t(column)];
        const bool rowSelected =
            row < int(paintRowSelected_.size()) && paintRowSelected_[size_t(row)];
        ActiveRecordScope scope(*link_, row);
        const bool current = LinkActive() && row == link_->ActiveRecord();
        bool highlight = selected;
        if ((Options & dgRowSelect) && current) {
            highlight = true;
        }
        if (selected && !((hasFocus() || (Options & dgAlwaysShowSelection)) && !EditorMode())) {
            highlight = (Options & dgRowSelect) && current;
        }
        if (rowSelected) {
            highlight = true; // drawn like the selected cell
        }
        QColor bg = col.color.isValid() ? col.color : Color;
        QColor second;
        QColor fontColor = FontColor;
        if (column < FixedCols) {
            bg = FixedColor;
        } else if (row % 2 == 1) {
            if (AlternateRowColor.isValid() && AlternateRowColor != Color) {
                bg = AlternateRowColor;
            }
            if (AlternateRowFontColor.isValid()) {
                fontColor = AlternateRowFontColor;
            }
        }
        if (highlight) {
            fontColor = HighlightTextColor;
            bg = HighlightColor;
            second = HighlightColor2;
        }
        QFont f = font();
        Field* field = ColumnField(column);
        if (OnGetCellParams) {
            OnGetCellParams(field, f, bg, highlight);
        }
        if (!second.isValid()) {
            second = bg;
        }
        FillCell(p, r, bg, second, highlight);
        if (DefaultDrawing && field) {
            p.setFont(f);
            p.setPen(fontColor);
            const FieldKind k = field->DataType();
            const int glyph = GlyphIndex(field);
            QString text;
            bool drawText = false;
            if (IsTextKind(k) || ((k == ftMemo || k == ftFmtMemo) && ShowMemos)) {
                text = IsTextKind(k) ? field->DisplayText() : field->AsString();
                drawText = true;
            } else if (GraphicsShown() && (k == ftBlob || k == ftPicture || k == ftParadoxOle ||
                                           k == ftDBaseOle || k == ftTypedBinary)) {
                p.setBrush(Qt::NoBrush);
                if (field->IsNull()) {
                    // nothing to draw
                } else {
                    const QBrush old = p.brush();
                    p.setBrush(QBrush(Qt::NoBrush));
                    Upright upright(p, r, RightToLeft());
                    DrawBlobPicture(p, *field, r);
                    p.setBrush(old);
                }
            } else if (glyph < 0) {
                text = field->DisplayText();
                drawText = true;
            } else {
                const QImage& img = GridGlyph(glyph);
                const int left = r.left(), right = r.right() + 1;
                const int top = r.top(), bottom = r.bottom() + 1;
                const QRect target(QPoint((left + right - img.width() + 1) / 2,
                                          (top + bottom - img.height() + 1) / 2),
                                   img.size());
                Upright upright(p, target, RightToLeft());
                p.drawImage(target.topLeft(), img);
            }
            if (drawText) {
                const QRect tr(r.left() + 2, r.top() + 2, r.width() - 4, r.height() - 3);
                const int flags = VisualAlign(ToQt(col.alignment), RightToLeft()) | Qt::AlignTop |
                                  Qt::TextExpandTabs |
                                  (WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
                p.save();
                p.setClipRect(tr, Qt::IntersectClip);
                Upright upright(p, tr, RightToLeft());
                if (RightToLeft()) {
                    p.setLayoutDirection(Qt::RightToLeft); // reading order
                }
                p.drawText(tr, flags, text);
                p.restore();
            }
        }
    }
    if (Titles3D && fixed) {
        const QColor light = QApplication::palette().color(QPalette::Light);
        const QColor dark = QApplication::palette().color(QPalette::Dark);
        p.setPen(pressed ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        if (!pressed) {
            p.setPen(dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
    }
}

void KesBasicDBGrid::DrawTitle(QPainter& p, int column, const QRect& r) {
    const GridColumn& col = columns_[size_t(column)];
    if (FixedColor2 == FixedColor) {
        FillCell(p, r, FixedColor, FixedColor, false);
    } else {
        FillCell(p, r, FixedColor, FixedColor2, false);
    }
    if (!DefaultDrawing) {
        return;
    }
    const bool pressed = TitleButtons && titleDown_ && pressedTitle_ == column;
    Field* field = ColumnField(column);
    TSortMarker marker = smNone;
    if (TitleButtons || !SortedField.isEmpty()) {
        marker = FieldSortMarker(field);
    }
    const QImage* markerImg = marker == smDown ? &GridGlyph(giSortDown)
                              : marker == smUp ? &GridGlyph(giSortUp)
                                               : nullptr;
    const int reserved = markerImg ? markerImg->width() + 6 : 1;
    QRect area = r;
    if (Titles3D && (Options & dgColLines) && (Options & dgRowLines)) {
        area.adjust(1, 1, -1, -1);
    }
    if (pressed) {
        area.translate(1, 1);
    }
    p.setFont(TitleFont);
    p.setPen(TitleFontColor);
    const QFontMetrics fm(TitleFont);
    if (markerImg) {
        const bool centred = col.titleAlignment == taCenter;
        if (!centred ||
            area.width() < fm.horizontalAdvance(col.title) + 2 * markerImg->width() + 8) {
            area.setRight(area.right() - (markerImg->width() + 4));
        }
    }
    const Qt::Alignment align = Qt::Alignment(VisualAlign(ToQt(col.titleAlignment), RightToLeft()));
    QRect textArea = area.adjusted(2, 0, 0, 0);
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    Upright upright(p, textArea, RightToLeft());
    if (!WordWrap) {
        const int top = qMax(1, (area.height() - fm.height()) / 2);
        const QString shown = fm.elidedText(col.title, Qt::ElideRight, qMax(0, textArea.width()));
        p.drawText(QRect(textArea.left(), area.top() + top, textArea.width(), fm.height()),
                   int(align) | Qt::TextSingleLine, shown);
    } else {
        const QRect measure = fm.boundingRect(textArea.adjusted(0, 0, -2, 0),
                                              int(align) | Qt::TextWordWrap, col.title);
        if (measure.height() > area.height()) {
            const int top = qMax(1, (area.height() - fm.height()) / 2);
            const QString shown =
                fm.elidedText(col.title, Qt::ElideRight, qMax(0, textArea.width()));
            p.drawText(QRect(textArea.left(), area.top() + top, textArea.width(), fm.height()),
                       int(align) | Qt::TextSingleLine, shown);
        } else {
            const int top = (area.height() - measure.height()) / 2;
            QString shown = col.title;
            if (measure.height() <= fm.height()) {
                shown = fm.elidedText(col.title, Qt::ElideRight, qMax(0, textArea.width()));
            }
            p.drawText(QRect(textArea.left(), area.top() + top, textArea.width(), measure.height()),
                       int(align) | Qt::TextWordWrap, shown);
        }
    }
    p.restore();
    if (markerImg) {
        const int x = r.right() + 1 - reserved + 3;
        const int y = r.top() + (r.height() - markerImg->height()) / 2;
        if (x >= r.left() && x + markerImg->width() <= r.right() + 1) {
            const QRect target(QPoint(x, y), markerImg->size());
            Upright upright(p, target, RightToLeft());
            p.drawImage(target.topLeft(), *markerImg);
        }
    }
}

TSortMarker KesBasicDBGrid::FieldSortMarker(Field* field) {
    if (field && field->FieldName().compare(SortedField, Qt::CaseInsensitive) == 0) {
        return SortMarker;
    }
    return smNone;
}

void KesBasicDBGrid::TitleButtonClicked(int column, Field* field) {
    if (OnTitleBtnClick) {
        OnTitleBtnClick(column, field);
    }
}

// ------------------------------------------------------------------ editing

bool KesBasicDBGrid::EditorMode() const {
    return editor_ && !editor_->isHidden();
}

bool KesBasicDBGrid::CanEditCell() const {
    if (!(Options & dgEditing) || ReadOnly || !LinkActive()) {
        return false;
    }
    Field* f = SelectedFieldPtr();
    if (!f) {
        return false;
    }
    const GridColumn& c = columns_[size_t(selectedIndex_)];
    return !c.readOnly && !f->ReadOnly() && GetDataSet()->CanModify();
}

void KesBasicDBGrid::ShowEditor() {
    if (!CanEditCell()) {
        return;
    }
    Field* f = SelectedFieldPtr();
    for (EditControlItem& item : editControls_) {
        if (!(Options & dgAlwaysShowEditor) && !item.fieldName.isEmpty() &&
            item.fieldName.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
            editor_->hide();
            ShowExternalControl(item);
            return;
        }
    }
    if (IsBooleanCell(f) || NoEditorKind(f->DataType())) {
        return;
    }
    if (!EditorMode() && OnShowEditor) {
        bool allow = true;
        OnShowEditor(f, allow);
        if (!allow) {
            return;
        }
    }
    DetachControl();
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Base, EditColor);
    pal.setColor(QPalette::Text, EditTextColor);
    editor_->setPalette(pal);
    editor_->setFont(font());
    settingEditor_ = true;
    editor_->setText(f->Text());
    settingEditor_ = false;
    editorModified_ = false;
    editor_->setGeometry(VisualRect(CellRect(selectedIndex_, link_->ActiveRecord())));
    editor_->show();
    PlaceDropButton();
    editor_->setFocus();
    editor_->selectAll();
}

void KesBasicDBGrid::PlaceDropButton() {
    const bool pick = EditorMode() && selectedIndex_ < int(columns_.size()) &&
                      !columns_[size_t(selectedIndex_)].pickList.isEmpty();
    if (!pick) {
        dropButton_->hide();
        editor_->setTextMargins(0, 0, 0, 0);
        return;
    }
    const int w = qMin(16, editor_->width() / 2);
    dropButton_->setGeometry(editor_->width() - w, 0, w, editor_->height());
    editor_->setTextMargins(0, 0, w, 0);
    dropButton_->show();
}

bool KesBasicDBGrid::DropDownVisible() const {
    return dropList_ && dropList_->isVisible();
}

void KesBasicDBGrid::OpenDropDown() {
    if (!EditorMode() || selectedIndex_ >= int(columns_.size())) {
        return;
    }
    const GridColumn& col = columns_[size_t(selectedIndex_)];
    if (col.pickList.isEmpty()) {
        return;
    }
    if (!dropList_) {
        dropList_ = new QListWidget(this);
        dropList_->setWindowFlags(Qt::Popup);
        dropList_->setFocusPolicy(Qt::StrongFocus);
        dropList_->installEventFilter(this);
        connect(dropList_, &QListWidget::itemClicked, this,
                [this] { RunGuarded([&] { CloseDropDown(true); }); });
    }
    dropList_->clear();
    dropList_->addItems(col.pickList);
    QPalette pal = dropList_->palette();
    pal.setColor(QPalette::Base, EditColor);
    pal.setColor(QPalette::Text, EditTextColor);
    dropList_->setPalette(pal);
    dropList_->setFont(editor_->font());
    const QString text = editor_->text();
    int current = -1;
    for (int i = 0; i < col.pickList.size(); ++i) {
        if (col.pickList[i].compare(text, Qt::CaseInsensitive) == 0) {
            current = i;
            break;
        }
    }
    dropList_->setCurrentRow(current);
    const int rows = qBound(1, col.dropDownRows, int(col.pickList.size()));
    const int frame = 2 * dropList_->frameWidth();
    const int rowHeight = qMax(1, dropList_->sizeHintForRow(0));
    int width = qMax(editor_->width(), dropList_->sizeHintForColumn(0) + frame + 4);
    if (rows < col.pickList.size()) {
        width += dropList_->verticalScrollBar()->sizeHint().width();
    }
    dropList_->resize(width, rows * rowHeight + frame);
    dropList_->move(editor_->mapToGlobal(QPoint(0, editor_->height())));
    dropList_->show();
    dropList_->setFocus();
}

void KesBasicDBGrid::CloseDropDown(bool accept) {
    if (!DropDownVisible()) {
        return;
    }
    QListWidgetItem* item = dropList_->currentItem();
    dropList_->hide();
    if (EditorMode()) {
        editor_->setFocus();
    }
    if (!accept || !item || !EditorMode() || !CanEditCell()) {
        return;
    }
    Field* f = SelectedFieldPtr();
    if (!f || !link_->Edit()) {
        return;
    }
    const QString text = item->text();
    f->SetText(text);
    settingEditor_ = true;
    editor_->setText(text);
    settingEditor_ = false;
    editorModified_ = false; // the field holds it already
    editor_->selectAll();
    if (OnEditChange) {
        OnEditChange();
    }
}

void KesBasicDBGrid::ApplyEditorText() {
    if (EditorMode() && editorModified_) {
        LinkUpdateData();
    }
}

void KesBasicDBGrid::HideEditor() {
    if (!EditorMode()) {
        return;
    }
    CloseDropDown(false);
    const bool hadFocus = editor_->hasFocus() || DropDownVisible();
    editorModified_ = false;
    editor_->hide();
    if (hadFocus) {
        setFocus();
    }
    viewport()->update();
}

void KesBasicDBGrid::ShowExternalControl(EditControlItem& item) {
    QWidget* owner = parentWidget();
    QWidget* control = owner ? owner->findChild<QWidget*>(item.controlName) : nullptr;
    if (!control) {
        item.fieldName.clear();
        throw EKesDBGridException("DBGrid.EditControls: property Control not assigned");
    }
    Field* f = SelectedFieldPtr();
    DataSet* ds = GetDataSet();
    const bool readOnly = ReadOnly || columns_[size_t(selectedIndex_)].readOnly || !f ||
                          f->ReadOnly() || !ds->CanModify();
    const int prop = control->metaObject()->indexOfProperty("readOnly");
    if (prop >= 0) {
        control->setProperty("readOnly", readOnly);
    } else if (readOnly) {
        DetachControl();
        return;
    }
    if (!control->isEnabled() || !ds->CanModify() || link_->ReadOnly() ||
        (GetDataSource() && !GetDataSource()->AutoEdit && !link_->Editing())) {
        DetachControl();
        return;
    }
    if (control_ != control) {
        DetachControl();
    }
    if (!item.designSize.isValid()) {
        item.designSize = control->size();
    }
    control_ = control;
    control_->setProperty("kxFit", int(item.fitCell));
    control_->setProperty("kxDesignSize", item.designSize);
    control_->installEventFilter(this);
    PlaceControl();
    control_->raise();
    control_->show();
    if (isVisible() && control_->isVisible() && window()->isVisible()) {
        const GridOptions saved = Options;
        Options &= ~dgCancelOnExit;
        control_->setFocus();
        Options = saved;
    }
}

void KesBasicDBGrid::PlaceControl() {
    if (!control_) {
        return;
    }
    const QRect cell =
        VisualRect(CellRect(selectedIndex_, LinkActive() ? link_->ActiveRecord() : -2));
    if (cell.isEmpty()) {
        control_->setGeometry(QRect());
        return;
    }
    QWidget* parent = control_->parentWidget();
    const QRect inParent(viewport()->mapTo(parent, cell.topLeft()), cell.size());
    const int fit = control_->property("kxFit").toInt();
    if (fit == fcCellSize) {
        control_->setGeometry(inParent);
        return;
    }
    QSize size = control_->property("kxDesignSize").toSize();
    if (fit == fcBiggest) {
        size = size.expandedTo(cell.size());
    }
    const QRect client(viewport()->mapTo(parent, QPoint(0, 0)), viewport()->size());
    int x = inParent.left(), y = inParent.top();
    if (x + size.width() > client.right() + 1) {
        x = qMax(client.left(), inParent.right() + 1 - size.width());
    }
    if (y + size.height() > client.bottom() + 1) {
        y = qMax(client.top(), inParent.bottom() + 1 - size.height());
    }
    control_->setGeometry(QRect(QPoint(x, y), size));
}

void KesBasicDBGrid::DetachControl() {
    if (!control_) {
        return;
    }
    QWidget* c = control_;
    control_ = nullptr;
    c->removeEventFilter(this);
    const bool hadFocus = c->hasFocus() || c->isAncestorOf(QApplication::focusWidget());
    c->clearFocus();
    c->hide();
    if (hadFocus && isVisible()) {
        setFocus();
    }
}

void KesBasicDBGrid::ToggleBoolean(Field* f, int how) {
    if (!f || !link_->Edit()) {
        return;
    }
    const bool isBool = f->DataType() == ftBoolean;
    if (how == 2) {
        if (f->IsNull()) {
            isBool ? f->SetAsBoolean(false) : f->SetAsInteger(0);
        } else if (isBool) {
            f->SetAsBoolean(!f->AsBoolean());
        } else {
            f->SetAsInteger(1 - std::llabs(f->AsLargeInt()));
        }
    } else if (isBool) {
        f->SetAsBoolean(how == 1);
    } else {
        f->SetAsInteger(how);
    }
    viewport()->update();
}

// ------------------------------------------------------------------ keyboard

void KesBasicDBGrid::MoveToColumn(int column) {
    if (column < 0 || column >= int(columns_.size())) {
        return;
    }
    if (column < FixedCols && FirstScrollingColumn() >= FixedCols) {
        column = FirstScrollingColumn(); // frozen columns never hold the cell cursor
    }
    ApplyEditorText();
    const bool wasEditing = EditorMode();
    HideEditor();
    DetachControl();
    acPrefix_.clear();
    selectedIndex_ = column;
    // Keep the cell in view.
    const QRect r = CellRect(column, 0);
    if (column >= FixedCols && !r.isEmpty()) {
        const int frozen = FrozenRight();
        if (r.left() < frozen) {
            hOffset_ -= frozen - r.left();
        } else if (r.right() >= viewport()->width()) {
            hOffset_ += qMin(r.right() + 1 - viewport()->width(), r.left() - frozen);
        }
        UpdateScrollBars();
    }
    if (wasEditing || (Options & dgAlwaysShowEditor)) {
        ShowEditor();
    }
    viewport()->update();
}

void KesBasicDBGrid::MoveRows(int distance, bool append) {
    DataSet* ds = GetDataSet();
    if (!LinkActive()) {
        return;
    }
    ApplyEditorText();
    HideEditor();
    DetachControl();
    acPrefix_.clear();
    if (distance > 0 && append && ds->State() != dsInsert && ds->RecNo() >= ds->RecordCount() &&
        AutoAppend && ds->CanModify() && !ReadOnly && (Options & dgEditing) && MayAddRecords()) {
        ds->CheckBrowseMode();
        ds->Append();
        return;
    }
    ds->MoveBy(distance);
    UpdateScrollBars();
}

void KesBasicDBGrid::keyPressEvent(QKeyEvent* e) {
    RunGuarded([&] {
        DataSet* ds = GetDataSet();
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        const bool rowSelect = Options & dgRowSelect;
        const int firstColumn = FirstScrollingColumn();
        // The next visible column that the cell cursor may enter: frozen
        // columns are left to the mouse.
        auto nextVisible = [&](int from, int step) {
            for (int i = from + step; i >= 0 && i < int(columns_.size()); i += step) {
                if (columns_[size_t(i)].visible && (i >= firstColumn || firstColumn < 0)) {
                    return i;
                }
            }
            return -1;
        };
        int visibleColumns = 0;
        for (const GridColumn& c : columns_) {
            visibleColumns += c.visible ? 1 : 0;
        }
        if (ctrl && MultiSelect() && ClearSelection) {
            switch (e->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Up:
            case Qt::Key_Down:
                ClearSelectedRows();
                break;
            default:
                break;
            }
        }
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = e->key() == Qt::Key_Up ? -1 : 1;
            if (MultiSelect() && LinkActive() && ds->State() != dsInsert && !ctrl) {
                if (shift) {
                    ShiftMove(step);
                    return;
                }
                ClearSelectedRows();
            }
            MoveRows(step, step > 0);
            return;
        }
        case Qt::Key_PageUp:
            ClearSelectedRows();
            MoveRows(-VisibleRowCount(), false);
            return;
        case Qt::Key_PageDown:
            ClearSelectedRows();
            MoveRows(VisibleRowCount(), false);
            return;
        case Qt::Key_Home:
        case Qt::Key_End: {
            const bool home = e->key() == Qt::Key_Home;
            if (ctrl || rowSelect || visibleColumns == 1) {
                if (!ctrl) {
                    ClearSelectedRows();
                }
                if (LinkActive()) {
                    ApplyEditorText();
                    HideEditor();
                    DetachControl();
                    home ? ds->First() : ds->Last();
                    UpdateScrollBars();
                }
            } else if (home) {
                MoveToColumn(firstColumn);
            } else if (int c = nextVisible(int(columns_.size()), -1); c >= 0) {
                MoveToColumn(c);
            }
            return;
        }
        case Qt::Key_Left:
        case Qt::Key_Right: {
            if (rowSelect) {
                ClearSelectedRows();
                return;
            }
            if (e->key() == Qt::Key_Left && ctrl && FixedCols > 0) {
                MoveToColumn(firstColumn);
            } else if (int c = nextVisible(selectedIndex_, e->key() == Qt::Key_Left ? -1 : 1);
                       c >= 0) {
                MoveToColumn(c);
            }
            return;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if ((Options & dgTabs) && !(e->modifiers() & Qt::AltModifier)) {
                const bool back = e->key() == Qt::Key_Backtab || shift;
                int c = nextVisible(selectedIndex_, back ? -1 : 1);
                if (c < 0) {
                    ClearSelectedRows();
                    c = nextVisible(back ? int(columns_.size()) : -1, back ? -1 : 1);
                    MoveRows(back ? -1 : 1, !back && MayAddRecords());
                }
                MoveToColumn(c);
                return;
            }
            break;
        case Qt::Key_Delete:
            if (ctrl) {
                DeleteCurrentRecord();
            }
            return; // a plain Delete opens no editor
        case Qt::Key_F2:
            ShowEditor();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (PostOnEnter && !ReadOnly && LinkActive()) {
                ApplyEditorText();
                HideEditor();
                ds->CheckBrowseMode();
                return;
            }
            if (EditorMode()) {
                ApplyEditorText();
                HideEditor();
            } else {
                ShowEditor();
            }
            return;
        case Qt::Key_Escape:
            ClearSelectedRows();
            if (EditorMode() && editorModified_) {
                if (Field* f = SelectedFieldPtr()) {
                    settingEditor_ = true;
                    editor_->setText(f->Text());
                    settingEditor_ = false;
                }
                editorModified_ = false;
                return;
            }
            HideEditor();
            if (LinkActive() && (ds->State() == dsEdit || ds->State() == dsInsert)) {
                ds->Cancel();
            }
            return;
        case Qt::Key_Insert:
            if (LinkActive() && MayAddRecords() && !ReadOnly && (Options & dgEditing) &&
                ds->CanModify()) {
                ClearSelectedRows();
                ApplyEditorText();
                HideEditor();
                ds->Insert();
            }
            return;
        default:
            break;
        }
        const QString text = e->text();
        if (text.isEmpty() || (text[0] < QChar(' ') && text[0] != QChar(8))) {
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        const QChar ch = text[0];
        Field* f = SelectedFieldPtr();
        if (IsBooleanCell(f)) {
            if (!CanEditCell()) {
                return;
            }
            if (ch == QChar(8) || ch == '-' || ch == '0') {
                ToggleBoolean(f, 0);
            } else if (ch == '+' || ch == '1') {
                ToggleBoolean(f, 1);
            } else if (ch == ' ') {
                ToggleBoolean(f, 2);
            }
            return;
        }
        if (!EditorMode() && !control_) {
            ShowEditor();
            if (control_) {
                QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
                QCoreApplication::sendEvent(control_, &copy);
                return;
            }
            if (!EditorMode()) {
                return;
            }
            settingEditor_ = true;
            editor_->clear();
            settingEditor_ = false;
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
            QCoreApplication::sendEvent(editor_, &copy);
        }
    });
}

bool KesBasicDBGrid::event(QEvent* e) {
    // With the tabs option Tab moves between cells instead of to the next control.
    if (e->type() == QEvent::KeyPress && (Options & dgTabs)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool KesBasicDBGrid::eventFilter(QObject* o, QEvent* e) {
    if (o == editor_ && e->type() == QEvent::Resize) {
        PlaceDropButton();
    }
    if (o == dropList_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            RunGuarded([&] { CloseDropDown(true); });
            return true;
        case Qt::Key_Escape:
        case Qt::Key_F4:
            CloseDropDown(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (k->modifiers() & Qt::AltModifier) {
                RunGuarded([&] { CloseDropDown(true); });
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    if (o == editor_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) &&
            (k->modifiers() & Qt::AltModifier) &&
            !columns_[size_t(selectedIndex_)].pickList.isEmpty()) {
            DropDownVisible() ? RunGuarded([&] { CloseDropDown(true); }) : OpenDropDown();
            return true;
        }
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            keyPressEvent(k);
            return true;
        case Qt::Key_Delete:
            if (k->modifiers() & Qt::ControlModifier) {
                keyPressEvent(k);
                return true;
            }
            return false;
        case Qt::Key_F4:
            if (!columns_[size_t(selectedIndex_)].pickList.isEmpty()) {
                DropDownVisible() ? CloseDropDown(false) : OpenDropDown();
                return true;
            }
            return false;
        case Qt::Key_Left:
            if ((Options & dgAlwaysShowEditor) &&
                (editor_->cursorPosition() == 0 || (k->modifiers() & Qt::ControlModifier))) {
                keyPressEvent(k);
                return true;
            }
            return false;
        case Qt::Key_Right:
            if ((Options & dgAlwaysShowEditor) &&
                editor_->cursorPosition() == editor_->text().size()) {
                keyPressEvent(k);
                return true;
            }
            return false;
        default:
            break;
        }
        const QString text = k->text();
        Field* f = SelectedFieldPtr();
        if (text.isEmpty() || !f) {
            return false;
        }
        QChar ch = text[0];
        if (ch >= QChar(' ') && !f->IsValidChar(ch)) {
            QApplication::beep();
            return true;
        }
        if (IsFloatKind(f->DataType()) && (ch == ',' || ch == '.')) {
            const QChar dec = FormatSettings::Current().decimalSeparator;
            if (ch != dec) {
                editor_->insert(QString(dec));
                link_->Edit();
                editorModified_ = true;
                return true;
            }
        }
        const GridColumn& col = columns_[size_t(selectedIndex_)];
        if (!col.pickList.isEmpty() && IsCompletionChar(ch) && CanEditCell()) {
            QString t = editor_->text();
            int start = editor_->selectionStart(), len = editor_->selectedText().size();
            if (start < 0) {
                start = editor_->cursorPosition();
                len = 0;
            }
            if (ch == QChar(8)) {
                if (len > 0) {
                    t.remove(start, len);
                } else if (start > 0) {
                    t.remove(--start, 1);
                }
            } else {
                t.replace(start, len, ch);
                ++start;
            }
            const QString typed = ch == QChar(8) ? t.left(start) : t.left(start);
            for (const QString& item : col.pickList) {
                if (!typed.isEmpty() && item.startsWith(typed, Qt::CaseInsensitive)) {
                    link_->Edit();
                    settingEditor_ = true;
                    editor_->setText(item);
                    settingEditor_ = false;
                    f->SetText(item);
                    editorModified_ = true;
                    editor_->setSelection(int(item.size()), int(typed.size()) - int(item.size()));
                    return true;
                }
            }
        }
        return false;
    }
    if (o == control_) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && PostOnEnter) {
                RunGuarded([&] {
                    DetachControl();
                    setFocus();
                    if (LinkActive()) {
                        GetDataSet()->CheckBrowseMode();
                    }
                });
                return true;
            }
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                DetachControl();
                setFocus();
                QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
                keyPressEvent(&copy);
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                QObject* target = o;
                o->removeEventFilter(this);
                QCoreApplication::sendEvent(target, e);
                DetachControl();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            auto* f = static_cast<QFocusEvent*>(e);
            QWidget* now = QApplication::focusWidget();
            if (f->reason() != Qt::PopupFocusReason && !(now && control_->isAncestorOf(now))) {
                QWidget* c = control_;
                QMetaObject::invokeMethod(
                    this,
                    [this, c] {
                        if (control_ == c && !c->hasFocus() &&
                            !c->isAncestorOf(QApplication::focusWidget())) {
                            DetachControl();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    return QAbstractScrollArea::eventFilter(o, e);
}

// ------------------------------------------------------------------ mouse

void KesBasicDBGrid::mousePressEvent(QMouseEvent* e) {
    RunGuarded([&] {
        if (focusPolicy() != Qt::NoFocus) {
            setFocus();
        }
        const QPoint pos = LogicalPoint(e->position().toPoint());
        int column = -2, row = -2;
        // Column sizing zone in the title row.
        if ((Options & dgColumnResize) && pos.y() < TitleHeight() &&
            e->button() == Qt::LeftButton) {
            for (int i = 0; i < int(columns_.size()); ++i) {
                const QRect r = CellRect(i, -1);
                if (r.isEmpty()) {
                    continue;
                }
                const int right = r.right() + 1;
                if (pos.x() >= right - 5 && pos.x() <= right + 5) {
                    int target = i;
                    if (pos.x() > right) {
                        // right of this border: check the next column's left zone
                        target = i;
                    }
                    sizingColumn_ = target;
                    sizingOffset_ = pos.x() - right;
                    return;
                }
            }
        }
        if (!CellAt(pos, column, row)) {
            return;
        }
        if (rowResize_ && column < 0 && row >= 0 && e->button() == Qt::LeftButton) {
            const QRect r = CellRect(-1, row);
            if (pos.y() >= r.bottom() - 2) {
                sizingRowTop_ = r.top();
                return;
            }
        }
        if (row < 0 && column < 0) {
            if (e->button() == Qt::RightButton && TitleArrow && (Options & dgTitles) &&
                (Options & dgIndicator)) {
                if (OnTitleArrowMenuEvent) {
                    OnTitleArrowMenuEvent();
                }
                if (TitlePopup) {
                    TitlePopup->popup(e->globalPosition().toPoint());
                }
            }
            return;
        }
        // A title drag moves its column: the right button while titles are
        // buttons, the left one otherwise.
        const bool moveButton =
            TitleButtons ? e->button() == Qt::RightButton : e->button() == Qt::LeftButton;
        if (row < 0 && column >= 0 && LinkActive() && moveButton && (Options & dgColumnResize) &&
            MovableColumn(column)) {
            moveColumn_ = column;
            moveTarget_ = column;
            moveStarted_ = false;
            movePressPos_ = pos;
            return;
        }
        if (row < 0 && column >= 0) {
            if (TitleButtons && LinkActive() && e->button() == Qt::LeftButton) {
                bool enabled = true;
                if (OnCheckButton) {
                    OnCheckButton(column, ColumnField(column), enabled);
                }
                if (enabled) {
                    pressedTitle_ = column;
                    titleDown_ = true;
                    viewport()->update();
                } else if (BeepOnError) {
                    QApplication::beep();
                }
            }
            return;
        }
        if (row < 0) {
            return;
        }
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) {
            return;
        }
        if (!LinkActive()) {
            return;
        }
        if (column >= 0 && column < FixedCols && FirstScrollingColumn() >= FixedCols) {
            column = -1; // a frozen cell moves the record only, as the indicator does
        }
        const bool sameCell = row == link_->ActiveRecord() && column == selectedIndex_;
        if (row != link_->ActiveRecord()) {
            ApplyEditorText();
            HideEditor();
            DetachControl();
            GetDataSet()->MoveBy(row - link_->ActiveRecord());
            UpdateScrollBars();
        }
        if (column >= 0 && column != selectedIndex_) {
            MoveToColumn(column);
        }
        if (e->button() == Qt::LeftButton) {
            SelectionClick(e->modifiers());
        }
        if (sameCell && column >= 0 && e->button() == Qt::LeftButton &&
            !(MultiSelect() && (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))) {
            Field* f = SelectedFieldPtr();
            if (IsBooleanCell(f)) {
                if (CanEditCell()) {
                    ToggleBoolean(f, 2);
                }
            } else if (!EditorMode()) {
                ShowEditor();
            }
        }
    });
}

void KesBasicDBGrid::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = LogicalPoint(e->position().toPoint());
    if (HintVisible()) {
        int column = -2, row = -2;
        if (!CellAt(pos, column, row) || column != hintColumn_ || row != hintRow_) {
            HideHint(); // the next cell shows its own
        }
    }
    if (sizingRowTop_ >= 0) {
        rowsHeight_ = qMax(2, pos.y() - sizingRowTop_);
        UpdateLayout();
        return;
    }
    if (sizingColumn_ >= 0) {
        const QRect r = CellRect(sizingColumn_, -1);
        columns_[size_t(sizingColumn_)].width = qMax(1, pos.x() - sizingOffset_ - r.left());
        UpdateScrollBars();
        viewport()->update();
        return;
    }
    if (moveColumn_ >= 0) {
        if (!moveStarted_ &&
            (pos - movePressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            moveStarted_ = true;
        }
        if (moveStarted_) {
            int target = -1;
            for (int i = 0; i < int(columns_.size()); ++i) {
                const QRect r = CellRect(i, -1);
                if (MovableColumn(i) && !r.isEmpty() && pos.x() >= r.left() &&
                    pos.x() <= r.right() && r.left() >= FrozenRight()) {
                    target = i;
                }
            }
            if (target >= 0) {
                moveTarget_ = target;
            }
            viewport()->setCursor(Qt::SizeHorCursor);
            viewport()->update();
        }
        return;
    }
    if (pressedTitle_ >= 0) {
        int column = -2, row = -2;
        const bool over = CellAt(pos, column, row) && row < 0 && column == pressedTitle_;
        if (over != titleDown_) {
            titleDown_ = over;
            viewport()->update();
        }
        return;
    }
    bool resizeZone = false;
    if ((Options & dgColumnResize) && pos.y() < TitleHeight()) {
        for (int i = 0; i < int(columns_.size()) && !resizeZone; ++i) {
            const QRect r = CellRect(i, -1);
            resizeZone = !r.isEmpty() && qAbs(pos.x() - (r.right() + 1)) <= 5;
        }
    }
    viewport()->setCursor(resizeZone ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void KesBasicDBGrid::mouseReleaseEvent(QMouseEvent* e) {
    RunGuarded([&] {
        const QPoint pos = LogicalPoint(e->position().toPoint());
        if (sizingColumn_ >= 0) {
            const int column = sizingColumn_;
            sizingColumn_ = -1;
            if (column < FixedCols && MinColumnWidth > 0) {
                columns_[size_t(column)].width =
                    qMax(MinColumnWidth, columns_[size_t(column)].width);
            }
            if (OnColumnResized) {
                OnColumnResized(column, columns_[size_t(column)].width);
            }
            UpdateLayout();
            return;
        }
        if (sizingRowTop_ >= 0) {
            sizingRowTop_ = -1;
            UpdateLayout();
            if (OnRowResized) {
                OnRowResized();
            }
            return;
        }
        int column = -2, row = -2;
        const bool inCell = CellAt(pos, column, row);
        if (moveColumn_ >= 0) {
            const int from = moveColumn_;
            const bool moved = moveStarted_ || (pos - movePressPos_).manhattanLength() >=
                                                   QApplication::startDragDistance();
            int to = moveStarted_ ? moveTarget_ : -1;
            if (!moveStarted_ && inCell && row < 0 && MovableColumn(column)) {
                to = column;
            }
            moveColumn_ = moveTarget_ = -1;
            moveStarted_ = false;
            viewport()->setCursor(Qt::ArrowCursor);
            viewport()->update();
            if (moved) {
                if (to >= 0 && to != from) {
                    MoveColumn(from, to);
                    UpdateLayout();
                    if (OnColumnMoved) {
                        OnColumnMoved(from, to);
                    }
                }
                return;
            }
            if (e->button() == Qt::RightButton) {
                return;
            }
        }
        if (pressedTitle_ >= 0) {
            const int pressed = pressedTitle_;
            const bool over =
                inCell && row < 0 && column == pressed && viewport()->rect().contains(pos);
            pressedTitle_ = -1;
            titleDown_ = false;
            viewport()->update();
            if (over) {
                TitleButtonClicked(pressed, ColumnField(pressed));
            }
        }
        if (inCell && row < 0 && column >= 0 && e->button() == Qt::LeftButton) {
            lastWasTitleClick_ = true;
            if (OnTitleClick) {
                OnTitleClick(column);
            }
        } else if (inCell) {
            lastWasTitleClick_ = false;
        }
        if (e->button() == Qt::RightButton && OnRightClick) {
            OnRightClick();
        }
        UpdateColumnWidths();
    });
}

void KesBasicDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    RunGuarded([&] {
        int column = -2, row = -2;
        const bool inCell = CellAt(LogicalPoint(e->position().toPoint()), column, row);
        if (e->button() != Qt::LeftButton || (inCell && column < 0)) {
            return;
        }
        const bool title = lastWasTitleClick_;
        lastWasTitleClick_ = false;
        if (title && inCell && row < 0 && OnTitleDblClick) {
            OnTitleDblClick(column);
        } else if (OnDblClick) {
            OnDblClick();
        }
    });
}

void KesBasicDBGrid::wheelEvent(QWheelEvent* e) {
    RunGuarded([&] {
        if (!LinkActive()) {
            return;
        }
        DataSet* ds = GetDataSet();
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            editorModified_ = false;
            HideEditor();
            ds->Cancel();
        }
        const int steps = e->angleDelta().y();
        if (steps == 0) {
            return;
        }
        setFocus();
        const Qt::KeyboardModifiers mods = e->modifiers();
        int distance = 1;
        if (mods & Qt::ControlModifier) {
            distance = VisibleRowCount() - 1;
        }
        if (steps < 0) {
            ds->MoveBy(distance);
        } else {
            const bool ctrlOnly = mods == Qt::ControlModifier;
            ds->MoveBy(-(ctrlOnly || !(mods & Qt::ControlModifier) ? distance : 1));
        }
        UpdateScrollBars();
    });
    e->accept();
}

// ------------------------------------------------------------------ hints

bool KesBasicDBGrid::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Leave) {
        HideHint();
    }
    if (e->type() == QEvent::ToolTip && (ShowTitleHint || ShowCellHint)) {
        auto* h = static_cast<QHelpEvent*>(e);
        ShowHint(LogicalPoint(h->pos()), h->globalPos());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void KesBasicDBGrid::ShowHint(const QPoint& pos, const QPoint&) {
    int column = -2, row = -2;
    if (!CellAt(pos, column, row) || column < 0) {
        HideHint();
        return;
    }
    const QRect cell = CellRect(column, row);
    Field* f = ColumnField(column);
    QString text;
    int timeout = 0;
    const GridColumn& col = columns_[size_t(column)];
    if (row < 0 && ShowTitleHint) {
        if (!f) {
            return;
        }
        text = f->FieldName();
        timeout = 250 * int(text.size());
        if (OnShowTitleHint) {
            OnShowTitleHint(f, text, timeout);
        }
    } else if (ShowCellHint) {
        QFont font = row < 0 ? TitleFont : this->font();
        bool wrap = false;
        if (row < 0) {
            text = col.title;
            wrap = WordWrap;
        } else {
            if (!f || (f->IsBlob() && !(f->DataType() == ftMemo || f->DataType() == ftFmtMemo))) {
                HideHint();
                return;
            }
            if (IsBooleanCell(f)) {
                HideHint();
                return;
            }
            ActiveRecordScope scope(*link_, row);
            const FieldKind k = f->DataType();
            text =
                IsTextKind(k) || k == ftMemo || k == ftFmtMemo ? f->AsString() : f->DisplayText();
            wrap = WordWrap && (IsTextKind(k) || k == ftMemo || k == ftFmtMemo);
        }
        const QFontMetrics fm(font);
        const QRect measured = fm.boundingRect(QRect(0, 0, qMax(1, col.width - 4), 10000),
                                               wrap ? Qt::TextWordWrap : Qt::TextSingleLine, text);
        if (measured.height() + 2 < cell.height() && measured.width() < col.width - 2) {
            HideHint();
            return;
        }
        timeout = 250 * int(text.size());
        if (OnShowCellHint) {
            OnShowCellHint(f, text, timeout);
        }
    } else {
        return;
    }
    if (text.isEmpty()) {
        HideHint();
        return;
    }
    if (!hint_) {
        hint_ = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        hint_->setForegroundRole(QPalette::ToolTipText);
        hint_->setBackgroundRole(QPalette::ToolTipBase);
        hint_->setPalette(QToolTip::palette());
        hint_->setFont(QToolTip::font());
        hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
        hint_->setMargin(1);
        hintTimer_ = new QTimer(this);
        hintTimer_->setSingleShot(true);
        connect(hintTimer_, &QTimer::timeout, this, [this] { HideHint(); });
    }
    hint_->setText(text);
    hint_->adjustSize();
    // The hint covers the cell from its top-left corner.
    hint_->move(viewport()->mapToGlobal(VisualRect(cell).topLeft()));
    hint_->show();
    hintColumn_ = column;
    hintRow_ = row;
    hintTimeout_ = timeout > 0 ? timeout : 10000;
    hintTimer_->start(hintTimeout_);
}

QString KesBasicDBGrid::HintText() const {
    return hint_ ? hint_->text() : QString();
}

bool KesBasicDBGrid::HintVisible() const {
    return hint_ && hint_->isVisible();
}

void KesBasicDBGrid::HideHint() {
    hintColumn_ = hintRow_ = -2;
    if (hint_) {
        hintTimer_->stop();
        hint_->hide();
    }
}

} // namespace kx::plugin
