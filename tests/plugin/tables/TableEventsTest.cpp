// Table object internals that no action reaches yet: script defaults, the
// database default switch, post-error recovery, grid subroutines with their
// guards, the window messages and the external cell editors.
#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/host/HostString.h"
#include "platform/host/WindowMessage.h"
#include "plugin/base/HostLink.h"
#include "plugin/host/Dispatch.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/DatabaseRegistry.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"
#include "tests/support/InProcessHost.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace kx::plugin {
namespace {

using kx::test::g_pageWindow;
using kx::test::g_vars;
// Every script command the plug-in hands to the host is appended here in order. SetUp clears it
// after opening the table, so each test sees only the commands it triggers itself.
std::vector<std::string> g_scripts;
// Optional hook that runs while the plug-in is still inside the call that issued the command.
// Tests use it to act "inside" a subroutine, for example closing or reloading the table that
// raised the event.
std::function<void(const std::string&)> g_onScript;

// Installed as the host's script processor in SetUp. It records before it calls the hook, so a
// command is already in g_scripts when the hook re-enters the plug-in.
void Script(const char* command) {
    g_scripts.emplace_back(command);
    if (g_onScript) {
        g_onScript(command);
    }
}

// Each test gets a fresh temporary database file with table T holding two rows, 'one' and 'two'.
// The file is opened as database DB, and T is opened with the change subroutine "Changed".
class TableEventsTest : public ::testing::Test {
protected:
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "events";
        static char* argv[] = {name, nullptr};
        // Never destroyed, as in the other fixtures: Qt's input devices, made
        // by the mouse events sent here, must not outlive it at exit.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    // The in-process host and its script processor must be in place before the registry is made
    // and any action runs. g_onScript is reset so a hook left over from an earlier test cannot
    // fire.
    void SetUp() override {
        kx::test::InstallInProcessHost();
        g_scripts.clear();
        g_onScript = nullptr;
        Host().scriptProcessor = &Script;
        CreateDatabaseRegistry();
        path_ = dir_.filePath("e.mdb");
        const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_;
        kx::data::createDatabase(jet);
        kx::data::Connection c;
        c.open(jet);
        // Name is NOT NULL, so a row appended without a name fails to post, which the post-error
        // tests rely on. Stamp has a database default, Born is a plain date column for the
        // edit-control test, and Note is the memo column.
        c.execute("CREATE TABLE T (ID COUNTER PRIMARY KEY, Name TEXT(40) NOT NULL, "
                  "Stamp DATETIME DEFAULT Now(), Born DATETIME, Note MEMO, Qty INTEGER)");
        c.execute("INSERT INTO T (Name, Qty) VALUES ('one', 1)");
        c.execute("INSERT INTO T (Name, Qty) VALUES ('two', 2)");
        c.close();
        // The two actions must leave database DB and table T registered. The asserts below check
        // this before the tests use db_ and t_.
        ASSERT_TRUE(ExecAction(200, Params({"DB", path_.toStdString()}).data()));
        ASSERT_EQ(g_vars["[vrnError]"], "");
        ASSERT_TRUE(ExecAction(202, Params({"DB", "T", "Changed"}).data()));
        db_ = Databases().Find("DB");
        ASSERT_TRUE(db_);
        t_ = db_->FindTable("T");
        ASSERT_TRUE(t_);
        // Any commands issued while opening, such as the change subroutine, are dropped here.
        g_scripts.clear();
    }
    // Frees the registry that SetUp created. dir_ is destroyed later with the fixture, so the
    // database file is removed only after that.
    void TearDown() override { FreeDatabaseRegistry(); }

