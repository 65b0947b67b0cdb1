// The grid appearance actions, run through dispatch against a table object
// whose grid and navigator the test inspects directly.
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/HostString.h"
#include "plugin/base/HostLink.h"
#include "plugin/controls/KesDBDateTimePicker.h"
#include "plugin/controls/KesDBNavigator.h"
#include "plugin/host/Dispatch.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/DatabaseRegistry.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"
#include "tests/support/InProcessHost.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

namespace kx::plugin {
namespace {

using kx::test::g_vars;

// Each test creates a fresh Jet database file in its own temporary folder, with a table T of six
// columns and two rows. It opens the file through actions 200 and 202 and keeps the opened table
// object, so its grid and navigator can be inspected directly.
class GridActionsTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, which is made once per suite. argc and argv are static because
    // Qt requires them to stay valid as long as the application exists.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "grid_actions";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's input devices, made by the mouse events sent
        // here, must not outlive it at exit.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    void SetUp() override {
        // The host and the registry must exist before any action runs. TearDown frees the
        // registry, so each test starts with no open databases.
        kx::test::InstallInProcessHost();
        CreateDatabaseRegistry();
        path_ = dir_.filePath("g.mdb");
        const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_;
        kx::data::createDatabase(jet);
        kx::data::Connection c;
        c.open(jet);
        c.execute("CREATE TABLE T (ID COUNTER PRIMARY KEY, Name TEXT(40), City TEXT(40), "
                  "Amount CURRENCY, Born DATETIME, Note MEMO)");
        c.execute("INSERT INTO T (Name, City, Amount) VALUES ('Ann', 'Oslo', 1)");
        c.execute("INSERT INTO T (Name, City, Amount) VALUES ('Bob', 'Rome', 2)");
        // The setup connection is closed before the plugin opens the same file through its own
        // action.
        c.close();
        // Action 200 takes a database name and a file path. Action 202 takes the database name,
        // the table and an empty third value.
        ASSERT_TRUE(Run(200, {"DB", path_.toStdString()}));
        ASSERT_TRUE(Run(202, {"DB", "T", ""}));
        t_ = Databases().Find("DB")->FindTable("T");
        ASSERT_TRUE(t_);
    }
    void TearDown() override { FreeDatabaseRegistry(); }

    bool Run(int number, const std::vector<std::string>& p) {
        // The copy is static, so the char pointers handed to ExecAction stay valid through the
        // call. Each call replaces the previous set of strings.
        static std::vector<std::string> keep;
        keep = p;
        std::vector<const char*> params;
        for (const std::string& s : keep) {
            params.push_back(s.c_str());
        }
        // Padding to six entries lets an action read parameters it was not given as empty strings.
        // A list longer than six would be cut to six.
        params.resize(6, "");
        return ExecAction(number, params.data());
    }
    // Prepends the database and table names, so callers pass only the action's own parameters.
    bool Table(int number, std::vector<std::string> more) {
        std::vector<std::string> p{"DB", "T"};
        p.insert(p.end(), more.begin(), more.end());
        return Run(number, p);
    }
    std::string Error() { return g_vars["[vrnError]"]; }
    TableGrid& Grid() { return t_->DBGrid(); }
    GridColumn& Col(const char* field) {
        // Finds a column by field name through the grid's field-to-column index, so these lookups
        // still work after columns are reordered.
        return Grid().Columns()[size_t(Grid().ColumnOfField(field))];
    }

    QTemporaryDir dir_;
    QString path_;
    TADOTableForm* t_ = nullptr;
};

