// The data grid as a widget: the vertical scroll bar moving the record
// pointer, the colour rules on grabbed images, keys, editing, sorting and
// searching.
#include "plugin/controls/KesDBGrid.h"
#include "tests/plugin/controls/GridFixture.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

namespace kx::plugin {
namespace {

using kx::dataset::dsBrowse;
using kx::dataset::dsEdit;
using kx::dataset::dsInsert;

// Each case starts on the first or the last of 30 records and sends one scroll code. Line and page
// moves are both expected to land v records away: with v = 5, down from record 1 gives 6 and up
// from record 30 gives 25. Thumb positions are record numbers, so 40 is clamped to the last
// record. sbEndScroll alone leaves the record where it was.
TEST_F(GridTest, ScrollCodesMoveTheRecordPointer) {
    Make(30);
    const int v = grid_->VisibleRowCount();
    // v must stay between 2 and 9 so that 1 + v and 30 - v fall inside the 30 records and differ
    // from both ends.
    ASSERT_GT(v, 1);
    ASSERT_LT(v, 10);
    struct Case {
        bool fromLast;
        ScrollCode code;
        int position;
        int expected;
    } cases[] = {
        {false, sbLineDown, 0, 1 + v},    {false, sbPageDown, 0, 1 + v},
        {true, sbLineUp, 0, 30 - v},      {true, sbPageUp, 0, 30 - v},
        {false, sbThumbPosition, 17, 17}, {true, sbThumbPosition, 1, 1},
        {false, sbThumbPosition, 40, 30}, {true, sbTop, 0, 1},
        {false, sbBottom, 0, 30},         {false, sbEndScroll, 0, 1},
    };
    for (const Case& c : cases) {
        // The cases share one data set, so each case resets to a known end; otherwise its expected
        // number would depend on where the case before it left the pointer.
        c.fromLast ? ds_.Last() : ds_.First();
        grid_->VerticalScroll(c.code, c.position);
        EXPECT_EQ(ds_.RecNo(), c.expected) << int(c.code) << " " << c.position;
        // A scroll counts as in progress after every code except sbEndScroll, which closes it.
        EXPECT_EQ(grid_->ScrollInProgress(), c.code != sbEndScroll);
    }
}

// Dragging the thumb moves the rows with it, before the button is released;
// the release ends the scroll once.
TEST_F(GridTest, DraggedThumbMovesTheRowsWhileItMoves) {
    // A hundred records make the scroll bar visible and give the thumb room to travel over several
    // rows.
    Make(100);
    int ends = 0;
    grid_->OnEndScroll = [&] { ++ends; };
    QScrollBar* bar = grid_->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The option copies the bar's current range, steps and value, so the style places the thumb
    // rectangle exactly where the bar draws it, and the press below lands on the thumb.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(thumb.isValid());
    const QPoint from = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    std::vector<int> seen;
    for (int dy : {20, 40, 60}) {
        const QPoint to = from + QPoint(0, dy);
        // The event's own button is NoButton while the held buttons include LeftButton: a move
        // made with the left button still down.
        QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        seen.push_back(ds_.RecNo());
        // The slider position is expected to equal the record number at every step of the drag,
        // not only at the end.
        EXPECT_EQ(bar->sliderPosition(), ds_.RecNo());
        EXPECT_TRUE(grid_->ScrollInProgress());
    }
    // No end of scroll is reported while the button is still held.
    EXPECT_EQ(ends, 0);
    EXPECT_GT(seen[0], 1);
    EXPECT_GT(seen[1], seen[0]);
    EXPECT_GT(seen[2], seen[1]);
    // The release point is the last move point, so it adds no movement of its own.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 60));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ds_.RecNo(), seen[2]);
    EXPECT_FALSE(grid_->ScrollInProgress());
    // The rows shown are those of the new position.
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), QString("N%1").arg(seen[2], 2, 10, QChar('0')));
}