    // Builds the char-pointer array that ExecAction takes, padded with empty strings to six
    // entries: {"DB","T"} gives DB, T, "", "", "", "". The strings live in the static keep, so the
    // pointers outlive the call but only until the next Params call. Each result must be used
    // before Params is called again.
    static std::vector<const char*> Params(const std::vector<std::string>& p) {
        static std::vector<std::string> keep;
        keep = p;
        std::vector<const char*> out;
        for (const std::string& s : keep) {
            out.push_back(s.c_str());
        }
        out.resize(6, "");
        return out;
    }
    // Reads the variable the table writes for one field: Var("Name") reads "DB.T.Name". operator[]
    // inserts an empty entry when the key is absent, so a missing variable reads as "".
    std::string Var(const std::string& field) { return g_vars["DB.T." + field]; }
    // Sends a mouse event of that type and button to the grid's data area.
    void Mouse(QEvent::Type type, Qt::MouseButton button, int column, int row) {
        QWidget* view = t_->DBGrid().viewport();
        // The event goes to the centre of the cell, in viewport coordinates. A row of -1 puts it
        // in the title row, as the title-click case below uses.
        const QPointF at = t_->DBGrid().CellRect(column, row).center();
        // A release reports no held buttons, as after a real release. A press or double click also
        // reports the button as held.
        QMouseEvent e(type, at, view->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    }

    // The grid and table events whose subroutine may close or reload the
    // table that raised them.
    struct EventCase {
        // Label used for SCOPED_TRACE, so a failure names the event path.
        const char* path;
        // The subroutine whose GoSub the test hook waits for before it closes or reloads the
        // table.
        const char* subroutine;
        std::function<void()> fire;
    };
    // Each case raises its event through a different path. fire assumes that OpenWithSubroutines
    // has just opened T and shown its window.
    std::vector<EventCase> EventCases() {
        return {
            {"change subroutine of a move", "Changed",
             [] {
                 ExecAction(207, Params({"DB", "T"}).data());
             }},
            {"double click", "Dbl",
             [this] {
                 // A press and a release come first, so the grid sees the same sequence a real
                 // double click produces.
                 Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 1, 0);
                 Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 1, 0);
                 Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, 1, 0);
             }},
            {"right click", "Right",
             [this] {
                 Mouse(QEvent::MouseButtonPress, Qt::RightButton, 1, 0);
                 Mouse(QEvent::MouseButtonRelease, Qt::RightButton, 1, 0);
             }},
            {"end of scroll", "Changed",
             [this] {
                 // OnEndScroll only posts a window message. sendPostedEvents delivers it at once,
                 // so the subroutine runs inside fire() while the test hook is still set.
                 t_->DBGrid().OnEndScroll();
                 QCoreApplication::sendPostedEvents(&t_->Window());
             }},
            {"title click", "Changed",
             [this] {
                 Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 1, -1);
                 Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 1, -1);
             }},
        };
    }
    // Opens T afresh with its three subroutines and shows its window.
    void OpenWithSubroutines() {
        // A case that closed the whole database left DB gone, so DB is reopened only when it is
        // missing. The table is always reopened, because every case closes or replaces it.
        if (!Databases().Find("DB")) {
            ASSERT_TRUE(ExecAction(200, Params({"DB", path_.toStdString()}).data()));
        }
        ASSERT_TRUE(ExecAction(202, Params({"DB", "T", "Changed"}).data()));
        // db_ and t_ are fetched again, since the objects they pointed to may have been freed by
        // the previous case.
        db_ = Databases().Find("DB");
        t_ = db_->FindTable("T");
        ASSERT_TRUE(t_);
        t_->SetDoubleClickSubroutine("Dbl");
        t_->SetRightClickSubroutine("Right");
        t_->Window().show();
    }

    // Created with the fixture. It removes the directory and the database file in it when the
    // fixture is destroyed.
    QTemporaryDir dir_;
    QString path_;
    // Non-owning pointers into the registry. They become invalid once the database or table is
    // closed.
    TADOForm* db_ = nullptr;
    TADOTableForm* t_ = nullptr;
};