// Cases run in order on one grid. An unknown colour name leaves the red and yellow pair from the
// first case in place. A single TitleColor fills both title colours, and RGB triples joined by '+'
// set each one.
TEST_F(GridActionsTest, ColourPairsAndFallbacks) {
    TableGrid& g = Grid();
    struct Case {
        const char* options;
        QColor h1, h2, t1, t2;
    } cases[] = {
        {"HighlightColor=Red+Yellow", Qt::red, Qt::yellow, {}, {}},
        {"HighlightColor=NoSuchColour", Qt::red, Qt::yellow, {}, {}},
        {"TitleColor=Lime", Qt::red, Qt::yellow, Qt::green, Qt::green},
        {"TitleColor=0,0,255+255,0,0", Qt::red, Qt::yellow, Qt::blue, Qt::red},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Table(218, {c.options}));
        EXPECT_EQ(Error(), "");
        EXPECT_EQ(g.HighlightColor, c.h1) << c.options;
        EXPECT_EQ(g.HighlightColor2, c.h2) << c.options;
        if (c.t1.isValid()) {
            EXPECT_EQ(g.FixedColor, c.t1) << c.options;
            EXPECT_EQ(g.FixedColor2, c.t2) << c.options;
        }
    }
    // Invalid values fall back to defaults: Color becomes white and RowHeight becomes 19. The
    // valid Silver and GridLineWidth=3 in the same string still apply.
    Table(218, {"Color=nonsense;AlternateRowColor=Silver;RowHeight=abc;GridLineWidth=3"});
    EXPECT_EQ(g.Color, QColor(Qt::white));
    EXPECT_EQ(g.AlternateRowColor, QColor(192, 192, 192));
    EXPECT_EQ(g.RowsHeight(), 19);
    EXPECT_EQ(g.GridLineWidth, 3);
}

TEST_F(GridActionsTest, HighlightShowsOnTheDrawnGrid) {
    Table(218, {"HighlightColor=Red+Yellow;3DTitles=No;TitleColor=Lime"});
    TableGrid& g = Grid();
    g.resize(300, 150);
    // On the selected column's first row, the top edge must show HighlightColor and the bottom
    // edge HighlightColor2. With 3DTitles=No, the title cell (row -1) shows flat green at both
    // edges.
    g.SetSelectedIndex(g.ColumnOfField("City"));
    const QImage img = g.viewport()->grab().toImage();
    const QRect cell = g.CellRect(g.ColumnOfField("City"), 0);
    EXPECT_EQ(QColor(img.pixel(cell.right(), cell.top())), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(cell.right(), cell.bottom())), QColor(Qt::yellow));
    const QRect title = g.CellRect(g.ColumnOfField("City"), -1);
    EXPECT_EQ(QColor(img.pixel(title.right(), title.top())), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(title.right(), title.bottom())), QColor(Qt::green));
}

