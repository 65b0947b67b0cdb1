// KesBasicDBGrid: row heights, the background picture, cell geometry, layout and
// the vertical scroll bar.
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "platform/imaging/Picture.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

namespace kx::plugin {

using namespace kx::dataset;

// ------------------------------------------------------------------ row heights

int KesBasicDBGrid::RowHeight() const {
    // Automatic row height is the font height plus a 3-pixel margin.
    if (autoSizeRows_) {
        return QFontMetrics(font()).height() + 3;
    }
    // Geometry divides by the row pitch; a row of 0 (or less) would make it 0.
    return qMax(1, rowsHeight_);
}

int KesBasicDBGrid::TitleRowHeight() const {
    return autoSizeRows_ ? TitleHeight() : titleRowHeight_;
}

int KesBasicDBGrid::TitleHeight() const {
    if (!(Options & dgTitles)) {
        return 0;
    }
    if (autoSizeRows_) {
        // The automatic title height uses the taller of the title font and the grid font, plus the
        // same 3-pixel margin.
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
    // While rows are sized automatically the value is only stored, so it takes effect once
    // automatic sizing is turned off.
    if (h == rowsHeight_ || autoSizeRows_) {
        rowsHeight_ = h;
        return;
    }
    rowsHeight_ = h;
    UpdateLayout();
}

void KesBasicDBGrid::SetTitleRowHeight(int h) {
    // A title height is ignored while titles are off or rows are sized automatically.
    if ((Options & dgTitles) && h != titleRowHeight_ && !autoSizeRows_) {
        titleRowHeight_ = h;
        UpdateLayout();
    }
}

void KesBasicDBGrid::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    // The vertical bar is either always shown or never shown, while the horizontal one appears
    // only when the scrolling columns overflow.
    setVerticalScrollBarPolicy(style == ssVertical || style == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(style == ssHorizontal || style == ssBoth ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
    UpdateLayout();
}

// ------------------------------------------------------------------ background

void KesBasicDBGrid::SetBackgroundPicture(const QString& fileName) {
    // The cache is cleared together with the source picture. A premultiplied format is kept
    // because it is the one `QPainter` draws fastest.
    background_ = QImage();
    backgroundCache_ = QImage();
    if (!fileName.isEmpty()) {
        const QImage img = kx::imaging::readPictureFile(fileName);
        if (!img.isNull()) {
            background_ = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    viewport()->update();
}

// ------------------------------------------------------------------ geometry

int KesBasicDBGrid::RowLineWidth() const {
    return (Options & dgRowLines) ? qMax(0, GridLineWidth) : 0;
}

int KesBasicDBGrid::RowPitch() const {
    return qMax(1, RowHeight() + RowLineWidth());
}

int KesBasicDBGrid::VisibleRowCount() const {
    const int lineH = RowLineWidth();
    const int top = TitleHeight() > 0 ? TitleHeight() + lineH : 0;
    // Adding `lineH` accounts for the last row needing no trailing line. For example, a viewport
    // 200 high with a 20-pixel title, 1-pixel lines and 18-pixel rows gives top = 21 and (200 - 21
    // + 1) / 19 = 9 rows. The result is never below 1.
    return qMax(1, (viewport()->height() - top + lineH) / RowPitch());
}

int KesBasicDBGrid::ColumnLeft(int column) const {
    // While a `ColumnGeometry` is alive, positions come from its cache. The index is clamped, and
    // the cache's extra last entry gives the right edge of the final column.
    if (!columnLefts_.empty()) {
        return columnLefts_[size_t(qBound(0, column, int(columnLefts_.size()) - 1))];
    }
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    // The left edge is built by summing. The indicator, if any, and one line come first, then each
    // visible column of positive width before `column` adds its width plus one line.
    int x = IndicatorWidth() > 0 ? IndicatorWidth() + lineV : 0;
    for (int i = 0; i < column && i < int(columns_.size()); ++i) {
        const GridColumn& c = columns_[size_t(i)];
        if (c.visible && c.width > 0) {
            x += c.width + lineV;
        }
    }
    return x;
}

KesBasicDBGrid::ColumnGeometry::ColumnGeometry(KesBasicDBGrid& grid) : grid_(grid) {
    // There is one entry per column plus one for the edge after the last. Width changes made while
    // the object lives are not reflected until it is destroyed.
    std::vector<int> lefts(grid.columns_.size() + 1);
    for (size_t i = 0; i < lefts.size(); ++i) {
        lefts[i] = grid.ColumnLeft(int(i));
    }
    grid.columnLefts_ = std::move(lefts);
}

KesBasicDBGrid::ColumnGeometry::~ColumnGeometry() {
    grid_.columnLefts_.clear();
}

bool KesBasicDBGrid::RightToLeft() const {
    return layoutDirection() == Qt::RightToLeft;
}

QRect KesBasicDBGrid::VisualRect(const QRect& r) const {
    if (!RightToLeft() || r.isNull()) {
        return r;
    }
    // In right-to-left layout, rectangles are mirrored about the viewport width. The null
    // rectangle that marks a missing cell is kept as is.
    return QRect(viewport()->width() - r.left() - r.width(), r.top(), r.width(), r.height());
}

QPoint KesBasicDBGrid::LogicalPoint(const QPoint& p) const {
    // Points use width-1 because they name a pixel column, while rectangles mirror their full
    // width.
    return RightToLeft() ? QPoint(viewport()->width() - 1 - p.x(), p.y()) : p;
}

int KesBasicDBGrid::FrozenRight() const {
    // The left edge of the first non-frozen column is the right edge of the frozen area. The
    // column count is clamped so that `FixedCols` beyond the last column still works.
    return ColumnLeft(qMin(FixedCols, int(columns_.size())));
}

QRect KesBasicDBGrid::CellRect(int column, int row) const {
    const int lineH = RowLineWidth();
    int y, h;
    // Row -1 is the title row, and column -1 is the indicator column. Hidden, zero-width or
    // out-of-range cells give an empty rectangle.
    if (row < 0) {
        if (TitleHeight() <= 0) {
            return {};
        }
        y = 0;
        h = TitleHeight();
    } else {
        y = (TitleHeight() > 0 ? TitleHeight() + lineH : 0) + row * RowPitch();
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
    // Only scrolling columns move with the horizontal offset; frozen ones stay in place.
    if (column >= FixedCols) {
        x -= hOffset_;
    }
    return QRect(x, y, c.width, h);
}

bool KesBasicDBGrid::CellAt(const QPoint& p, int& column, int& row) const {
    const int lineH = RowLineWidth();
    const int lineV = (Options & dgColLines) ? GridLineWidth : 0;
    if (p.y() < TitleHeight()) {
        row = -1;
    } else {
        const int top = TitleHeight() > 0 ? TitleHeight() + lineH : 0;
        row = (p.y() - top) / RowPitch();
        // Points above the first data row, or below the buffered records, hit no cell.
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
        // Scrolling columns pushed completely under the frozen area are skipped. Each hit range
        // includes the grid line after the cell, so clicks on a line select the cell to its left.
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
    // `Done` resets the guard when the scope ends, even if a step throws. This allows calls to
    // `UpdateLayout` made during the layout, for example through `MoveToColumn`, to return early
    // without running a nested pass.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{layingOut_};
    // The link buffers exactly as many records as rows fit in the viewport.
    link_->SetBufferCount(VisibleRowCount());
    if (selectedIndex_ < FixedCols && FirstScrollingColumn() >= FixedCols) {
        if (EditorMode() || control_) {
            MoveToColumn(FirstScrollingColumn());
        } else {
            selectedIndex_ = FirstScrollingColumn();
        }
    }
    LeaveHiddenColumn();
    UpdateColumnWidths();
    UpdateScrollBars();
    if (EditorMode()) {
        editor_->setGeometry(VisualRect(CellRect(selectedIndex_, link_->ActiveRecord())));
    }
    PlaceControl();
    viewport()->update();
}

void KesBasicDBGrid::UpdateColumnWidths() {
    // Widths are left unchanged while the user is dragging a column border.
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
        // Proportional mode scales every visible column so that together they fill the width left
        // after lines. The last visible column takes the remainder, so rounding cannot leave a
        // gap. For example, 300 free pixels and widths 100 and 50 give a factor of 2, so the first
        // becomes 200 and the last 300 - 200 = 100.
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
        // An index of -2 sizes the last visible column, and a non-negative index sizes that
        // column. The chosen column receives whatever width the other visible columns and their
        // lines leave, and is changed only if that is positive.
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
    // After automatic sizing the horizontal offset is reset to the left edge.
    hOffset_ = 0;
}

void KesBasicDBGrid::UpdateScrollBars() {
    QScrollBar* vs = verticalScrollBar();
    // Signals are blocked so that setting the bar to match the dataset does not fire a scroll
    // action that would move records again.
    const QSignalBlocker block(vs);
    DataSet* ds = GetDataSet();
    if (LinkActive() && ds->RecordCount() > 0) {
        const int n = ds->RecordCount();
        // The vertical bar counts records from 1 to `RecordCount`, with its value at the current
        // `RecNo`. An inactive or empty dataset gives the range 0..0.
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
    // The horizontal range is the width of the scrolling columns beyond the space right of the
    // frozen area. `hOffset_` is clamped to it, because columns may have shrunk.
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
    // Only horizontal movement scrolls pixels. Vertical movement is done by moving records through
    // `ScrollBarAction`. A pressed title is released because the header has moved under the mouse.
    // The open editor and any attached control are placed again.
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
        // The rows follow a dragged thumb; releasing it ends the scroll.
        if (vs->isSliderDown()) {
            RunGuarded([&] { VerticalScroll(sbThumbPosition, vs->sliderPosition()); });
        }
        scrolling_ = LinkActive();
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
    // The dataset may land somewhere other than the slider expected, so the slider is moved back
    // to the current `RecNo`.
    DataSet* ds = GetDataSet();
    if (LinkActive() && ds->RecordCount() > 0) {
        vs->setSliderPosition(qBound(1, ds->RecNo(), ds->RecordCount()));
    }
}

void KesBasicDBGrid::EndScroll() {
    RunGuarded([&] { VerticalScroll(sbEndScroll); });
}

void KesBasicDBGrid::VerticalScroll(ScrollCode code, int position) {
    // Scrolling takes keyboard focus if the grid can accept it and is visible.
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
        // Line up moves to the record just above the top buffered row. Line down moves to the
        // record just below the last buffered row. Both are measured from the active record inside
        // the buffer.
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
        // Thumb positions at or beyond the ends use `First` or `Last`, so dragging to an edge
        // reaches the end records exactly.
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

} // namespace kx::plugin