// Under a German default locale, the %DATE% and %TIME% placeholders of a script default expand to
// a dd.MM.yy date and an HH:mm:ss time, separated by one blank.
TEST_F(TableEventsTest, ScriptDefaultsReplaceDateAndTime) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The destructor resets the default locale on every way out of the test, including an ASSERT
    // that returns early.
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    t_->SetFieldDefault("Name", "%DATE% %TIME%");
    t_->AddRecord();
    // A single blank between the date and the time is expected, so the split must give exactly two
    // parts.
    const QStringList parts = QString::fromStdString(Var("Name")).split(' ');
    ASSERT_EQ(parts.size(), 2) << Var("Name");
    EXPECT_TRUE(QDate::fromString(parts[0], "dd.MM.yy").isValid()) << Var("Name");
    EXPECT_TRUE(QTime::fromString(parts[1], "HH:mm:ss").isValid()) << Var("Name");
    // Stamp still receives its database default while Name receives the script default.
    EXPECT_NE(Var("Stamp"), "");
    // Drops the inserted record, so the next AddRecord starts from browse.
    t_->CancelEdits();

    // Two double quotes: left empty, also without the database default.
    t_->SetFieldDefault("Stamp", "\"\"");
    // Without the two-quote default, Stamp would be filled by the database default Now().
    t_->AddRecord();
    EXPECT_EQ(Var("Stamp"), "");
    t_->CancelEdits();
}

// With database defaults switched off, Stamp stays empty, yet the new record is still in insert
// state.
TEST_F(TableEventsTest, DatabaseDefaultsCanBeSwitchedOff) {
    t_->SetGetDefaultValues(false);
    t_->AddRecord();
    EXPECT_EQ(Var("Stamp"), "");
    EXPECT_EQ(Var("$State"), "Insert");
}

TEST_F(TableEventsTest, PostErrorRetriesWithTheVariables) {
    // The post fails on the empty required name; the error handler takes the
    // variable, which the host changed meanwhile, and posts again.
    kx::dataset::DataSet& ds = t_->ADODataSet();
    // The append goes straight to the data set, and Name is empty, so the first Post fails on the
    // NOT NULL column.
    ds.Append();
    // These values are already in place when the error handler reads the variables during Post.
    g_vars["DB.T.Name"] = "rescued";
    g_vars["DB.T.Qty"] = "5";
    ds.Post();
    // Browse state with three rows shows that the second post stored the record.
    EXPECT_EQ(ds.State(), kx::dataset::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("Name")->Text(), "rescued");
}

// Name is still empty, so the retry has nothing new to post and the DatabaseError reaches the
// caller. Cancel then drops the appended row.
TEST_F(TableEventsTest, PostErrorStandsWhenNothingChanges) {
    kx::dataset::DataSet& ds = t_->ADODataSet();
    ds.Append();
    g_vars["DB.T.Name"] = "";
    EXPECT_THROW(ds.Post(), kx::dataset::DatabaseError);
    ds.Cancel();
}

// Each grid subroutine has its own re-entry guard. While the double-click subroutine runs, a
// nested double click is ignored but a right click still runs. While the right-click subroutine
// runs, a nested right click is ignored.
TEST_F(TableEventsTest, GridSubroutinesRunOnceAtATime) {
    t_->SetDoubleClickSubroutine("Dbl");
    t_->SetRightClickSubroutine("Right");
    // The hook runs inside the script processor, so these calls happen while the guard of the
    // calling subroutine is still set.
    g_onScript = [&](const std::string& command) {
        if (command == "GoSub \"Dbl\"") {
            t_->GridDoubleClick(); // its own guard stops this one
            t_->GridRightClick();  // the other one may run
        } else {
            t_->GridRightClick(); // stopped by the right-click guard
        }
    };
    t_->GridDoubleClick();
    // Only two commands appear: the outer double click and the right click nested in it. The
    // nested double click and the right click nested inside the right-click subroutine are
    // dropped.
    EXPECT_EQ(g_scripts, (std::vector<std::string>{"GoSub \"Dbl\"", "GoSub \"Right\""}));
    g_onScript = nullptr;
    g_scripts.clear();
    // Once every call has returned, both guards are clear again, so a lone right click runs.
    t_->GridRightClick();
    EXPECT_EQ(g_scripts, std::vector<std::string>{"GoSub \"Right\""});
}

