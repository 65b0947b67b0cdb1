// The grid driven with mouse and keys: row multi-selection, title drags that
// move columns, Ctrl+Delete, the pick-list drop-down, the corner pop-up and
// the keyboard rules of frozen columns.
#include "plugin/objects/TableGrid.h"
#include "plugin/output/DBExport.h"
#include "tests/plugin/controls/GridFixture.h"

#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace kx::plugin {
namespace {

using kx::dataset::Bookmark;
using kx::dataset::dsBrowse;
using kx::dataset::dsEdit;
using kx::dataset::dsInsert;

// Fixture for the input tests. SetUp swaps the grid's delete-confirmation hook for a lambda that
// logs each question and returns answer_, and TearDown puts the saved hook back. The helpers turn
// data-row indices into click points and turn the grid's selected bookmarks into record numbers.
class GridInputTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // ConfirmDelete() is called on KesBasicDBGrid, not on one grid, and returns an assignable
        // reference. The old value is saved here and restored in TearDown; otherwise later tests
        // would still call a lambda that captures this finished fixture.
        oldConfirm_ = KesBasicDBGrid::ConfirmDelete();
        // Each question is stored as text and caption joined by "|", so one string such as "Delete
        // record?|Confirm" checks both. answer_ is read at call time, so a case may change it
        // before pressing the key.
        KesBasicDBGrid::ConfirmDelete() = [this](const QString& text, const QString& caption) {
            asked_.push_back(text + "|" + caption);
            return answer_;
        };
    }
    void TearDown() override {
        KesBasicDBGrid::ConfirmDelete() = oldConfirm_;
        GridTest::TearDown();
    }
    QWidget* View() { return grid_->viewport(); }
    // Points at the centre of the City cell in visible data row row, counted from 0 below the
    // titles. Right after Make, that row shows record row + 1, so RowPoint(1) hits record 2.
    QPoint RowPoint(int row) { return grid_->CellRect(Column("City"), row).center(); }
    void ClickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The click goes to the viewport, where the cells are drawn, not to the grid widget
        // itself.
        QTest::mouseClick(View(), Qt::LeftButton, mods, RowPoint(row));
    }
    // Record numbers of the selected rows, in selection order.
    std::vector<int> Selected() {
        std::vector<int> out;
        // Visiting each selected bookmark moves the data set's cursor, so the current bookmark is
        // saved and restored afterwards. Without that, every RecNo check made after Selected()
        // would see the last selected record.
        const Bookmark here = ds_.GetBookmark();
        for (Bookmark b : grid_->SelectedRows()) {
            ds_.GotoBookmark(b);
            out.push_back(ds_.RecNo());
        }
        ds_.GotoBookmark(here);
        return out;
    }
    // Presses on from, then moves to the midpoint and on to to with the button held, but never
    // releases. A test can therefore read DraggedColumn and DragTarget, or grab the drop marker,
    // before it sends the release itself.
    void Drag(QPoint from, QPoint to, Qt::MouseButton button) {
        QTest::mousePress(View(), button, Qt::NoModifier, from);
        const QPoint mid = (from + to) / 2;
        // A move event carries Qt::NoButton as its cause and the held button in the buttons mask,
        // as a real move with the button down does.
        QMouseEvent move1(QEvent::MouseMove, mid, View()->mapToGlobal(mid), Qt::NoButton, button,
                          Qt::NoModifier);
        QApplication::sendEvent(View(), &move1);
        QMouseEvent move2(QEvent::MouseMove, to, View()->mapToGlobal(to), Qt::NoButton, button,
                          Qt::NoModifier);
        QApplication::sendEvent(View(), &move2);
    }

    std::function<bool(const QString&, const QString&)> oldConfirm_;
    // One "text|caption" entry per question the grid asked; tests clear it between cases.
    std::vector<QString> asked_;
    // What the stub answers: true stands for OK, false for Cancel.
    bool answer_ = true;
};

using V = std::vector<int>;

// With six records, row r shows record r + 1. Expected vectors list record numbers in the order
// they joined the selection.
TEST_F(GridInputTest, ClicksSelectRows) {
    Make(6);
    grid_->SetMultiSelect(true);
    ClickRow(1); // plain click: only the clicked row
    EXPECT_EQ(Selected(), V{2});
    ClickRow(3, Qt::ControlModifier);
    ClickRow(4, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (V{2, 4, 5}));
    ClickRow(3, Qt::ControlModifier); // toggles off
    EXPECT_EQ(Selected(), (V{2, 5}));
    // The Ctrl-click that removed record 4 still made it current, so the current row is not among
    // the selected ones.
    EXPECT_EQ(ds_.RecNo(), 4);
    EXPECT_FALSE(grid_->CurrentRowSelected());
    // Shift: the clicked row and every row back to the last one selected.
    ClickRow(0, Qt::ShiftModifier);
    // The Shift-click walks from current record 4 to record 1. Records 4 and 3 are appended,
    // record 2 is already present and is not added twice, and record 1 joins at the end.
    EXPECT_EQ(Selected(), (V{2, 5, 4, 3, 1}));
    // Shift on a selected row only takes it out.
    ClickRow(2, Qt::ShiftModifier);
    // Record 3 leaves, and the others keep their order.
    EXPECT_EQ(Selected(), (V{2, 5, 4, 1}));
    // Without ClearSelection a plain click selects nothing.
    grid_->ClearSelection = false;
    ClickRow(0);
    // The four earlier rows are gone too, so the plain click still clears; the flag only stops it
    // from selecting the clicked row.
    EXPECT_TRUE(Selected().empty());
    ClickRow(0, Qt::ControlModifier);
    EXPECT_EQ(Selected(), V{1});
    grid_->SetMultiSelect(false);
    EXPECT_TRUE(grid_->SelectedRows().empty());
    grid_->SetMultiSelect(true);
    // Turning multi-select off empties the list, and turning it back on brings none of it back.
    EXPECT_TRUE(grid_->SelectedRows().empty()); // nothing comes back
    ClickRow(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(), V{3});
}