TEST_F(GridTest, ClickingTheScrollBarMovesTheRecordAndEndsTheScroll) {
    Make(30);
    const int v = grid_->VisibleRowCount();
    int ends = 0;
    std::vector<bool> duringMove;
    grid_->OnEndScroll = [&] { ++ends; };
    // Logs whether a scroll is in progress at each record move, which shows a single move made
    // inside the scroll.
    ds_.AfterScroll = [&](kx::dataset::DataSet&) {
        duringMove.push_back(grid_->ScrollInProgress());
    };
    QScrollBar* bar = grid_->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The page area below the thumb.
    Click(bar, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    // A page-area click moves a page, like sbPageDown from record 1.
    EXPECT_EQ(ds_.RecNo(), 1 + v);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(duringMove, std::vector<bool>{true});
    EXPECT_FALSE(grid_->ScrollInProgress());
    EXPECT_EQ(bar->value(), 1 + v);
    // The thumb follows moves made elsewhere, also those made while the
    // grid was hidden, once it is shown again.
    ds_.SetRecNo(20);
    EXPECT_EQ(bar->value(), 20);
    // Record 25 is set while the grid is hidden, and the thumb must show it once the grid is
    // visible again.
    grid_->hide();
    ds_.SetRecNo(25);
    grid_->show();
    EXPECT_EQ(bar->value(), 25);
}

TEST_F(GridTest, TitleGradientAndFlatTitles) {
    Make(3);
    // With flat titles the two fixed colours run from the top of the title cell to its bottom. The
    // green pair checks a single plain colour.
    grid_->Titles3D = false;
    struct Case {
        QColor c1, c2;
    } cases[] = {{Qt::red, Qt::blue}, {Qt::green, Qt::green}};
    for (const Case& c : cases) {
        grid_->FixedColor = c.c1;
        grid_->FixedColor2 = c.c2;
        const QImage img = Shot();
        // Row -1 addresses the title row.
        const QRect r = grid_->CellRect(Column("City"), -1);
        EXPECT_EQ(QColor(img.pixel(r.right() - 1, r.top())), c.c1);
        EXPECT_EQ(QColor(img.pixel(r.right() - 1, r.bottom())), c.c2);
    }
}

TEST_F(GridTest, AlternateRowsHighlightAndLines) {
    Make(4);
    // The expected colours of the current cell assume this option is set.
    grid_->Options |= dgAlwaysShowSelection;
    grid_->Color = Qt::white;
    // An unusual grid line colour cannot be confused with any fill colour in the checks below.
    grid_->GridLineColor = QColor(1, 2, 3);
    struct Case {
        QColor alternate, h1, h2;
        QColor row1;
    } cases[] = {
        {Qt::yellow, Qt::red, Qt::blue, Qt::yellow},
        {Qt::white, Qt::red, Qt::red, Qt::white}, // same as Color: no effect
        {QColor(), Qt::darkGreen, Qt::darkGreen, Qt::white},
    };
    const int city = Column("City");
    for (const Case& c : cases) {
        grid_->AlternateRowColor = c.alternate;
        grid_->HighlightColor = c.h1;
        grid_->HighlightColor2 = c.h2;
        // Row 0 is the current record, so its City cell shows the highlight gradient from h1 at
        // the top to h2 at the bottom.
        grid_->SetSelectedIndex(city);
        const QImage img = Shot();
        const QRect current = grid_->CellRect(city, 0);
        EXPECT_EQ(QColor(img.pixel(current.right() - 1, current.top())), c.h1);
        EXPECT_EQ(QColor(img.pixel(current.right() - 1, current.bottom())), c.h2);
        const QRect second = grid_->CellRect(city, 1);
        EXPECT_EQ(QColor(img.pixel(second.right() - 1, second.top() + 1)), c.row1);
        const QRect third = grid_->CellRect(city, 2);
        // Row index 2 stays white in every case, so only every second row, starting at index 1,
        // takes the alternate colour.
        EXPECT_EQ(QColor(img.pixel(third.right() - 1, third.top() + 1)), QColor(Qt::white));
        // The pixel just below row 1 is the horizontal grid line.
        EXPECT_EQ(QColor(img.pixel(second.right() - 1, second.bottom() + 1)), QColor(1, 2, 3));
    }
}

TEST_F(GridTest, BooleanCellsShowGlyphsAndTakeKeys) {
    Make(3);
    grid_->SetSelectedIndex(Column("Flag"));
    kx::dataset::Field* flag = ds_.FieldByName("Flag");
    // Glyph 9 marks true and glyph 10 marks false.
    EXPECT_EQ(grid_->GlyphIndex(flag), 9); // record 1 is true
    ds_.SetRecNo(2);
    EXPECT_EQ(grid_->GlyphIndex(flag), 10);
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"x", false}, {"1", true}, {"1", true}, {"0", false}, {" ", true}, {"-", false}};
    for (const Case& c : cases) {
        // The key code is 0, so only the text reaches the grid.
        Key(grid_.get(), 0, Qt::NoModifier, c.text);
        EXPECT_EQ(!flag->IsNull() && flag->AsBoolean(), c.expected) << c.text;
    }
    // Cancel drops every change made by the keys, which brings back record 2's stored false.
    ds_.Cancel();
    EXPECT_FALSE(flag->AsBoolean());
}