// A double click on a title runs the double-click subroutine only when TitleButtons is off. It
// then records the field of that column, here column 1 and Name, as SelectedField.
TEST_F(TableEventsTest, TitleDoubleClickRunsDoubleClickOnlyWithoutTitleButtons) {
    t_->SetDoubleClickSubroutine("Dbl");
    TableGrid& grid = t_->DBGrid();
    grid.TitleButtons = true;
    grid.OnTitleDblClick(1);
    EXPECT_TRUE(g_scripts.empty());
    grid.TitleButtons = false;
    grid.OnTitleDblClick(1);
    EXPECT_EQ(g_scripts, std::vector<std::string>{"GoSub \"Dbl\""});
    EXPECT_EQ(grid.SelectedField, "Name");
}

TEST_F(TableEventsTest, EndScrollMessageRunsTheChangeSubroutine) {
    QWidget& window = t_->Window();
    // A message of this type with both parameters zero runs nothing. The window therefore reacts
    // only to the message that OnEndScroll posts.
    kx::host::WindowMessageEvent other(kx::host::KX_WM_END_SCROLL, 0, 0);
    QCoreApplication::sendEvent(&window, &other);
    EXPECT_TRUE(g_scripts.empty());
    // The grid's end-of-scroll notice posts the message; it arrives later.
    t_->DBGrid().OnEndScroll();
    // Nothing runs during OnEndScroll itself; the subroutine runs only when the posted event is
    // delivered.
    EXPECT_TRUE(g_scripts.empty());
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(g_scripts, std::vector<std::string>{"GoSub \"Changed\""});
}

// The table window is put inside a 300 by 200 page and sent KX_WM_TABLE_WINDOW messages with
// different lParam values. Each check reads only the effect that lParam has in this test.
TEST_F(TableEventsTest, HostObjectMessages) {
    QWidget page;
    page.resize(300, 200);
    TableWindow& window = t_->Window();
    window.setParent(&page);
    window.setGeometry(0, 0, 100, 50);
    auto send = [&](intptr_t lParam) {
        kx::host::WindowMessageEvent m(kx::host::KX_WM_TABLE_WINDOW, 0, lParam);
        QCoreApplication::sendEvent(&window, &m);
    };
    // lParam 3 leaves the geometry set above unchanged.
    send(3);
    EXPECT_EQ(window.geometry(), QRect(0, 0, 100, 50));
    // lParam 2 makes the window fill the whole page, 300 by 200.
    send(2);
    EXPECT_EQ(window.geometry(), QRect(0, 0, 300, 200));
    // After that resize the navigator sits at x 20, written as half the page width, 150, less 130.
    EXPECT_EQ(window.DBNavigator().x(), 150 - 130);
    send(6);
    // After lParam 6 the window's recorded result reads 0.
    EXPECT_EQ(window.LastMessageResult(), 0);
    // lParam 1 commits the changed variables.
    g_vars["DB.T.Name"] = "committed";
    send(1);
    EXPECT_EQ(t_->ADODataSet().FieldByName("Name")->Text(), "committed");
    // The window is taken out of page before page goes out of scope. A QWidget deletes its
    // children, so otherwise the table's window would be deleted with the page.
    window.setParent(nullptr);
}