// Without SetMultiSelect(true), the Ctrl-click only makes record 2 current, and
// SetCurrentRowSelected(true) adds nothing either.
TEST_F(GridInputTest, WithoutMultiSelectClicksSelectNothing) {
    Make(3);
    ClickRow(1, Qt::ControlModifier);
    EXPECT_EQ(ds_.RecNo(), 2);
    EXPECT_TRUE(grid_->SelectedRows().empty());
    grid_->SetCurrentRowSelected(true);
    EXPECT_TRUE(grid_->SelectedRows().empty());
}

TEST_F(GridInputTest, ShiftArrowsExtendFromTheAnchorAndShrinkBack) {
    Make(6);
    grid_->SetMultiSelect(true);
    // Record 3 is the anchor from which the Shift+arrow selections grow and shrink.
    ds_.SetRecNo(3);
    // Each step gives the key and its modifiers, the whole expected selection in order, and the
    // record that must be current afterwards.
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        V selected;
        int recNo;
    } steps[] = {
        {Qt::Key_Down, Qt::ShiftModifier, {3, 4}, 4},
        {Qt::Key_Down, Qt::ShiftModifier, {3, 4, 5}, 5},
        {Qt::Key_Up, Qt::ShiftModifier, {3, 4}, 4}, // back towards the anchor
        {Qt::Key_Up, Qt::ShiftModifier, {3}, 3},
        {Qt::Key_Up, Qt::ShiftModifier, {3, 2}, 2}, // past it: the other way
        {Qt::Key_Up, Qt::ShiftModifier, {3, 2, 1}, 1},
        {Qt::Key_Up, Qt::ShiftModifier, {3, 2, 1}, 1}, // at the top
        {Qt::Key_Down, Qt::ShiftModifier, {3, 2}, 2},
        {Qt::Key_Down, Qt::NoModifier, {}, 3}, // a plain move clears
    };
    for (const Step& s : steps) {
        QTest::keyClick(grid_.get(), Qt::Key(s.key), s.mods);
        // The expected record number is streamed so that a failure names its step.
        EXPECT_EQ(Selected(), s.selected) << s.recNo;
        EXPECT_EQ(ds_.RecNo(), s.recNo);
    }
}

TEST_F(GridInputTest, KeysThatClearTheSelection) {
    Make(6);
    grid_->SetMultiSelect(true);
    grid_->Options |= dgTabs;
    // clearSelection is the grid's ClearSelection flag while the key is pressed, and clears is the
    // expected result. PageDown clears even with the flag off, Ctrl+Home only with it on, and
    // Right and Tab keep the selection even with it on.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool clearSelection;
        bool clears;
    } cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, true, true},
        {Qt::Key_PageDown, Qt::NoModifier, false, true},
        {Qt::Key_PageUp, Qt::NoModifier, true, true},
        {Qt::Key_Insert, Qt::NoModifier, true, true},
        {Qt::Key_Home, Qt::ControlModifier, true, true},
        {Qt::Key_Home, Qt::ControlModifier, false, false},
        {Qt::Key_Down, Qt::ControlModifier, false, false},
        {Qt::Key_End, Qt::ControlModifier, true, true},
        {Qt::Key_Right, Qt::NoModifier, true, false},
        {Qt::Key_Tab, Qt::NoModifier, true, false},
    };
    for (const Case& c : cases) {
        ds_.SetRecNo(2);
        // Every round starts from the same record and the Name column, so Right and Tab have a
        // column to move into.
        grid_->SetSelectedIndex(Column("Name"));
        // The flag is forced on while the clicks rebuild the selection. The plain click then
        // replaces whatever the last case left, and the Ctrl-click adds to it, giving records 2
        // and 4.
        grid_->ClearSelection = true;
        ClickRow(1);
        ClickRow(3, Qt::ControlModifier);
        ASSERT_EQ(Selected().size(), 2u);
        grid_->ClearSelection = c.clearSelection;
        QTest::keyClick(grid_.get(), Qt::Key(c.key), c.mods);
        EXPECT_EQ(grid_->SelectedRows().empty(), c.clears) << c.key << " " << c.clearSelection;
        // Insert leaves a new record open. Cancelling it keeps six records and starts the next
        // round in browse state.
        if (ds_.State() == dsInsert) {
            ds_.Cancel();
        }
    }
    // Tab past the last column wraps to the next row and clears.
    ClickRow(1);
    grid_->SetSelectedIndex(int(grid_->Columns().size()) - 1);
    QTest::keyClick(grid_.get(), Qt::Key_Tab);
    EXPECT_TRUE(grid_->SelectedRows().empty());
    // The Tab leaves the last column for the next record, 3, and that row change clears the
    // selection.
    EXPECT_EQ(ds_.RecNo(), 3);
}

