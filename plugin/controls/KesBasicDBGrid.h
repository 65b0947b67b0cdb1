// KesBasicDBGrid: the data grid over a data source. It shows a window of the
// data set's records (one per visible row, read through its data link), draws
// its own lines, titles, indicator and cells with the colour rules of the
// table window, fits row heights and column widths, edits cells in place or
// through external edit controls and pick-list drop-downs, selects several
// rows, moves columns by their titles, and moves the record pointer from its
// vertical scroll bar.
//
//   KesBasicDBGrid grid(parent);
//   grid.SetDataSource(&source);          // columns follow the data set's fields
//   grid.Columns()[1].title = "Client";   grid.ApplyColumns();
//   grid.AlternateRowColor = Qt::yellow;  grid.update();
//   grid.SetMultiSelect(true);            // Ctrl/Shift clicks, Shift+arrows
//   for (Bookmark b : grid.SelectedRows()) ...
#pragma once

#include "platform/dataset/DataLink.h"
#include "platform/dataset/Field.h"
#include "plugin/controls/BlobPictureCache.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;
class QListWidget;
class QMenu;
class QToolButton;

namespace kx::plugin {

// The Qt alignment of a field alignment; cells on screen and in printed
// lists align alike.
Qt::Alignment ToQtAlignment(kx::dataset::Alignment a);

// Grid options; 3197 (the start value) is editing, titles, indicator, column
// resize, column lines, row lines, confirm delete and cancel on exit.
enum GridOption : uint32_t {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
};
using GridOptions = uint32_t;

enum TSortMarker { smNone, smDown, smUp };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Vertical scroll-bar codes, as the grid acts on them.
enum ScrollCode {
    sbLineUp,
    sbLineDown,
    sbPageUp,
    sbPageDown,
    sbThumbPosition,
    sbTop,
    sbBottom,
    sbEndScroll
};

// How an external edit control covers its cell.
enum FitCell { fcCellSize, fcDesignSize, fcBiggest };

// The grid's own errors ("Cannot sort ...", missing edit control).
class EKesDBGridException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One column: the field it shows and how.
struct GridColumn {
    QString fieldName;
    bool visible = true;
    int width = 64;
    QString title; // the title caption
    kx::dataset::Alignment alignment = kx::dataset::taLeftJustify;
    kx::dataset::Alignment titleAlignment = kx::dataset::taLeftJustify;
    bool readOnly = false;
    QStringList pickList;
    int dropDownRows = 7;
    QColor color; // invalid: the grid's Color
};

// One external cell editor: the component named controlName (a child of the
// grid's owner) edits fieldName.
struct EditControlItem {
    QString controlName;
    QString fieldName;
    FitCell fitCell = fcCellSize;
    QSize designSize; // remembered the first time the control is placed
};

class KesBasicDBGrid;

// grid.SelectedField reads the current column's field name; assigning a name
// makes that field's column current.
class SelectedFieldRef {
public:
    explicit SelectedFieldRef(KesBasicDBGrid* grid) : grid_(grid) {}
    SelectedFieldRef& operator=(const QString& name);
    operator QString() const;
    friend bool operator==(const SelectedFieldRef& a, const char* b) { return QString(a) == b; }
    friend bool operator==(const SelectedFieldRef& a, const QString& b) { return QString(a) == b; }

private:
    KesBasicDBGrid* grid_;
};

class KesBasicDBGrid : public QAbstractScrollArea {
public:
    explicit KesBasicDBGrid(QWidget* parent);
    ~KesBasicDBGrid() override;

    // --- data
    void SetDataSource(kx::dataset::DataSource* source);
    kx::dataset::DataSource* GetDataSource() const;
    kx::dataset::DataSet* GetDataSet() const;
    kx::dataset::DataLink& DataLink() const;
    // True while the data link shows an open data set.
    bool LinkActive() const;

    // --- columns (display order). Rebuilt from the fields when the data set
    // opens or its fields change; ColumnsRebuilt runs afterwards.
    std::vector<GridColumn>& Columns() { return columns_; }
    const std::vector<GridColumn>& Columns() const { return columns_; }
    // The field of column i, or nullptr when it has none (or no data is open).
    kx::dataset::Field* ColumnField(int i) const;
    // The first column showing the field (any case), -1 when none.
    int ColumnOfField(const QString& fieldName) const;
    // Moves column `from` to position `to`.
    void MoveColumn(int from, int to);
    // The column a title drag is moving, and the column it would land on
    // (-1 when no drag is under way).
    int DraggedColumn() const { return moveColumn_ >= 0 && moveStarted_ ? moveColumn_ : -1; }
    int DragTarget() const { return moveStarted_ ? moveTarget_ : -1; }
    // Applies changed column settings: widths fitted again, repainted.
    void ApplyColumns();
    // Marks the column list as set up by hand.
    void SetCustomized(bool on) { customized_ = on; }
    bool Customized() const { return customized_; }