TEST_F(GridTest, NullIntegerCountedAsBooleanBecomesZeroThenOne) {
    Make(1);
    ds_.Edit();
    ds_.FieldByName("Qty")->Clear();
    ds_.Post();
    // The hook makes the grid treat the integer Qty as a check box field.
    grid_->IsBooleanField = [](kx::dataset::Field* f) { return f->FieldName() == "Qty"; };
    const int qty = Column("Qty");
    grid_->SetSelectedIndex(qty);
    kx::dataset::Field* f = ds_.FieldByName("Qty");
    EXPECT_EQ(grid_->GlyphIndex(f), -1); // null shows no check box
    const QPoint centre = grid_->CellRect(qty, 0).center();
    // The first click on a null value writes 0, not 1. Only the second click toggles it to 1.
    Click(grid_->viewport(), centre);
    EXPECT_EQ(f->AsInteger(), 0);
    EXPECT_FALSE(f->IsNull());
    Click(grid_->viewport(), centre);
    EXPECT_EQ(f->AsInteger(), 1);
}

TEST_F(GridTest, TypingEditsAndMovingPosts) {
    Make(3);
    grid_->SetSelectedIndex(Column("Name"));
    // Typing a character on a selected cell opens the editor with that character as its whole
    // text.
    Key(grid_.get(), Qt::Key_Z, Qt::NoModifier, "Z");
    ASSERT_TRUE(grid_->EditorMode());
    EXPECT_EQ(grid_->InplaceEditor()->text(), "Z");
    Key(grid_->InplaceEditor(), Qt::Key_Q, Qt::NoModifier, "q");
    // Down both posts the edit and moves to record 2.
    Key(grid_->InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(ds_.State(), dsBrowse);
    EXPECT_EQ(ds_.RecNo(), 2);
    ds_.First();
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "Zq");
    // Escape with changes restores the text, a second Escape cancels.
    Key(grid_.get(), Qt::Key_Y, Qt::NoModifier, "Y");
    // The first Escape only brings back the stored text, Zq, over the typed Y. The second one
    // closes the editor and cancels the edit.
    Key(grid_->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid_->InplaceEditor()->text(), "Zq");
    Key(grid_->InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid_->EditorMode());
    EXPECT_EQ(ds_.State(), dsBrowse);
}

// Down on the last record appends only when AutoAppend is on and EditOnly is off. Insert adds a
// record whenever EditOnly is off. Each added record is cancelled, so the next case starts again
// on the last of 2 records.
TEST_F(GridTest, DownAtTheEndAppendsUnlessEditOnly) {
    struct Case {
        bool editOnly;
        bool autoAppend;
        int key;
        bool adds;
    } cases[] = {{false, true, Qt::Key_Down, true},
                 {true, true, Qt::Key_Down, false},
                 {false, false, Qt::Key_Down, false},
                 {false, true, Qt::Key_Insert, true},
                 {true, true, Qt::Key_Insert, false}};
    Make(2);
    for (const Case& c : cases) {
        grid_->EditOnly = c.editOnly;
        grid_->AutoAppend = c.autoAppend;
        ds_.Last();
        Key(grid_.get(), c.key);
        EXPECT_EQ(ds_.State() == dsInsert, c.adds) << c.editOnly << c.autoAppend << c.key;
        if (ds_.State() == dsInsert) {
            ds_.Cancel();
        }
    }
    // Existing cells stay editable in edit-only mode.
    grid_->EditOnly = true;
    grid_->SetSelectedIndex(Column("City"));
    Key(grid_.get(), Qt::Key_A, Qt::NoModifier, "A");
    EXPECT_TRUE(grid_->EditorMode());
}