TEST_F(GridInputTest, SelectedRowsAreDrawnHighlighted) {
    Make(4);
    grid_->Color = Qt::white;
    // Both highlight colours are the same red, so the check holds whichever of the two a selected
    // row uses.
    grid_->HighlightColor = grid_->HighlightColor2 = QColor(200, 10, 10);
    grid_->SetMultiSelect(true);
    ClickRow(1);
    ClickRow(3, Qt::ControlModifier);
    // Focus is taken away, so selected rows must show red even on an unfocused grid.
    grid_->clearFocus();
    QApplication::processEvents();
    const QImage img = Shot();
    const int qty = Column("Qty"); // not the current column
    for (int row = 0; row < 4; ++row) {
        const QRect r = grid_->CellRect(qty, row);
        const bool selected = row == 1 || row == 3;
        // Rows 1 and 3, records 2 and 4, must be red one pixel inside the cell's top-right corner;
        // the others stay white.
        EXPECT_EQ(QColor(img.pixel(r.right() - 1, r.top() + 1)),
                  selected ? QColor(200, 10, 10) : QColor(Qt::white))
            << row;
    }
}

TEST_F(GridInputTest, DeletedRowsLeaveTheSelection) {
    Make(4);
    grid_->SetMultiSelect(true);
    // With confirmation off, Ctrl+Delete deletes without calling the stub.
    grid_->Options &= ~dgConfirmDelete;
    ClickRow(1);
    ClickRow(2, Qt::ControlModifier);
    ClickRow(1); // clears, selects row 2 again
    ClickRow(2, Qt::ControlModifier);
    ASSERT_EQ(Selected(), (V{2, 3}));
    // Only the current record, 3 (the last one clicked), is deleted. The count drops from 4 to 3
    // and record 3 leaves the selection, while record 2 stays selected under the same number.
    QTest::keyClick(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds_.RecordCount(), 3);
    EXPECT_EQ(Selected(), V{2});
}

TEST_F(GridInputTest, CtrlDeleteAsksAndDeletes) {
    Make(3);
    grid_->SetSelectedIndex(Column("Name"));
    // The cases run in order on the same records, so left counts down. Cancel keeps 3, OK leaves
    // 2, the unconfirmed delete leaves 1, and the read-only grid keeps that 1.
    struct Case {
        bool confirmOption;
        bool answer;
        bool readOnly;
        int left; // records afterwards
        size_t asked;
    } cases[] = {
        {true, false, false, 3, 1}, // Cancel keeps the record
        {true, true, false, 2, 1},  // OK deletes it
        {false, true, false, 1, 0}, // no question without the option
        {true, true, true, 1, 0},   // a read-only grid deletes nothing
    };
    for (const Case& c : cases) {
        asked_.clear();
        // Only dgConfirmDelete is switched per case; the other option bits carry over.
        grid_->Options =
            c.confirmOption ? grid_->Options | dgConfirmDelete : grid_->Options & ~dgConfirmDelete;
        grid_->ReadOnly = c.readOnly;
        answer_ = c.answer;
        ds_.First();
        // The first record is the one Ctrl+Delete targets; its Name is kept to tell afterwards
        // whether it is gone.
        const QString first = ds_.FieldByName("Name")->AsString();
        QTest::keyClick(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(ds_.RecordCount(), c.left);
        EXPECT_EQ(asked_.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(asked_[0], "Delete record?|Confirm");
        }
        ds_.First();
        // The first Name is unchanged exactly when nothing was deleted: the Cancel case with 3
        // left and the read-only case.
        EXPECT_EQ(ds_.FieldByName("Name")->AsString() == first, c.left == 3 || c.readOnly);
    }
    // ReadOnly is turned back off, so the plain Delete below deletes nothing without ReadOnly
    // being the reason.
    grid_->ReadOnly = false;
    // A plain Delete deletes nothing.
    QTest::keyClick(grid_.get(), Qt::Key_Delete);
    EXPECT_EQ(ds_.RecordCount(), 1);
}

TEST_F(GridInputTest, CtrlDeleteWhileEditingOrInserting) {
    Make(3);
    grid_->Options &= ~dgConfirmDelete;
    grid_->SetSelectedIndex(Column("Name"));
    // From the in-place editor: the edit is dropped and the record goes.
    ds_.SetRecNo(2);
    // Typing a letter on the Name cell opens the in-place editor with a pending change to record
    // 2.
    QTest::keyClick(grid_.get(), Qt::Key_Z, Qt::NoModifier);
    ASSERT_TRUE(grid_->EditorMode());
    // The key goes to the editor widget, which has the keyboard while editing.
    QTest::keyClick(grid_->InplaceEditor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds_.State(), dsBrowse);
    EXPECT_EQ(ds_.RecordCount(), 2);
    EXPECT_FALSE(grid_->EditorMode());
    // N01 then N03 remain, so record 2 itself was deleted, and the browse state above shows the
    // typed change was dropped, not posted.
    ds_.First();
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "N01");
    ds_.Next();
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "N03");
    // A new record that was never posted is discarded.
    QTest::keyClick(grid_.get(), Qt::Key_Insert);
    ASSERT_EQ(ds_.State(), dsInsert);
    // In insert state, Ctrl+Delete discards the unposted record instead of deleting a stored one,
    // so the count stays at 2.
    QTest::keyClick(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds_.State(), dsBrowse);
    EXPECT_EQ(ds_.RecordCount(), 2);
}