    // --- row multi-selection (the dgMultiSelect option)
    bool MultiSelect() const { return (Options & dgMultiSelect) != 0; }
    // Turning it off forgets every selected row.
    void SetMultiSelect(bool on);
    // Bookmarks of the selected rows in the order they were selected; rows
    // that no longer exist are dropped first. Empty without MultiSelect.
    const std::vector<kx::dataset::Bookmark>& SelectedRows();
    bool RowSelected(kx::dataset::Bookmark bookmark) const;
    bool CurrentRowSelected() const;
    // Adds the current record to the selection or takes it out.
    void SetCurrentRowSelected(bool on);
    void ClearSelectedRows();

    // Deletes the current record as Ctrl+Delete does: asks "Delete record?"
    // first with the confirm-delete option; an unposted new record is
    // discarded, an unposted edit is dropped before its record goes. True
    // when something was deleted or discarded.
    bool DeleteCurrentRecord();
    // Asks the user (text, caption) before a deletion; true for OK.
    // Replaceable for tests.
    static std::function<bool(const QString&, const QString&)>& ConfirmDelete();

    // --- current cell
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int column);
    kx::dataset::Field* SelectedFieldPtr() const;
    SelectedFieldRef SelectedField{this};

    // --- drawing and layout properties (call update() or ApplyColumns()
    // after changing them directly)
    GridOptions Options = 3197;
    int FixedCols = 0;
    bool DefaultDrawing = true;
    bool ShowGlyphs = true;
    bool ShowMemos = true;
    bool BooleanEditor = true;
    bool WordWrap = false;
    bool Titles3D = true;
    bool TitleButtons = false;
    TSortMarker SortMarker = smNone;
    QString SortedField;
    bool AutoSort = true;
    int GridLineWidth = 1;
    QColor Color;
    QColor FontColor;
    QFont TitleFont;
    QColor TitleFontColor;
    QColor FixedColor;
    QColor FixedColor2;
    QColor GridLineColor;
    QColor HighlightColor;
    QColor HighlightColor2;
    QColor HighlightTextColor;
    QColor EditColor;
    QColor EditTextColor;
    QColor AlternateRowColor;     // invalid: none
    QColor AlternateRowFontColor; // invalid: none
    bool AutoSizeColumns = false;
    int AutoSizeColumnIndex = -1;
    int MinColumnWidth = 0;
    int MaxColumnWidth = 0;
    bool ShowTitleHint = false;
    bool ShowCellHint = false;
    bool ReadOnly = false;
    bool AutoAppend = true;
    bool PostOnEnter = false;
    bool BeepOnError = true;
    bool ClearSelection = true;
    // A right press on the top-left corner cell raises OnTitleArrowMenuEvent
    // and pops TitlePopup up (titles and indicator shown).
    bool TitleArrow = false;
    QMenu* TitlePopup = nullptr;