TEST_F(GridTest, TitleClicksBuildSortLists) {
    Make(5);
    grid_->SortWith = swFields;
    grid_->TitleButtons = true;
    std::vector<QString> clicked;
    grid_->OnTitleBtnClick = [&](int, kx::dataset::Field* f) { clicked.push_back(f->FieldName()); };
    const QPoint title = grid_->CellRect(Column("City"), -1).center();
    // The first click on a title sorts ascending and the second click on the same title flips it
    // to descending. The title button handler runs on both clicks.
    Click(grid_->viewport(), title);
    EXPECT_EQ(ds_.IndexFieldNames(), "[City] ASC");
    Click(grid_->viewport(), title);
    EXPECT_EQ(ds_.IndexFieldNames(), "[City] DESC");
    EXPECT_EQ(clicked, (std::vector<QString>{"City", "City"}));

    // With multi set, a new field is appended ascending and a field already listed flips its
    // direction in place. Without multi, the list is replaced by that one field, flipped if it was
    // already listed: Qty, ascending before, becomes [Qty] DESC.
    struct Step {
        const char* field;
        bool multi;
        const char* text;
    } steps[] = {{"Name", false, "[Name] ASC"},
                 {"City", true, "[Name] ASC,[City] ASC"},
                 {"Qty", true, "[Name] ASC,[City] ASC,[Qty] ASC"},
                 {"City", true, "[Name] ASC,[City] DESC,[Qty] ASC"},
                 {"Qty", false, "[Qty] DESC"}};
    for (const Step& s : steps) {
        grid_->SortByFields(grid_->TitleClickSortFields(s.field, s.multi));
        EXPECT_EQ(ds_.IndexFieldNames(), s.text);
    }
    // This appends Name after Qty. Turning multi-column sort off then keeps only the first field.
    grid_->SortByFields(grid_->TitleClickSortFields("Name", true));
    grid_->SetMultiColSort(false);
    EXPECT_EQ(ds_.IndexFieldNames(), "[Qty] DESC");
    EXPECT_EQ(grid_->SortFields().size(), 1u);
}