TEST_F(GridInputTest, LeftDragOnATitleMovesTheColumn) {
    Make(3);
    // The drop marker is painted in HighlightColor; pure blue makes it easy to spot in the
    // screenshot.
    grid_->HighlightColor = QColor(0, 0, 250);
    std::vector<std::pair<int, int>> moved;
    std::vector<int> titleClicks;
    // Both handlers only record their arguments, so the test can tell a move from a title click.
    grid_->OnColumnMoved = [&](int from, int to) { moved.push_back({from, to}); };
    grid_->OnTitleClick = [&](int column) { titleClicks.push_back(column); };
    const int city = Column("City"), name = Column("Name");
    // City must sit right after Name for the drag to be a move of one place to the left.
    ASSERT_EQ(city, name + 1);
    // Row -1 is the title row: the drag starts on City's title and ends on Name's.
    Drag(grid_->CellRect(city, -1).center(), grid_->CellRect(name, -1).center(), Qt::LeftButton);
    EXPECT_EQ(grid_->DraggedColumn(), city);
    EXPECT_EQ(grid_->DragTarget(), name);
    // The drop marker stands on the target's left edge.
    const QImage img = Shot();
    // The marker is checked in data row 1, so it must reach down into the data rows, not only the
    // titles.
    const QRect target = grid_->CellRect(name, 1);
    EXPECT_EQ(QColor(img.pixel(target.left(), target.center().y())), QColor(0, 0, 250));
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, grid_->CellRect(name, -1).center());
    EXPECT_EQ(Column("City"), name);
    EXPECT_EQ(Column("Name"), city);
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{city, name}}));
    EXPECT_TRUE(titleClicks.empty());
    EXPECT_EQ(grid_->DraggedColumn(), -1);
    // The same column dragged back to the right, past Name.
    Drag(grid_->CellRect(Column("City"), -1).center(), grid_->CellRect(Column("Qty"), -1).center(),
         Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier,
                        grid_->CellRect(Column("Qty"), -1).center());
    // Dropped on a column to its right, City ends just after Qty. In both directions, the dragged
    // column takes the target's former index.
    EXPECT_EQ(Column("City"), Column("Qty") + 1);
    // A click without a drag is a title click and moves nothing.
    const std::vector<GridColumn> before = grid_->Columns();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier,
                      grid_->CellRect(Column("Name"), -1).center());
    EXPECT_EQ(titleClicks, std::vector<int>{Column("Name")});
    EXPECT_EQ(grid_->Columns().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(grid_->Columns()[i].fieldName, before[i].fieldName);
    }
}

TEST_F(GridInputTest, TitleDragsNeedColumnResizeAndLeaveFrozenColumns) {
    Make(3);
    // Without dgColumnResize, title drags move nothing, even between two movable columns.
    grid_->Options &= ~dgColumnResize;
    const int city = Column("City"), name = Column("Name");
    Drag(grid_->CellRect(city, -1).center(), grid_->CellRect(name, -1).center(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, grid_->CellRect(name, -1).center());
    EXPECT_EQ(Column("City"), city);
    grid_->Options |= dgColumnResize;
    grid_->FixedCols = 2; // ID and Name are frozen
    grid_->ApplyColumns();
    // City cannot be dropped on frozen Name, and the next drag shows frozen Name cannot be dragged
    // out either.
    Drag(grid_->CellRect(city, -1).center(), grid_->CellRect(name, -1).center(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, grid_->CellRect(name, -1).center());
    EXPECT_EQ(Column("City"), city);
    Drag(grid_->CellRect(name, -1).center(), grid_->CellRect(city, -1).center(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, grid_->CellRect(city, -1).center());
    EXPECT_EQ(Column("Name"), name);
}

TEST_F(GridInputTest, MovedColumnsAreExportedInTheirNewOrder) {
    Fill(2);
    // A TableGrid set up by hand instead of Make, because its titles drag with the right button.
    TableGrid grid(nullptr);
    grid.resize(420, 160);
    grid.SetDataSource(&src_);
    for (GridColumn& column : grid.Columns()) {
        column.width = 45;
    }
    grid.ApplyColumns();
    grid.show();
    const int qty = grid.ColumnOfField("Qty"), name = grid.ColumnOfField("Name");
    // Titles are buttons in the table window: the right button drags.
    const QPoint from = grid.CellRect(qty, -1).center(), to = grid.CellRect(name, -1).center();
    // A right press and release with no move in between is enough to move Qty to Name's index.
    QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, Qt::NoModifier, to);
    ASSERT_EQ(grid.ColumnOfField("Qty"), name);
    TDBGridXMLExport e;
    e.Grid = &grid;
    e.FileName = dir_.filePath("out.xml");
    ASSERT_TRUE(e.Export()) << e.LastExceptionMessage().toStdString();
    QFile f(e.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The first quoted "Qty" must come before the first quoted "Name", matching the moved column
    // order.
    const qsizetype q = xml.indexOf("\"Qty\""), n = xml.indexOf("\"Name\"");
    ASSERT_GE(q, 0);
    ASSERT_GE(n, 0);
    EXPECT_LT(q, n);
    // The grid lives on the stack, so it is detached from the fixture's source before it goes out
    // of scope.
    grid.SetDataSource(nullptr);
}

// A column the user dragged keeps its place when the data set reopens (a
// requery, a filter) and the columns are built anew; a script's column order
// given later wins over it.
TEST_F(GridInputTest, DraggedColumnKeepsItsPlaceAcrossAReopen) {
    Fill(2);
    TableGrid grid(nullptr);
    grid.resize(420, 160);
    grid.SetDataSource(&src_);
    for (GridColumn& column : grid.Columns()) {
        column.width = 45;
    }
    grid.ApplyColumns();
    grid.show();
    // Lists field names in column order, joined by commas, for comparing whole orders.
    auto order = [&] {
        QStringList names;
        for (const GridColumn& c : grid.Columns()) {
            names << c.fieldName;
        }
        return names.join(',').toStdString();
    };
    const std::string natural = order();
    ASSERT_EQ(natural, "ID,Name,City,Flag,Qty,Born,Note,Pic");
    const int qty = grid.ColumnOfField("Qty"), name = grid.ColumnOfField("Name");
    QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::NoModifier,
                      grid.CellRect(qty, -1).center());
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, Qt::NoModifier,
                        grid.CellRect(name, -1).center());
    const std::string moved = "ID,Qty,Name,City,Flag,Born,Note,Pic";
    ASSERT_EQ(order(), moved);
    // Closing the data set removes every column from the grid.
    ds_.Close();
    EXPECT_TRUE(grid.Columns().empty());
    // Reopening on a fresh record set of table T rebuilds the columns; the dragged order comes
    // back, with every column visible.
    ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(conn_.openTable("T")));
    EXPECT_EQ(order(), moved);
    for (const GridColumn& c : grid.Columns()) {
        EXPECT_TRUE(c.visible) << c.fieldName.toStdString();
    }
    // An order set with ApplyColumnOrder after the drag wins at the next reopen. "City,ID," is the
    // first eight characters of the resulting order.
    grid.ApplyColumnOrder("City;ID");
    ds_.Close();
    ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(conn_.openTable("T")));
    EXPECT_EQ(order().substr(0, 8), "City,ID,");
    grid.SetDataSource(nullptr);
}