TEST_F(GridActionsTest, EditingModesAndNavigatorButtons) {
    struct Case {
        const char* options;
        bool readOnly, editOnly;
        int buttons, width;
    } cases[] = {
        {"ReadOnly=Yes;EditOnly=Yes", true, false, 5, 120},
        {"ReadOnly=No;EditOnly=Yes", false, false, 10, 240},
        {"EditOnly=Yes", false, true, 8, 192},
        {"EditOnly=No", false, false, 10, 240},
    };
    KesDBNavigator& nav = t_->Window().DBNavigator();
    for (const Case& c : cases) {
        Table(218, {c.options});
        EXPECT_EQ(Grid().ReadOnly, c.readOnly) << c.options;
        EXPECT_EQ(Grid().EditOnly, c.editOnly) << c.options;
        // The dgEditing option is off exactly when the grid is read-only.
        EXPECT_EQ(bool(Grid().Options & dgEditing), !c.readOnly) << c.options;
        int shown = 0;
        for (int i = 0; i < kNavButtonCount; ++i) {
            shown += !nav.Button(NavigateButton(i))->isHidden();
        }
        EXPECT_EQ(shown, c.buttons) << c.options;
        EXPECT_EQ(nav.width(), c.width) << c.options;
    }
    // Even with ShowScrollBars=Yes, the vertical bar stays off and only the horizontal one is
    // kept.
    Table(218, {"ShowScrollBars=Yes"});
    EXPECT_EQ(Grid().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(Grid().ScrollBars(), ssHorizontal);
}

TEST_F(GridActionsTest, FieldProperties) {
    // In the DisplayFormat option, '|' separates the positive and negative parts, and the stored
    // format uses ';' instead. The derived edit format drops the grouping comma and the minus
    // sign.
    ASSERT_TRUE(Table(254, {"Amount", "DisplayFormat=#,##0.00|-#,##0.00;Alignment=center;"
                                      "ColumnWidth=77;ReadOnly=Yes"}));
    EXPECT_EQ(Error(), "");
    kx::dataset::Field* amount = t_->ADODataSet().FieldByName("Amount");
    EXPECT_EQ(amount->DisplayFormat(), "#,##0.00;-#,##0.00");
    EXPECT_EQ(amount->EditFormat(), "###0.00;###0.00");
    EXPECT_TRUE(amount->ReadOnly());
    EXPECT_EQ(Col("Amount").alignment, kx::dataset::taCenter);
    EXPECT_EQ(Col("Amount").width, 77);
    // In a Picklist, quotes protect a comma inside an item. An invalid DropDownRows gives 7.
    Table(254, {"City", "Picklist=Oslo,\"Rome, Italy\",Bergen;DropDownRows=x;ColumnWidth=abc"});
    EXPECT_EQ(Col("City").pickList, (QStringList{"Oslo", "Rome, Italy", "Bergen"}));
    EXPECT_EQ(Col("City").dropDownRows, 7);
    Table(254, {"NoSuchField", "Visible=No"});
    EXPECT_EQ(Error(), "Invalid field name.");
    // Remembered properties survive a new query.
    Table(256, {"Name=Client;City= Town "});
    Table(258, {"Name=150;Unknown=5"});
    // Action 205 runs a new query. Afterwards, the titles, widths, pick list and display format
    // set earlier must still apply.
    ASSERT_TRUE(Run(205, {"DB", "T", "SELECT * FROM T WHERE ID > 0"}));
    EXPECT_EQ(Col("Name").title, "Client");
    EXPECT_EQ(Col("City").title, "Town");
    EXPECT_EQ(Col("Name").width, 150);
    EXPECT_EQ(Col("Amount").width, 77);
    EXPECT_EQ(Col("City").pickList.size(), 3);
    EXPECT_EQ(t_->ADODataSet().FieldByName("Amount")->DisplayFormat(), "#,##0.00;-#,##0.00");
}

TEST_F(GridActionsTest, ColumnOrderAndWidthsList) {
    Table(258, {"ID=20;Name=100;City=90;Amount=60;Born=80;Note=50"});
    Table(259, {"W"});
    EXPECT_EQ(g_vars["W"], "ID=20;Name=100;City=90;Amount=60;Born=80;Note=50");
    // Action 257 moves City and Name to the front, skips the unknown name and hides every other
    // column. Action 259 still lists the hidden columns with their widths, in the new order.
    Table(257, {"City;Unknown;Name"});
    Table(259, {"W"});
    EXPECT_EQ(g_vars["W"], "City=90;Name=100;ID=20;Amount=60;Born=80;Note=50");
    std::vector<bool> visible;
    for (const GridColumn& c : Grid().Columns()) {
        visible.push_back(c.visible);
    }
    EXPECT_EQ(visible, (std::vector<bool>{true, true, false, false, false, false}));
    // Action 206 must keep the column order set by 257.
    ASSERT_TRUE(Run(206, {"DB", "T"}));
    Table(259, {"W"});
    EXPECT_EQ(g_vars["W"], "City=90;Name=100;ID=20;Amount=60;Born=80;Note=50");
    Table(255, {"F"});
    EXPECT_EQ(g_vars["F"], "City");
}

// Cases run in order. Values under 2 and text that is not a number both give 2, so after 25 an
// invalid value does not keep the previous height.
TEST_F(GridActionsTest, RowHeightAndClientInfo) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"25", "25"}, {"0", "2"}, {"1", "2"}, {"abc", "2"}, {"40", "40"}};
    for (const Case& c : cases) {
        Table(260, {c.value});
        Table(261, {"H"});
        EXPECT_EQ(g_vars["H"], c.expected) << c.value;
    }
    Grid().resize(300, 200);
    Table(281, {"W", "H"});
    const int w = Grid().viewport()->width();
    // While the row indicator shows, the client width is 12 pixels less than the viewport. With
    // ShowIndicator=No, the full viewport width is reported.
    EXPECT_EQ(g_vars["W"], std::to_string(w - 12));
    EXPECT_EQ(g_vars["H"], std::to_string(Grid().viewport()->height()));
    Table(218, {"ShowIndicator=No"});
    Table(281, {"W", "H"});
    EXPECT_EQ(g_vars["W"], std::to_string(w));
}