// For each display format of Born the edit controls are attached again. A time-only format gives a
// time picker and a date-only format a date picker. A format with both parts, or an empty one,
// gives no control for Born.
TEST_F(TableEventsTest, EditControlsFollowKindsAndJetDisplayFormats) {
    kx::dataset::DataSet& ds = t_->ADODataSet();
    struct Case {
        const char* format;
        const char* control; // "" for none
    } cases[] = {{"hh:nn", "time"}, {"dd.mm.yyyy hh:nn", ""}, {"", ""}, {"d/m/yy", "date"}};
    for (const Case& c : cases) {
        ds.FieldByName("Born")->SetDisplayFormat(c.format);
        t_->AttachEditControls();
        bool found = false;
        for (const EditControlItem& item : t_->DBGrid().EditControls()) {
            // Born counts as having a control only if an edit control item names it.
            found = found || item.fieldName == "Born";
        }
        EXPECT_EQ(found, *c.control != 0) << c.format;
        // The picker is found by the object name "_Born". It is checked only when a control is
        // expected.
        auto* picker = t_->Window().findChild<QDateTimeEdit*>("_Born");
        if (*c.control) {
            ASSERT_TRUE(picker);
            // A date picker's format contains a four-digit year; a time picker's format does not.
            EXPECT_EQ(picker->displayFormat().contains("yyyy"), std::string(c.control) == "date");
        }
    }
    // The memo column Note gets a QPlainTextEdit named "_Note", which is hidden after attaching.
    auto* memo = t_->Window().findChild<QPlainTextEdit*>("_Note");
    ASSERT_TRUE(memo);
    EXPECT_FALSE(memo->isVisible());
    t_->DetachEditControls();
    EXPECT_TRUE(t_->DBGrid().EditControls().empty());
    EXPECT_TRUE(t_->Window().findChild<QPlainTextEdit*>("_Note")); // components stay
}

// The page is deleted while the table is shown in it. The window must be detached rather than
// deleted with it, and the page object name must be cleared.
TEST_F(TableEventsTest, PageObjectDestroyedFirstLeavesTheWindow) {
    auto* page = new QWidget;
    page->resize(120, 80);
    // The host reports the page's native window id, as a decimal string, as the window of the
    // object "P".
    g_pageWindow = std::to_string(page->winId());
    t_->ShowInPageObject("P");
    EXPECT_EQ(g_vars["[vrnError]"], "");
    EXPECT_EQ(t_->Window().parentWidget(), page);
    // A QWidget deletes its children. The checks below show the table window is unparented before
    // that happens.
    delete page;
    EXPECT_EQ(t_->Window().parentWidget(), nullptr);
    EXPECT_EQ(t_->PageObjectName(), "");
    // Moves from 'one' to 'two', which shows the data set still works.
    t_->Next(); // the table and its window still work
    EXPECT_EQ(Var("Name"), "two");
}

// A statement that returns no rows keeps the current data: two records, positioned on 'one'. A
// failing statement sets [vrnError] and also leaves the record as it was.
TEST_F(TableEventsTest, StatementWithoutRowsKeepsTheData) {
    t_->LoadStatementResult("UPDATE T SET Qty = 7 WHERE ID = 1");
    EXPECT_EQ(g_vars["[vrnError]"], "");
    EXPECT_EQ(Var("$RecCount"), "2");
    EXPECT_EQ(Var("Name"), "one");
    t_->LoadStatementResult("SELECT nonsense FROM nowhere");
    EXPECT_NE(g_vars["[vrnError]"], "");
    EXPECT_EQ(Var("Name"), "one");
}