TEST_F(GridInputTest, PickListDropDown) {
    Make(2);
    const int city = Column("City");
    // Four items but only three rows, so the drop-down has to scroll to reach the fourth.
    grid_->Columns()[size_t(city)].pickList = {"Bergen", "Oslo", "Rome", "Paris"};
    grid_->Columns()[size_t(city)].dropDownRows = 3;
    grid_->SetSelectedIndex(Column("Name"));
    grid_->ShowEditor();
    ASSERT_TRUE(grid_->EditorMode());
    EXPECT_FALSE(grid_->DropDownButton()->isVisible()); // no pick list here
    // Moving the cell cursor to City keeps the editor open and brings the button up.
    grid_->SetSelectedIndex(city);
    ASSERT_TRUE(grid_->EditorMode());
    ASSERT_TRUE(grid_->DropDownButton()->isVisible());
    // The button sits flush with the editor's right edge: its last pixel column is the editor's
    // width minus 1.
    EXPECT_EQ(grid_->DropDownButton()->geometry().right(), grid_->InplaceEditor()->width() - 1);
    // Alt+Down opens the list on the current value.
    QTest::keyClick(grid_->InplaceEditor(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(grid_->DropDownVisible());
    QListWidget* list = grid_->DropDownList();
    EXPECT_EQ(list->count(), 4);
    // Record 1's City is Oslo, so the list opens with Oslo, index 1, as the current item.
    EXPECT_EQ(list->currentItem()->text(), "Oslo");
    EXPECT_LT(list->height(), 4 * list->sizeHintForRow(0)); // three rows shown
    EXPECT_GE(list->height(), 3 * list->sizeHintForRow(0));
    // Escape closes it and changes nothing.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(grid_->DropDownVisible());
    // Nothing was taken, so the data set never left browse state.
    EXPECT_EQ(ds_.State(), dsBrowse);
    // The button opens it; Down and Enter take the next item.
    QTest::mouseClick(grid_->DropDownButton(), Qt::LeftButton);
    ASSERT_TRUE(grid_->DropDownVisible());
    // Down goes from Oslo to Rome, index 2. Return takes Rome into the editor and the field, which
    // puts the data set in edit state.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(grid_->DropDownVisible());
    EXPECT_EQ(grid_->InplaceEditor()->text(), "Rome");
    EXPECT_EQ(ds_.State(), dsEdit);
    EXPECT_EQ(ds_.FieldByName("City")->AsString(), "Rome");
    // F4 opens it too; a click on an item takes that item.
    QTest::keyClick(grid_->InplaceEditor(), Qt::Key_F4);
    ASSERT_TRUE(grid_->DropDownVisible());
    QListWidgetItem* paris = list->item(3);
    // Paris, the fourth item, lies below the three shown rows, so it is scrolled into view before
    // its rectangle is clicked.
    list->scrollToItem(paris);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(paris).center());
    EXPECT_FALSE(grid_->DropDownVisible());
    EXPECT_EQ(ds_.FieldByName("City")->AsString(), "Paris");
    // Down leaves record 1; First then still shows Paris, so the value was posted with the row
    // change.
    QTest::keyClick(grid_->InplaceEditor(), Qt::Key_Down);
    ds_.First();
    EXPECT_EQ(ds_.FieldByName("City")->AsString(), "Paris");
    // A read-only column drops the list down but takes nothing from it.
    grid_->Columns()[size_t(city)].readOnly = true;
    grid_->Columns()[size_t(Column("Name"))].pickList = {"A1", "B2"};
    grid_->SetSelectedIndex(Column("Name"));
    grid_->ShowEditor();
    // Name becomes read-only only after its editor is open, so the drop-down can still be opened
    // there.
    grid_->Columns()[size_t(Column("Name"))].readOnly = true;
    grid_->OpenDropDown();
    ASSERT_TRUE(grid_->DropDownVisible());
    grid_->DropDownList()->setCurrentRow(1);
    // Row 1 is B2. Although the list closes with true after B2 is picked, Name keeps N01 and the
    // data set stays in browse state.
    grid_->CloseDropDown(true);
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "N01");
    EXPECT_EQ(ds_.State(), dsBrowse);
}