    // Row heights: with AutoSizeRows the font decides; otherwise RowsHeight
    // and TitleRowHeight.
    bool AutoSizeRows() const { return autoSizeRows_; }
    void SetAutoSizeRows(bool on);
    int RowsHeight() const { return rowsHeight_; }
    void SetRowsHeight(int h);
    int TitleRowHeight() const;
    void SetTitleRowHeight(int h);
    bool RowResize() const { return rowResize_; }
    void SetRowResize(bool on) { rowResize_ = on && !autoSizeRows_; }
    // The height of a data row (at least 1) and of the title row now.
    int RowHeight() const;
    int TitleHeight() const;

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);

    // Background picture tiled under the cells. An empty or unreadable file
    // leaves none. Never throws.
    void SetBackgroundPicture(const QString& fileName);
    bool HasBackgroundPicture() const { return !background_.isNull(); }

    // --- geometry
    int IndicatorWidth() const { return (Options & dgIndicator) ? 11 : 0; }
    // Data rows that fit the client area (at least 1).
    int VisibleRowCount() const;
    // Client-area rectangle of data column `column` in data row `row` (-1:
    // the title row) in the left-to-right layout; empty when not shown.
    QRect CellRect(int column, int row) const;
    // Cell under a client point: column -1 for the indicator, row -1 for the
    // title row; false outside every cell.
    bool CellAt(const QPoint& p, int& column, int& row) const;
    // Right-to-left mode (the layout direction): the grid is laid out from the
    // right edge. CellRect and CellAt work in the left-to-right layout;
    // VisualRect and LogicalPoint map between it and the client area.
    bool RightToLeft() const;
    QRect VisualRect(const QRect& r) const;
    QPoint LogicalPoint(const QPoint& p) const;

    // --- editing
    bool EditorMode() const;
    bool EditorOpen() const { return EditorMode(); }
    void ShowEditor();
    void HideEditor();
    void CloseEditor() { HideEditor(); }
    QLineEdit* InplaceEditor() const { return editor_; }
    // The pick-list drop-down of the in-place editor: the button shown at the
    // editor's right for a column with a pick list, and the list it opens.
    QToolButton* DropDownButton() const { return dropButton_; }
    QListWidget* DropDownList() const { return dropList_; }
    bool DropDownVisible() const;
    // Opens the list under the current cell (Alt+Down, F4 or the button);
    // nothing without a pick list or an open editor.
    void OpenDropDown();
    // Closes it; with accept, the chosen item becomes the editor's text and
    // the field's text.
    void CloseDropDown(bool accept);
    std::vector<EditControlItem>& EditControls() { return editControls_; }
    // The external control now over a cell, or nullptr.
    QWidget* AttachedControl() const { return control_; }
    void DetachControl();

    // --- scrolling
    // Acts on a vertical scroll-bar code (position for sbThumbPosition).
    void VerticalScroll(ScrollCode code, int position = 0);
    // True while the vertical scroll bar is being worked.
    bool ScrollInProgress() const { return scrolling_; }

    // --- events
    std::function<void()> OnEndScroll;
    std::function<void()> OnDblClick;
    std::function<void()> OnRightClick;
    std::function<void(int column)> OnTitleClick;
    std::function<void(int column)> OnTitleDblClick;
    std::function<void(int column, kx::dataset::Field*)> OnTitleBtnClick;
    std::function<void(int column, kx::dataset::Field*, bool& enabled)> OnCheckButton;
    std::function<void(int dataColumn, int width)> OnColumnResized;
    // After the user dragged a column title to another place.
    std::function<void(int from, int to)> OnColumnMoved;
    std::function<void()> OnTitleArrowMenuEvent;
    std::function<void()> OnRowResized;
    std::function<void()> OnTopLeftChanged;
    std::function<void(kx::dataset::Field*, bool& allow)> OnShowEditor;
    std::function<void()> OnEditChange;
    std::function<bool(kx::dataset::Field*)> IsBooleanField;
    std::function<void(kx::dataset::Field*, QFont&, QColor& background, bool highlight)>
        OnGetCellParams;
    std::function<void(kx::dataset::Field*, QString& hint, int& timeout)> OnShowTitleHint;
    std::function<void(kx::dataset::Field*, QString& hint, int& timeout)> OnShowCellHint;

    // --- hints (ShowTitleHint, ShowCellHint)
    // The grid's hint window, placed at the top-left corner of the cell it
    // is shown for; nullptr before the first hint.
    QLabel* HintWindow() const { return hint_; }
    QString HintText() const;
    bool HintVisible() const;
    // Milliseconds the last hint stays up.
    int HintTimeout() const { return hintTimeout_; }

    // --- BLOB pictures
    // Draws the BLOB as a picture shrunk into r less 6 pixels, centred;
    // false (with the decoder's text in error) when it is no picture. Each
    // picture is decoded once while it stays in Pictures().
    bool DrawBlobPicture(QPainter& p, const kx::dataset::Field& field, const QRect& r,
                         QString* error = nullptr);
    const BlobPictureCache& Pictures() const { return pictures_; }

    // The glyph a field's cell shows: 0-11, or -1 for none.
    int GlyphIndex(kx::dataset::Field* field) const;
    // True when the field is edited and drawn as a check box.
    bool IsBooleanCell(kx::dataset::Field* field) const;