// The table window's navigator follows the table's data set: clicked as a
// user would, it never offers Save while browsing nor a move past an end.
TEST_F(GridActionsTest, TableWindowNavigatorFollowsTheTable) {
    KesDBNavigator& nav = t_->Window().DBNavigator();
    kx::dataset::DataSet& ds = t_->ADODataSet();
    auto on = [&](NavigateButton b) { return nav.Button(b)->isEnabled(); };
    // On record 1 of 2, Prior is off and Next is on. After Last, Next turns off. In Edit, Post
    // turns on while Refresh and Delete turn off. Cancel returns the data set to Browse.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_FALSE(on(nbPrior));
    EXPECT_FALSE(on(nbPost));
    EXPECT_TRUE(on(nbNext));
    QTest::mouseClick(nav.Button(nbLast), Qt::LeftButton);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(on(nbNext));
    EXPECT_TRUE(on(nbFirst));
    QTest::mouseClick(nav.Button(nbEdit), Qt::LeftButton);
    EXPECT_EQ(ds.State(), kx::dataset::dsEdit);
    EXPECT_TRUE(on(nbPost));
    EXPECT_FALSE(on(nbRefresh));
    EXPECT_FALSE(on(nbDelete));
    QTest::mouseClick(nav.Button(nbCancel), Qt::LeftButton);
    EXPECT_EQ(ds.State(), kx::dataset::dsBrowse);
    EXPECT_FALSE(on(nbPost));
    EXPECT_EQ(Error(), "");
}

// A date column of the table window edits through its date picker, which
// writes the date in the column's display format and stores what is typed.
TEST_F(GridActionsTest, DateColumnEditsThroughItsPicker) {
    // The picker's format must be dd.MM.yyyy because in Qt's notation "mm" means minutes. F2 opens
    // the editor on the selected Born cell.
    ASSERT_TRUE(Table(254, {"Born", "DisplayFormat=dd.mm.yyyy"}));
    EXPECT_EQ(Error(), "");
    TableGrid& grid = Grid();
    grid.SetSelectedIndex(grid.ColumnOfField("Born"));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* picker = dynamic_cast<KesDBDateTimePicker*>(grid.AttachedControl());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Format(), "dd.MM.yyyy");
    EXPECT_TRUE(picker->Blank()) << "an empty field shows nothing";
    EXPECT_TRUE(picker->calendarPopup());
    QTest::keyClicks(picker, "24.12.2025");
    // Post stores the typed date as midnight UTC and displays it back in the field's format.
    t_->ADODataSet().Post();
    EXPECT_EQ(t_->ADODataSet().FieldByName("Born")->AsDateTime(),
              QDateTime(QDate(2025, 12, 24), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(t_->ADODataSet().FieldByName("Born")->DisplayText(), "24.12.2025");
    EXPECT_EQ(Error(), "");
}

TEST_F(GridActionsTest, TranslateHintsChangesOnlyTheNamedHint) {
    KesDBNavigator& nav = t_->Window().DBNavigator();
    const QStringList before = nav.Hints();
    ASSERT_EQ(before.size(), 10);
    EXPECT_EQ(before[4], "Add Record");
    // Action 272 changes only the named hint, index 4 for Add, and trims it to "Neu". DeletePrompt
    // is read through a static, so the last line restores it to keep the following tests
    // unaffected.
    ASSERT_TRUE(Run(272, {"Add= Neu ;DeletePrompt=Wirklich?"}));
    QStringList expected = before;
    expected[4] = "Neu";
    EXPECT_EQ(nav.Hints(), expected);
    EXPECT_EQ(KesDBNavigator::DeletePrompt(), "Wirklich?");
    Run(272, {"DeletePrompt=Delete record?"});
}

TEST_F(GridActionsTest, BackgroundPicture) {
    const QString file = dir_.filePath("bg.png");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    ASSERT_TRUE(img.save(file));
    // The path's surrounding spaces are trimmed. The 4 by 4 picture must still colour a pixel near
    // the far corner of the 300 by 150 view.
    Table(280, {" " + file.toStdString() + " "});
    EXPECT_TRUE(Grid().HasBackgroundPicture());
    Grid().resize(300, 150);
    const QImage shot = Grid().viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(Qt::magenta));
    // A missing file clears the background picture without setting an error.
    Table(280, {dir_.filePath("missing.png").toStdString()});
    EXPECT_FALSE(Grid().HasBackgroundPicture());
    EXPECT_EQ(Error(), "");
}

} // namespace
} // namespace kx::plugin