TEST_F(GridInputTest, RightClickOnTheCornerPopsTheTitleMenuUp) {
    Make(2);
    QMenu menu;
    menu.addAction("Columns");
    int events = 0;
    grid_->TitlePopup = &menu;
    grid_->OnTitleArrowMenuEvent = [&] { ++events; };
    // Column -1 and row -1 give the corner cell, where the indicator column meets the title row.
    const QPoint corner = grid_->CellRect(-1, -1).center();
    // Only the first case pops: the right button on the corner with TitleArrow on. TitleArrow off,
    // the left button, a title cell, or a grid without an indicator column (clicked at 2,2) pop
    // nothing.
    struct Case {
        bool titleArrow;
        GridOptions without;
        Qt::MouseButton button;
        QPoint at;
        bool pops;
    } cases[] = {
        {true, 0, Qt::RightButton, corner, true},
        {false, 0, Qt::RightButton, corner, false},
        {true, 0, Qt::LeftButton, corner, false},
        {true, 0, Qt::RightButton, grid_->CellRect(1, -1).center(), false},
        {true, dgIndicator, Qt::RightButton, QPoint(2, 2), false},
    };
    // Every case removes its option from this saved set, so each starts from the options Make
    // left.
    const GridOptions options = grid_->Options;
    for (const Case& c : cases) {
        events = 0;
        grid_->TitleArrow = c.titleArrow;
        grid_->Options = options & ~c.without;
        grid_->ApplyColumns();
        QTest::mouseClick(View(), c.button, Qt::NoModifier, c.at);
        EXPECT_EQ(events, c.pops ? 1 : 0) << c.titleArrow << c.button;
        EXPECT_EQ(menu.isVisible(), c.pops);
        if (c.pops) {
            // The menu must open at the click, either covering that global point or with its
            // top-left corner on it.
            EXPECT_TRUE(menu.geometry().contains(View()->mapToGlobal(c.at)) ||
                        menu.pos() == View()->mapToGlobal(c.at));
        }
        // Hidden again, so the next case's isVisible check starts from a closed menu.
        menu.hide();
    }
}

TEST_F(GridInputTest, FrozenColumnsKeepTheCellCursorOut) {
    Make(3);
    grid_->FixedCols = 2; // ID and Name
    grid_->Options |= dgTabs;
    grid_->ApplyColumns();
    // Columns 0 and 1 are frozen, so 2 is the first column the cell cursor may take, and last is
    // the rightmost column.
    const int first = 2, last = int(grid_->Columns().size()) - 1;
    EXPECT_EQ(grid_->SelectedIndex(), first); // moved off the frozen columns
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int column;
    } steps[] = {
        {Qt::Key_Left, Qt::NoModifier, first}, // nothing left of it
        {Qt::Key_Right, Qt::NoModifier, first + 1},
        {Qt::Key_Right, Qt::NoModifier, first + 2},
        {Qt::Key_Left, Qt::ControlModifier, first},
        {Qt::Key_End, Qt::NoModifier, last},
        {Qt::Key_Home, Qt::NoModifier, first},
        {Qt::Key_Backtab, Qt::ShiftModifier, last}, // wraps to the row before
        {Qt::Key_Tab, Qt::NoModifier, first},       // and back past the frozen ones
    };
    for (const Step& s : steps) {
        QTest::keyClick(grid_.get(), Qt::Key(s.key), s.mods);
        // The key code is streamed so that a failing step names its key.
        EXPECT_EQ(grid_->SelectedIndex(), s.column) << s.key;
    }
    // A click on a frozen cell moves the record, not the cell cursor.
    grid_->SetSelectedIndex(first + 1);
    // Column 1 is frozen. The click on its data row 2 makes record 3 current, but the cell cursor
    // stays in column 3 and no editor opens.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, grid_->CellRect(1, 2).center());
    EXPECT_EQ(ds_.RecNo(), 3);
    EXPECT_EQ(grid_->SelectedIndex(), first + 1);
    EXPECT_FALSE(grid_->EditorMode());
    grid_->SetSelectedIndex(0);
    // A request for frozen column 0 is moved on to column 2.
    EXPECT_EQ(grid_->SelectedIndex(), first);
}

TEST_F(GridInputTest, HomeAndEndWithOneColumnOrRowSelectGoToTheEnds) {
    Make(5);
    // With dgRowSelect, End and Home move between records: from 3 to the last record, 5, then to
    // 1.
    grid_->Options |= dgRowSelect;
    ds_.SetRecNo(3);
    QTest::keyClick(grid_.get(), Qt::Key_End);
    EXPECT_EQ(ds_.RecNo(), 5);
    QTest::keyClick(grid_.get(), Qt::Key_Home);
    EXPECT_EQ(ds_.RecNo(), 1);
    grid_->Options &= ~dgRowSelect;
    // With only Name visible, End has no column to move to and goes to the last record.
    for (GridColumn& c : grid_->Columns()) {
        c.visible = c.fieldName == "Name";
    }
    grid_->ApplyColumns();
    QTest::keyClick(grid_.get(), Qt::Key_End);
    EXPECT_EQ(ds_.RecNo(), 5);
}

