// KesBasicDBGrid: the mouse (cells, title buttons, column sizing and moving, the
// wheel) and the title and cell hints.
#include "plugin/controls/KesBasicDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/controls/KesBasicDBGridInternal.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace kx::plugin {

using namespace kx::dataset;

// ------------------------------------------------------------------ mouse

void KesBasicDBGrid::mousePressEvent(QMouseEvent* e) {
    // The press is handled by the first branch that matches, and every earlier branch returns. So
    // one press starts at most one of these: column sizing, row sizing, the corner menu, a column
    // move or a title button. Only a press that passes all of them selects a cell.
    RunGuarded([&] {
        if (focusPolicy() != Qt::NoFocus) {
            setFocus();
        }
        // The widget position is turned into the coordinates that CellRect and CellAt use, so
        // every hit test below works on the same point.
        const QPoint pos = LogicalPoint(e->position().toPoint());
        // -2 means not set. Below, a row of -1 is the title row and a column of -1 is the
        // indicator column.
        int column = -2, row = -2;
        // Column sizing zone in the title row.
        if ((Options & dgColumnResize) && pos.y() < TitleHeight() &&
            e->button() == Qt::LeftButton) {
            // Columns are scanned from left to right and the first border zone that holds the
            // press wins. For example, a border at x=100 catches presses from x=95 through x=105.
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
                    // The press-to-border distance is kept so the border follows the cursor at
                    // that same distance while dragging, instead of jumping to the pointer.
                    sizingOffset_ = pos.x() - right;
                    return;
                }
            }
        }
        // A press outside every cell does nothing further.
        if (!CellAt(pos, column, row)) {
            return;
        }
        // On a data row's indicator, the bottom 3 pixels of the cell (bottom-2 through bottom)
        // start row-height sizing. mouseMoveEvent measures from the top stored here.
        if (rowResize_ && column < 0 && row >= 0 && e->button() == Qt::LeftButton) {
            const QRect r = CellRect(-1, row);
            if (pos.y() >= r.bottom() - 2) {
                sizingRowTop_ = r.top();
                return;
            }
        }
        // The corner cell, where the title row meets the indicator column, only opens the
        // title-arrow menu. That needs a right click with TitleArrow, titles and indicator all on.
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
            // This only arms the move. moveStarted_ stays false until the pointer has travelled
            // QApplication::startDragDistance(), so a plain click does not move the column.
            moveColumn_ = column;
            moveTarget_ = column;
            moveStarted_ = false;
            movePressPos_ = pos;
            return;
        }
        if (row < 0 && column >= 0) {
            if (TitleButtons && LinkActive() && e->button() == Qt::LeftButton) {
                bool enabled = true;
                // OnCheckButton may clear enabled to refuse the press. Then the title is not drawn
                // down, and a beep sounds if BeepOnError is set.
                if (OnCheckButton) {
                    OnCheckButton(column, ColumnField(column), enabled);
                }
                if (enabled) {
                    // The painting code reads pressedTitle_ and titleDown_ to draw the title
                    // sunken. The click itself is fired on release.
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
        // sameCell is taken before the record and column change. Only a second press on the cell
        // that was already current opens the editor or toggles a boolean.
        const bool sameCell = row == link_->ActiveRecord() && column == selectedIndex_;
        // Pending editor text is applied and the editor closed before the dataset moves. MoveBy
        // takes a relative distance: a press on row 5 with active record 2 moves by 3.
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
        // In multi-select mode, a Ctrl or Shift click only changes the selection and never starts
        // editing.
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
    // An open hint closes as soon as the pointer leaves the cell it belongs to, so the next cell
    // can show its own hint on the next tooltip event.
    if (HintVisible()) {
        int column = -2, row = -2;
        if (!CellAt(pos, column, row) || column != hintColumn_ || row != hintRow_) {
            HideHint(); // the next cell shows its own
        }
    }
    // The single rowsHeight_ follows the pointer's distance from the grabbed row's top, with a
    // minimum of 2. For example, a top at 40 and a pointer at 65 give 25.
    if (sizingRowTop_ >= 0) {
        rowsHeight_ = qMax(2, pos.y() - sizingRowTop_);
        UpdateLayout();
        return;
    }
    if (sizingColumn_ >= 0) {
        const QRect r = CellRect(sizingColumn_, -1);
        // Width is pointer minus kept offset minus column left, with a minimum of 1. For example,
        // left 60, offset 3 and pointer 143 give 80.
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
            // The target is the last movable column whose title holds the pointer and that starts
            // at or right of the frozen edge. If none matches, the previous target stays.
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
        // A held title button is drawn down only while the pointer stays over it, and the viewport
        // is repainted only when that changes.
        const bool over = CellAt(pos, column, row) && row < 0 && column == pressedTitle_;
        if (over != titleDown_) {
            titleDown_ = over;
            viewport()->update();
        }
        return;
    }
    // With no drag under way, the split cursor appears over the same ±5 pixel border zones that
    // mousePressEvent grabs.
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
            // After sizing, fixed columns are raised to MinColumnWidth. Other columns keep the
            // minimum of 1 set while dragging.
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
            // The layout is updated before OnRowResized, so the handler sees the new row height in
            // effect.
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
            // The press counts as a drag if it started during the moves, or if the release lies
            // far enough from the press. Without a started drag, the target is the title under the
            // release point.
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
            // A drag never falls through to the title-button or click handling, even when it ends
            // on the column it started from.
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
            // A short right-button press on a movable title ends here, without OnRightClick. A
            // short left press goes on to the title-click handling below.
            if (e->button() == Qt::RightButton) {
                return;
            }
        }
        if (pressedTitle_ >= 0) {
            const int pressed = pressedTitle_;
            // Like a push button, the title fires only when released over the same title and
            // inside the viewport.
            const bool over =
                inCell && row < 0 && column == pressed && viewport()->rect().contains(pos);
            pressedTitle_ = -1;
            titleDown_ = false;
            viewport()->update();
            if (over) {
                TitleButtonClicked(pressed, ColumnField(pressed));
            }
        }
        // lastWasTitleClick_ lets mouseDoubleClickEvent tell a title double click from a cell one.
        // A release outside every cell leaves the flag as it was.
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
        // Double clicks on the indicator column, and double clicks with any button but the left
        // one, are ignored.
        if (e->button() != Qt::LeftButton || (inCell && column < 0)) {
            return;
        }
        const bool title = lastWasTitleClick_;
        // The flag is consumed here, so a later double click is not taken for a title one.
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
        // A pending edit or insert is dropped before scrolling. editorModified_ is cleared and the
        // editor hidden before Cancel.
        if (ds->State() == dsEdit || ds->State() == dsInsert) {
            editorModified_ = false;
            HideEditor();
            ds->Cancel();
        }
        // Only the sign of the vertical delta counts. Its size is ignored, so each wheel event
        // moves one fixed distance.
        const int steps = e->angleDelta().y();
        if (steps == 0) {
            return;
        }
        setFocus();
        const Qt::KeyboardModifiers mods = e->modifiers();
        int distance = 1;
        if (mods & Qt::ControlModifier) {
            // Ctrl pages by one row less than the visible rows; for example, 20 visible rows move
            // 19 records.
            distance = VisibleRowCount() - 1;
        }
        if (steps < 0) {
            ds->MoveBy(distance);
        } else {
            // Upward, the page distance applies with Ctrl alone. Ctrl together with another
            // modifier moves up only one record, while downward still pages.
            const bool ctrlOnly = mods == Qt::ControlModifier;
            ds->MoveBy(-(ctrlOnly || !(mods & Qt::ControlModifier) ? distance : 1));
        }
        UpdateScrollBars();
    });
    // The event is accepted even when the link is inactive, so it does not pass on to parent
    // widgets.
    e->accept();
}