protected:
    // The vertical gradient from top to bottom colour over r.
    static void FillGradient(QPainter& p, const QRect& r, const QColor& top, const QColor& bottom);
    // Runs after the columns were rebuilt from the fields.
    virtual void ColumnsRebuilt() {}
    // A released title button: the derived grid sorts by it.
    virtual void TitleButtonClicked(int column, kx::dataset::Field* field);
    // The sort marker drawn in a column's title.
    virtual TSortMarker FieldSortMarker(kx::dataset::Field* field);
    // Whether pictures are drawn in BLOB cells.
    virtual bool GraphicsShown() const { return false; }
    // Insert and Tab may add records.
    virtual bool MayAddRecords() const { return true; }
    // Paints the whole grid into p (the double buffer).
    void PaintGrid(QPainter& p, const QRect& update);

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    // The three ways Qt hands the grid an event, its editors' included, each
    // run guarded (GuardEvent): nothing thrown reaches Qt's event loop.
    bool viewportEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // What viewportEvent, event and eventFilter do, inside their guard.
    bool HandleViewportEvent(QEvent* e);
    bool HandleEvent(QEvent* e);
    bool HandleEditorEvent(QObject* o, QEvent* e);
    friend class GridLink;
    friend class GridScrollBar;
    // From the data link.
    void LinkActiveChanged();
    void LinkLayoutChanged();
    void LinkDataChanged();
    void LinkRecordChanged(kx::dataset::Field* field);
    void LinkUpdateData();
    // The field text the in-place editor holds for f: under an edit mask the
    // part of the laid-out text the mask keeps. Throws ConvertError when a
    // required position is left empty (an editor left wholly empty is no value).
    QString EditorValue(const kx::dataset::Field& f) const;
    void RebuildColumns();
    void UpdateLayout();
    void UpdateScrollBars();
    void UpdateColumnWidths();
    void ScrollBarAction(int action);
    void EndScroll();
    int ColumnLeft(int column) const; // unscrolled x of a column
    // Holds every column's left edge for as long as it lives, so that a
    // frame's cells do not sum the widths before them one cell at a time.
    class ColumnGeometry {
    public:
        explicit ColumnGeometry(KesBasicDBGrid& grid);
        ~ColumnGeometry();

    private:
        KesBasicDBGrid& grid_;
    };
    std::vector<int> columnLefts_; // empty unless a ColumnGeometry lives
    int RowLineWidth() const;      // 0 without row lines
    int RowPitch() const;          // top of one data row to the next, at least 1
    // A hidden column never holds the cell cursor: moves it to the next
    // visible one it may enter, wrapping round to the first.
    void LeaveHiddenColumn();
    int NextEnterableColumn(int column) const;
    int FrozenRight() const;
    void DrawCell(QPainter& p, int column, int row, bool fixed, bool selected);
    void DrawTitle(QPainter& p, int column, const QRect& r);
    void FillCell(QPainter& p, const QRect& r, const QColor& c1, const QColor& c2, bool selected);
    void DrawLines(QPainter& p);
    void MoveToColumn(int column);
    void MoveRows(int distance, bool append);
    bool CanEditCell() const;
    void ShowExternalControl(EditControlItem& item);
    void PlaceControl();
    void ToggleBoolean(kx::dataset::Field* f, int how); // 0 false, 1 true, 2 toggle
    void ApplyEditorText();
    void ShowHint(const QPoint& pos, const QPoint& global);
    void HideHint();
    int FirstScrollingColumn() const;
    bool MovableColumn(int column) const;
    kx::dataset::Bookmark RowBookmark(int row) const;
    kx::dataset::Bookmark BookmarkOfRecord(int recNo) const;
    int RecordOfBookmark(kx::dataset::Bookmark b) const;
    void ShiftMove(int distance);
    void SelectionClick(Qt::KeyboardModifiers mods);
    // Adds b to the end of the selection, or takes it out; no-ops when it is
    // already in or out.
    void AddSelectedRow(kx::dataset::Bookmark b);
    void RemoveSelectedRow(kx::dataset::Bookmark b);
    void ForgetSelectedRows();
    void PlaceDropButton();

    std::unique_ptr<class GridLink> link_;
    std::vector<GridColumn> columns_;
    std::vector<EditControlItem> editControls_;
    bool customized_ = false;
    int selectedIndex_ = 0;
    bool autoSizeRows_ = true;
    int rowsHeight_ = 0;
    int titleRowHeight_ = 0;
    bool rowResize_ = false;
    TScrollStyle scrollBars_ = ssBoth;
    bool scrolling_ = false;
    bool layingOut_ = false;
    int hOffset_ = 0;
    QImage background_;
    QImage backgroundCache_;
    BlobPictureCache pictures_;
    QLineEdit* editor_ = nullptr;
    bool editorModified_ = false;
    bool settingEditor_ = false;
    bool scrollBarsStale_ = false; // data changed while hidden
    QWidget* control_ = nullptr;
    QString acPrefix_;
    int pressedTitle_ = -1;  // column whose title button is held
    bool titleDown_ = false; // and the mouse is over it
    int sizingColumn_ = -1;  // column being sized
    int sizingRowTop_ = -1;  // top of the row whose border is dragged
    int moveColumn_ = -1;    // column whose title was pressed for a move
    int moveTarget_ = -1;    // where it would land
    bool moveStarted_ = false;
    QPoint movePressPos_;
    std::vector<kx::dataset::Bookmark> selectedRows_; // in selection order
    std::unordered_set<std::int64_t> selectedIds_;    // the same, to look up
    kx::dataset::Bookmark selectionAnchor_;
    bool selecting_ = false; // a Shift selection is under way
    std::vector<bool> paintRowSelected_;
    QToolButton* dropButton_ = nullptr;
    QListWidget* dropList_ = nullptr;
    int sizingOffset_ = 0;
    bool lastWasTitleClick_ = false;
    int hintColumn_ = -2, hintRow_ = -2; // the cell the hint is shown for
    QLabel* hint_ = nullptr;
    QTimer* hintTimer_ = nullptr;
    int hintTimeout_ = 0;
};

} // namespace kx::plugin