TEST_F(GridInputTest, HintsSitOnTheirCell) {
    Make(3);
    ds_.Edit();
    // Record 1's City gets a text far wider than a 45-pixel column, so only that cell needs a
    // hint.
    ds_.FieldByName("City")->SetAsString("A city name far too long for its column");
    ds_.Post();
    ds_.First();
    // A mouse move to the cell centre, followed by a tool-tip request at the same point.
    auto hover = [&](int column, int row) {
        const QPoint p = grid_->CellRect(column, row).center();
        QMouseEvent move(QEvent::MouseMove, p, View()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
        QHelpEvent help(QEvent::ToolTip, p, View()->mapToGlobal(p));
        QApplication::sendEvent(View(), &help);
    };
    const int city = Column("City"), name = Column("Name"), flag = Column("Flag");
    grid_->ShowCellHint = true;
    struct Case {
        int column, row;
        const char* text; // nullptr: no hint
    } cases[] = {
        {city, 0, "A city name far too long for its column"},
        {city, 1, nullptr},  // "Rome" fits
        {name, 0, nullptr},  // "N01" fits
        {flag, 0, nullptr},  // check boxes have no hint
        {city, -1, nullptr}, // the title "City" fits
    };
    for (const Case& c : cases) {
        hover(c.column, c.row);
        EXPECT_EQ(grid_->HintVisible(), c.text != nullptr) << c.column << " " << c.row;
        if (c.text) {
            EXPECT_EQ(grid_->HintText(), c.text);
            EXPECT_EQ(grid_->HintWindow()->pos(),
                      View()->mapToGlobal(grid_->CellRect(c.column, c.row).topLeft()));
            // 250 ms per character: the 39-character text gives 9750.
            EXPECT_EQ(grid_->HintTimeout(), 250 * int(strlen(c.text)));
        }
    }
    // Moving to another cell takes the hint away until that cell's hint comes.
    hover(city, 0);
    ASSERT_TRUE(grid_->HintVisible());
    const QPoint other = grid_->CellRect(name, 2).center();
    QMouseEvent move(QEvent::MouseMove, other, View()->mapToGlobal(other), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    // The move alone takes the hint away; no tool-tip event for the new cell was sent.
    EXPECT_FALSE(grid_->HintVisible());
    // Title hints show the field name and may be changed by the event.
    grid_->ShowTitleHint = true;
    // The handler receives the field and may overwrite the text and timeout; it changes them only
    // for Qty.
    grid_->OnShowTitleHint = [](kx::dataset::Field* f, QString& text, int& timeout) {
        if (f->FieldName() == "Qty") {
            text = "Quantity";
            timeout = 5000;
        }
    };
    hover(city, -1);
    // With ShowTitleHint on, the title shows its field name with a 1000 ms timeout, even though
    // "City" fits.
    EXPECT_EQ(grid_->HintText(), "City");
    EXPECT_EQ(grid_->HintTimeout(), 1000);
    EXPECT_EQ(grid_->HintWindow()->pos(), View()->mapToGlobal(grid_->CellRect(city, -1).topLeft()));
    hover(Column("Qty"), -1);
    EXPECT_EQ(grid_->HintText(), "Quantity");
    EXPECT_EQ(grid_->HintTimeout(), 5000);
}

// The bounding box of the pixels in r that differ from colour c.
QImage Ink(const QImage& img, const QRect& r, QColor c) {
    // Starts empty and grows by each differing pixel. If every pixel of r equals c, the result is
    // a null image, which callers test with isNull.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (QColor(img.pixel(x, y)) != c) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box.isEmpty() ? QImage() : img.copy(box);
}

TEST_F(GridInputTest, RightToLeftLaysTheGridOutFromTheRight) {
    Make(3);
    grid_->Titles3D = false;
    grid_->Color = Qt::white;
    grid_->FixedColor2 = QColor(0, 200, 0);
    grid_->HighlightColor = grid_->HighlightColor2 = QColor(200, 0, 0);
    // dgAlwaysShowSelection keeps the current City cell painted red in the screenshot.
    grid_->Options |= dgAlwaysShowSelection;
    const int city = Column("City"), flag = Column("Flag"), qty = Column("Qty");
    grid_->SetSelectedIndex(city);
    // Taken before the switch, for comparing the check-box glyph.
    const QImage ltr = Shot();
    grid_->setLayoutDirection(Qt::RightToLeft);
    ASSERT_TRUE(grid_->RightToLeft());
    const QImage rtl = Shot();
    const int w = View()->width();
    const QRect indicator = grid_->CellRect(-1, 2);
    // The indicator stands at the right edge, the current cell mirrored.
    EXPECT_EQ(QColor(rtl.pixel(w - 1 - 5, indicator.center().y())), QColor(0, 200, 0));
    EXPECT_NE(QColor(rtl.pixel(5, indicator.center().y())), QColor(0, 200, 0));
    // VisualRect mirrors a logical rectangle: its right edge becomes w - 1 - left. A cell starting
    // at x = 10 in a 400-pixel viewport ends at x = 389.
    const QRect current = grid_->VisualRect(grid_->CellRect(city, 0));
    EXPECT_EQ(current.right(), w - 1 - grid_->CellRect(city, 0).left());
    EXPECT_EQ(QColor(rtl.pixel(current.center())), QColor(200, 0, 0));
    // Check boxes keep their look: the same pixels, not mirrored ones.
    const QImage glyphLtr = Ink(ltr, grid_->CellRect(flag, 0), Qt::white);
    const QImage glyphRtl = Ink(rtl, grid_->VisualRect(grid_->CellRect(flag, 0)), Qt::white);
    ASSERT_FALSE(glyphLtr.isNull());
    // A symmetric glyph would match its mirror anyway; this guard gives the next comparison its
    // meaning.
    ASSERT_NE(glyphLtr, glyphLtr.mirrored(true, false)); // the glyph is not symmetric
    EXPECT_EQ(glyphRtl, glyphLtr);
    // Left-aligned text moves to the right side of its cell.
    const QRect name = grid_->VisualRect(grid_->CellRect(Column("Name"), 1));
    const QImage nameInk = Ink(rtl, name.adjusted(1, 1, -1, -1), Qt::white);
    ASSERT_FALSE(nameInk.isNull());
    // name.right() stands for "not found"; the outer loop stops at the first x that holds a
    // non-white pixel.
    int inkLeft = name.right();
    for (int x = name.left() + 1; x < name.right() && inkLeft == name.right(); ++x) {
        for (int y = name.top() + 1; y < name.bottom(); ++y) {
            if (QColor(rtl.pixel(x, y)) != QColor(Qt::white)) {
                inkLeft = x;
                break;
            }
        }
    }
    // The text's left edge must lie no more than 4 pixels left of where right-aligned ink of that
    // width would start.
    EXPECT_GT(inkLeft - name.left(), name.width() - nameInk.width() - 4);
    // Clicks and the editor follow the mirrored cells.
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier,
                      grid_->VisualRect(grid_->CellRect(qty, 2)).center());
    EXPECT_EQ(grid_->SelectedIndex(), qty);
    EXPECT_EQ(ds_.RecNo(), 3);
    grid_->ShowEditor();
    ASSERT_TRUE(grid_->EditorMode());
    EXPECT_EQ(grid_->InplaceEditor()->geometry(), grid_->VisualRect(grid_->CellRect(qty, 2)));
}

TEST_F(GridInputTest, FlatRowsKeepClicksWheelKeysAndPaintingAlive) {
    Make(30);
    struct Case {
        int rowHeight;
        bool rowLines;
        int lineWidth;
        // pitch is the expected distance between rows. A row height below 1 counts as 1, a
        // negative line width as 0, and the line width is added only with dgRowLines, so height 0
        // with lines of width 1 gives 2.
        int pitch; // from one data row to the next
    } cases[] = {
        {0, false, 1, 1}, {0, true, 0, 1},   {0, true, -3, 1},
        {2, true, -2, 2}, {-4, false, 1, 1}, {0, true, 1, 2},
    };
    for (const Case& c : cases) {
        grid_->Options = c.rowLines ? grid_->Options | dgRowLines : grid_->Options & ~dgRowLines;
        grid_->GridLineWidth = c.lineWidth;
        grid_->SetRowsHeight(c.rowHeight);
        grid_->ApplyColumns();
        ds_.First();
        QApplication::processEvents();
        // Data rows start below the 20-pixel title row and, with row lines, below its line.
        const int top = 20 + (c.rowLines ? qMax(0, c.lineWidth) : 0);
        const int x = grid_->CellRect(Column("City"), 0).center().x();
        // The fourth data row.
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, top + 3 * c.pitch + c.pitch / 2));
        EXPECT_EQ(ds_.RecNo(), 4) << c.rowHeight << " " << c.rowLines << " " << c.lineWidth;
        const QPoint at(x, top + 1);
        // One wheel notch down, -120, moves one record.
        QWheelEvent wheel(at, View()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(View(), &wheel);
        EXPECT_EQ(ds_.RecNo(), 5);
        QTest::keyClick(grid_.get(), Qt::Key_Down);
        EXPECT_EQ(ds_.RecNo(), 6);
        // Even with one-pixel rows, more than one row must fit and the grab must produce an image.
        EXPECT_GT(grid_->VisibleRowCount(), 1);
        EXPECT_FALSE(grid_->grab().isNull());
    }
}