// ------------------------------------------------------------------ hints

bool KesBasicDBGrid::viewportEvent(QEvent* e) {
    return GuardEvent([&] { return HandleViewportEvent(e); });
}

bool KesBasicDBGrid::HandleViewportEvent(QEvent* e) {
    if (e->type() == QEvent::Leave) {
        HideHint();
    }
    // Tooltip events are taken over. The grid shows its own label and returns true, so Qt's own
    // tooltip does not appear as well.
    if (e->type() == QEvent::ToolTip && (ShowTitleHint || ShowCellHint)) {
        auto* h = static_cast<QHelpEvent*>(e);
        ShowHint(LogicalPoint(h->pos()), h->globalPos());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void KesBasicDBGrid::ShowHint(const QPoint& pos, const QPoint&) {
    int column = -2, row = -2;
    // Points outside every cell, and indicator cells, get no hint.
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
        // Title hints show the field name for 250 ms per character; a 12-character name stays 3000
        // ms. OnShowTitleHint may change both text and timeout.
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
            // Blob fields other than memos, and boolean cells, never get a cell hint.
            if (!f || (f->IsBlob() && !(f->DataType() == ftMemo || f->DataType() == ftFmtMemo))) {
                HideHint();
                return;
            }
            if (IsBooleanCell(f)) {
                HideHint();
                return;
            }
            // The link is put on the hovered row before the field is read, so the text comes from
            // that row rather than the current record.
            ActiveRecordScope scope(*link_, row);
            const FieldKind k = f->DataType();
            text =
                IsTextKind(k) || k == ftMemo || k == ftFmtMemo ? f->AsString() : f->DisplayText();
            wrap = WordWrap && (IsTextKind(k) || k == ftMemo || k == ftFmtMemo);
        }
        const QFontMetrics fm(font);
        // The text is measured in a box 4 pixels narrower than the column. If it is at least 2
        // pixels shorter than the cell and narrower than the column less 2, it is already shown
        // whole, so no hint is needed.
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
        // The label and its single-shot timer are made on first use and reused afterwards. Both
        // are parented to the grid, and the timer hides the label when it runs out.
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
    // A timeout of zero or less, for example one set by a handler, falls back to 10 seconds.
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
    // -2 matches no cell position, so no cell counts as showing a hint. hintTimer_ exists whenever
    // hint_ does, because both are made together.
    hintColumn_ = hintRow_ = -2;
    if (hint_) {
        hintTimer_->stop();
        hint_->hide();
    }
}

} // namespace kx::plugin