TEST_F(GridTest, RightDragOnATitleMovesTheColumnAndLeftClickSorts) {
    Make(3);
    grid_->SortWith = swFields;
    grid_->TitleButtons = true;
    const QPoint from = grid_->CellRect(Column("City"), -1).center();
    const QPoint to = grid_->CellRect(Column("Name"), -1).center();
    QMouseEvent press(QEvent::MouseButtonPress, from, grid_->viewport()->mapToGlobal(from),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    // The press and release are sent directly with the right button, because the click helper
    // below uses the left button.
    QApplication::sendEvent(grid_->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, to, grid_->viewport()->mapToGlobal(to),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid_->viewport(), &release);
    // City dropped on Name lands just before it, and the right-button drag applies no sort.
    EXPECT_EQ(Column("City") + 1, Column("Name"));
    EXPECT_TRUE(ds_.IndexFieldNames().isEmpty());
    Click(grid_->viewport(), grid_->CellRect(Column("City"), -1).center());
    EXPECT_EQ(ds_.IndexFieldNames(), "[City] ASC");
}

TEST_F(GridTest, DraggingARowBorderSizesEveryRow) {
    Make(3);
    int resized = 0;
    grid_->OnRowResized = [&] { ++resized; };
    grid_->SetRowResize(true);
    const QRect r = grid_->CellRect(-1, 0);
    // The press lands one pixel above the bottom of the first data row, inside the indicator
    // column at x = 5.
    const QPoint border(5, r.bottom() - 1);
    QMouseEvent press(QEvent::MouseButtonPress, border, grid_->viewport()->mapToGlobal(border),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid_->viewport(), &press);
    const QPoint lower(5, r.top() + 31);
    QMouseEvent move(QEvent::MouseMove, lower, grid_->viewport()->mapToGlobal(lower), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid_->viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, lower, grid_->viewport()->mapToGlobal(lower),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid_->viewport(), &release);
    // The new height is the distance from the row's top to the release point, 31, and every row
    // takes it.
    EXPECT_EQ(grid_->RowsHeight(), 31);
    EXPECT_EQ(grid_->CellRect(0, 1).height(), 31);
    // One drag reports one resize.
    EXPECT_EQ(resized, 1);
}

TEST_F(GridTest, SortErrors) {
    Make(2);
    grid_->BeepOnError = false;
    struct Case {
        TSortWith with;
        const char* field;
        const char* message;
    } cases[] = {{swFields, "Note", "Cannot sort a binary or special field"},
                 {swFields, "Pic", "Cannot sort a binary or special field"},
                 {swIndex, "Name", "Cannot sort. An index property is missing"},
                 {swUserFunc, "Name", "Cannot sort. OnUserSort is not assigned"}};
    for (const Case& c : cases) {
        grid_->SortWith = c.with;
        try {
            // Each failing sort throws, and the sort list stays empty afterwards.
            grid_->SortByFields({{c.field, true}});
            ADD_FAILURE() << c.field;
        } catch (const EKesDBGridException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(grid_->SortFields().empty());
    }
}

// The search compares raw values: a number shown through a display format,
// or a date shown in a long format, is found by its plain text.
TEST_F(GridTest, SearchComparesRawValuesNotDisplayText) {
    // The en_US locale sets the short date form M/d/yy, so 5 March 2024 reads 3/5/24. The Restore
    // destructor puts the C locale back even when an assertion leaves the test early.
    QLocale::setDefault(QLocale("en_US"));
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    Make(4);
    ds_.SetRecNo(3);
    ds_.Edit();
    ds_.FieldByName("Qty")->SetAsInteger(1234);
    ds_.FieldByName("Born")->SetAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    ds_.Post();
    ds_.FieldByName("Qty")->SetDisplayFormat("#,##0 pcs");
    ds_.FieldByName("Born")->SetDisplayFormat("dddd d mmmm yyyy");
    // This confirms the display format is in force, so the cases that fail show that the search
    // ignores the displayed text.
    ASSERT_EQ(ds_.FieldByName("Qty")->DisplayText(), "1,234 pcs");
    grid_->SearchFields() = {"Qty", "Born"};
    int column = -1;
    kx::dataset::Field* f = nullptr;
    struct Case {
        const char* value;
        bool whole;
        int record; // 0: none
    } cases[] = {
        {"1234", true, 3},   {"1,234", false, 0}, {"pcs", false, 0},
        {"3/5/24", true, 3}, {"March", false, 0}, {"3/5", false, 3},
    };
    for (const Case& c : cases) {
        ds_.First();
        EXPECT_EQ(grid_->SearchFirst(c.value, column, f, false, c.whole, false), c.record != 0)
            << c.value;
        if (c.record) {
            EXPECT_EQ(ds_.RecNo(), c.record) << c.value;
        }
    }
}

TEST_F(GridTest, SearchFirstAndNext) {
    Make(4);
    int column = -1;
    kx::dataset::Field* f = nullptr;
    grid_->SearchFields() = {"Name", "Qty"};
    ds_.SetRecNo(3);
    // An empty value finds nothing and leaves the pointer on record 3.
    EXPECT_FALSE(grid_->SearchFirst(QString(), column, f, false, false, false));
    EXPECT_EQ(ds_.RecNo(), 3);
    // SearchFirst starts from the first record, not the current one, so the match is on record 1
    // even though record 3 is current.
    ASSERT_TRUE(grid_->SearchFirst("1", column, f, false, false, false));
    EXPECT_EQ(ds_.RecNo(), 1);
    EXPECT_EQ(f->FieldName(), "Name");
    EXPECT_EQ(column, Column("Name") + 1); // the indicator counts
    // SearchNext continues in the same record with the next search field before it moves on.
    ASSERT_TRUE(grid_->SearchNext(column, f, false, false, false));
    EXPECT_EQ(ds_.RecNo(), 1);
    EXPECT_EQ(f->FieldName(), "Qty");
    EXPECT_FALSE(grid_->SearchNext(column, f, false, false, false));
    struct Case {
        const char* value;
        bool whole, cs;
        int record; // 0: none
    } cases[] = {{"n02", true, false, 2},
                 {"n02", true, true, 0},
                 {"N0", true, false, 0},
                 {"03", false, true, 3},
                 {"4", true, false, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(grid_->SearchFirst(c.value, column, f, false, c.whole, c.cs), c.record != 0)
            << c.value;
        if (c.record) {
            EXPECT_EQ(ds_.RecNo(), c.record) << c.value;
        }
    }
}

TEST_F(GridTest, ExternalControlCoversTheCell) {
    Fill(2);
    QWidget owner;
    owner.resize(420, 200);
    KesDBGrid grid(&owner);
    grid.setGeometry(0, 0, 420, 160);
    grid.SetDataSource(&src_);
    auto* edit = new QLineEdit(&owner);
    // The control is found by this object name, which the first EditControls entry refers to.
    edit->setObjectName("_City");
    edit->hide();
    grid.EditControls().push_back({"_City", "City", fcCellSize, QSize()});
    // The second entry names a control that does not exist.
    grid.EditControls().push_back({"_Missing", "Name", fcCellSize, QSize()});
    owner.show();
    grid.SetSelectedIndex(grid.ColumnOfField("City"));
    grid.ShowEditor();
    ASSERT_EQ(grid.AttachedControl(), edit);
    EXPECT_TRUE(edit->isVisible());
    const QRect cell = grid.CellRect(grid.ColumnOfField("City"), 0);
    // The control covers the cell exactly, with the cell's viewport position mapped into the
    // owner's coordinates.
    EXPECT_EQ(edit->geometry(), QRect(grid.viewport()->mapTo(&owner, cell.topLeft()), cell.size()));
    grid.SetSelectedIndex(grid.ColumnOfField("Name"));
    EXPECT_FALSE(edit->isVisible());
    try {
        grid.ShowEditor();
        ADD_FAILURE();
    } catch (const EKesDBGridException& e) {
        // Showing the editor on Name, whose control cannot be found, throws. The entry's field
        // name is then found emptied.
        EXPECT_STREQ(e.what(), "DBGrid.EditControls: property Control not assigned");
    }
    EXPECT_TRUE(grid.EditControls()[1].fieldName.isEmpty());
    grid.SetDataSource(nullptr);
}

TEST_F(GridTest, AutoSizedColumnsFillTheClientWidth) {
    Make(2);
    // With the indicator off and only columns 1 and 2 visible, the client width is shared by two
    // columns and their two grid lines.
    grid_->Options &= ~dgIndicator;
    for (GridColumn& c : grid_->Columns()) {
        c.visible = false;
    }
    grid_->Columns()[1].visible = grid_->Columns()[2].visible = true;
    const int w = grid_->viewport()->width();
    grid_->Columns()[1].width = 100;
    // 100 plus (w - 102) plus 2 lines equals w, so no scaling is needed and column 1 keeps 100.
    grid_->Columns()[2].width = w - 100 - 2; // two line widths: the factor is 1
    grid_->AutoSizeColumns = true;
    grid_->ApplyColumns();
    EXPECT_EQ(grid_->Columns()[1].width, 100);
    grid_->Columns()[1].width = 33;
    grid_->Columns()[2].width = 34;
    grid_->ApplyColumns();
    // After scaling 33 and 34 up, rounding must still leave the two widths plus the two lines
    // exactly equal to the client width.
    EXPECT_EQ(grid_->Columns()[1].width + grid_->Columns()[2].width + 2, w);
}

} // namespace
} // namespace kx::plugin