TEST_F(GridInputTest, AHiddenCurrentColumnIsNeverEdited) {
    Make(3);
    // Each case makes current a column, hides the hidden columns, applies them or not, types "x"
    // and presses Return. edited names the column that must receive "x", or nullptr when no edit
    // may start at all.
    struct Case {
        const char* current;
        std::vector<const char*> hidden;
        bool applied;       // hidden through ApplyColumns, or only on the column list
        const char* edited; // nullptr: nothing is edited
    } cases[] = {
        {"Name", {"Name"}, true, "City"},
        {"Name", {"Name"}, false, "City"},
        {"City", {"ID", "City", "Flag", "Qty", "Born", "Note", "Pic"}, true, "Name"},
        {"Name", {"Name", "City", "Flag", "Qty", "Born", "Note", "Pic"}, true, nullptr},
    };
    for (const Case& c : cases) {
        ds_.First();
        grid_->SetSelectedIndex(Column(c.current));
        ASSERT_EQ(grid_->SelectedIndex(), Column(c.current));
        for (const char* name : c.hidden) {
            grid_->Columns()[size_t(Column(name))].visible = false;
        }
        // Without ApplyColumns, the hiding exists only on the column list, and the second case
        // requires the grid to respect it there too.
        if (c.applied) {
            grid_->ApplyColumns();
        }
        // The hidden fields' values before typing, to prove the key reached none of them.
        std::vector<QString> before;
        for (const char* name : c.hidden) {
            before.push_back(ds_.FieldByName(name)->AsString());
        }
        Key(grid_.get(), Qt::Key_X, Qt::NoModifier, "x");
        // Return goes to the editor if one opened, otherwise to the grid.
        if (grid_->EditorMode()) {
            EXPECT_FALSE(grid_->InplaceEditor()->geometry().isEmpty()) << c.current;
            Key(grid_->InplaceEditor(), Qt::Key_Return);
        } else {
            Key(grid_.get(), Qt::Key_Return);
        }
        for (size_t i = 0; i < c.hidden.size(); ++i) {
            EXPECT_EQ(ds_.FieldByName(c.hidden[i])->AsString(), before[i])
                << c.current << " " << c.hidden[i];
        }
        if (c.edited) {
            // The cell cursor has left the hidden column for the column that took the edit.
            EXPECT_EQ(grid_->SelectedIndex(), Column(c.edited)) << c.current;
            EXPECT_EQ(ds_.FieldByName(c.edited)->AsString(), "x") << c.current;
        } else {
            // With only ID visible, nothing enters edit state.
            EXPECT_NE(ds_.State(), dsEdit) << c.current;
        }
        // Per-case cleanup: close the editor, drop any pending edit, and show every column again.
        grid_->HideEditor();
        ds_.Cancel();
        for (GridColumn& column : grid_->Columns()) {
            column.visible = true;
        }
        grid_->ApplyColumns();
    }
}

} // namespace
} // namespace kx::plugin