// A subroutine run from one of the table's own events closes that table or
// its database. The object must outlive the event code still waiting below
// the subroutine (it is freed when the outermost action or event returns),
// and the closed table must not write its variables again.
TEST_F(TableEventsTest, SubroutineClosingItsOwnTableLeavesTheEventIntact) {
    // Every event path runs twice: once closing only T, and once closing all of DB.
    for (const bool wholeDatabase : {false, true}) {
        for (const EventCase& c : EventCases()) {
            SCOPED_TRACE(std::string(c.path) + (wholeDatabase ? ", database closed" : ""));
            OpenWithSubroutines();
            // A QPointer turns null when its widget is deleted, so the window's deletion can be
            // seen without touching freed memory.
            QPointer<QWidget> window = &t_->Window();
            bool ran = false;
            bool aliveAfterClose = false;
            g_onScript = [&](const std::string& command) {
                // The hook acts only on the first GoSub of the case's own subroutine. ran keeps a
                // second close from happening if the command comes again.
                if (ran || command != "GoSub \"" + std::string(c.subroutine) + "\"") {
                    return;
                }
                ran = true;
                if (wholeDatabase) {
                    ExecAction(201, Params({"DB"}).data());
                } else {
                    ExecAction(203, Params({"DB", "T"}).data());
                }
                // Read inside the hook, while the event code is still on the stack below the
                // subroutine.
                aliveAfterClose = !window.isNull();
            };
            c.fire();
            g_onScript = nullptr;
            EXPECT_TRUE(ran);
            EXPECT_TRUE(aliveAfterClose) << "freed under its own event";
            // The deferred deletion must have happened by the time fire() returns.
            EXPECT_TRUE(window.isNull()) << "not freed once the event returned";
            // An empty $RecNum and Name show that the closed table cleared its variables and did
            // not write them again as the event unwound.
            EXPECT_EQ(Var("$RecNum"), "");
            EXPECT_EQ(Var("Name"), "");
            EXPECT_EQ(Databases().Find("DB") == nullptr, wholeDatabase);
            if (!wholeDatabase) {
                // db_ is still valid here only in the pass that keeps the database open.
                EXPECT_EQ(db_->FindTable("T"), nullptr);
            }
        }
    }
}

// Like the close test, but the subroutine queries, refreshes, or closes and reopens its own table.
// The event must finish without an error, and the table must end up positioned on a record.
TEST_F(TableEventsTest, SubroutineReloadingItsOwnTableLeavesTheEventIntact) {
    // What the subroutine does, and whether the table keeps its window.
    struct Reload {
        const char* what;
        std::function<void()> run;
        // Whether the window that existed before the event still exists and still belongs to the
        // table found afterwards.
        bool sameWindow;
    };
    const Reload reloads[] = {
        {"query",
         [] {
             // The filter Qty = 2 leaves only the row 'two', which the checks below expect.
             ExecAction(205, Params({"DB", "T", "Qty = 2"}).data());
         },
         true},
        {"refresh",
         [] {
             ExecAction(273, Params({"DB", "T"}).data());
         },
         true},
        {"reopen",
         [] {
             ExecAction(203, Params({"DB", "T"}).data());
             // Reopening makes a new table object, whose window is a different one, as sameWindow
             // false says.
             ExecAction(202, Params({"DB", "T", "Changed"}).data());
         },
         false},
    };
    for (const Reload& reload : reloads) {
        for (const EventCase& c : EventCases()) {
            SCOPED_TRACE(std::string(c.path) + ", " + reload.what);
            OpenWithSubroutines();
            QPointer<QWidget> window = &t_->Window();
            bool ran = false;
            g_onScript = [&](const std::string& command) {
                if (ran || command != "GoSub \"" + std::string(c.subroutine) + "\"") {
                    return;
                }
                ran = true;
                reload.run();
            };
            c.fire();
            g_onScript = nullptr;
            EXPECT_TRUE(ran);
            EXPECT_EQ(g_vars["[vrnError]"], "");
            // Looked up again, because a reopen replaces the object that t_ points to.
            TADOTableForm* now = db_->FindTable("T");
            ASSERT_TRUE(now);
            // The window counts as the same only if it survived and is the one the current table
            // owns.
            EXPECT_EQ(!window.isNull() && &now->Window() == window.data(), reload.sameWindow);
            EXPECT_NE(Var("Name"), "") << "the reloaded table is positioned on a record";
            if (std::string(reload.what) == "query") {
                EXPECT_EQ(Var("Name"), "two");
                EXPECT_EQ(now->ADODataSet().RecordCount(), 1);
            }
            // T is closed after every case, so OpenWithSubroutines opens it afresh for the next
            // case.
            ExecAction(203, Params({"DB", "T"}).data());
        }
    }
}

} // namespace
} // namespace kx::plugin
