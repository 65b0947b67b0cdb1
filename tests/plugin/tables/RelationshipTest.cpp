// Master-detail relationships, value lists and the pop-up value list, through
// the test host.
#include "tests/plugin/tables/PluginFixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

using kx::test::PluginFixture;

// Orders and Lines are opened for every test; Clients is only created here, so the value-list and
// pop-up tests open it themselves and ListTableMustBeOpen can find it closed. Lines holds two rows
// for order 1 and one row each for orders 2 and 3, so a working link shows 2, 1 or 1 rows, and an
// unfiltered Lines shows 4.
class RelationshipTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // The data is chosen for edge cases: Orders row 2 and Lines row 3 carry a double quote in
        // Code, Orders row 3 has a NULL Num, and Lines row 2 has Code 'Z', which matches no order.
        Sql({"CREATE TABLE Orders (ID COUNTER PRIMARY KEY, Code TEXT(20), Num INTEGER, "
             "ClientID INTEGER)",
             "INSERT INTO Orders (Code, Num, ClientID) VALUES ('A', 1, 1)",
             "INSERT INTO Orders (Code, Num, ClientID) VALUES ('a\"b', 2, 2)",
             "INSERT INTO Orders (Code, Num, ClientID) VALUES ('C', NULL, 3)",
             "CREATE TABLE Lines (ID COUNTER PRIMARY KEY, OrderID INTEGER, Code TEXT(20), "
             "Item TEXT(20))",
             "INSERT INTO Lines (OrderID, Code, Item) VALUES (1, 'A', 'x')",
             "INSERT INTO Lines (OrderID, Code, Item) VALUES (1, 'Z', 'y')",
             "INSERT INTO Lines (OrderID, Code, Item) VALUES (2, 'a\"b', 'z')",
             "INSERT INTO Lines (OrderID, Code, Item) VALUES (3, 'C', 'w')",
             "CREATE TABLE Clients (ID COUNTER PRIMARY KEY, Name TEXT(20))",
             "INSERT INTO Clients (Name) VALUES ('Ann')",
             "INSERT INTO Clients (Name) VALUES ('Bob')",
             "INSERT INTO Clients (Name) VALUES ('Cid')"});
        Open();
        Exec("vrnOpenTable", {"DB", "Orders", ""});
        Exec("vrnOpenTable", {"DB", "Lines", ""});
        ASSERT_EQ(Error(), "");
    }
    // Orders is always the master and Lines the detail. The optional last parameter is passed
    // through unchanged; TextValuesWithQuotesAndASelectList uses it as a field list ("ID, Item").
    void Link(const std::string& mf, const std::string& df, const std::string& select = "") {
        Exec("vrnDefineRelationship", {"DB", "Orders", mf, "Lines", df, select});
    }
    // $RecCount is the number of rows the detail currently shows after the link has filtered it,
    // not the number of rows in the table.
    std::string LineCount() const { return Var("DB.Lines.$RecCount"); }
};

// Trace: order 1 gives lines x and y, vrnNext moves to order 2 and gives z, and vrnLast moves to
// order 3 and gives w. The detail is refreshed on each move of the master.
TEST_F(RelationshipTest, DetailFollowsTheMaster) {
    Link("ID", "OrderID");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Column("Lines", "Item"), (std::vector<std::string>{"x", "y"}));
    Exec("vrnNext", {"DB", "Orders"});
    EXPECT_EQ(Column("Lines", "Item"), (std::vector<std::string>{"z"}));
    Exec("vrnLast", {"DB", "Orders"});
    EXPECT_EQ(Column("Lines", "Item"), (std::vector<std::string>{"w"}));
}

// Defining the same pair again, spelled in other letter cases, must leave Lines on record 2, which
// shows it was not refreshed. The Code pair is then added to ID/OrderID, so order 1 (Code 'A')
// keeps only line x; line y has OrderID 1 but Code 'Z'.
TEST_F(RelationshipTest, SamePairTwiceDoesNotRefreshASecondPairJoinsWithAnd) {
    Link("ID", "OrderID");
    Exec("vrnNext", {"DB", "Lines"});
    ASSERT_EQ(Var("DB.Lines.$RecNum"), "2");
    Link("id", "orderid"); // the same pair in other letter cases
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Var("DB.Lines.$RecNum"), "2");
    Link("Code", "Code");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Column("Lines", "Item"), (std::vector<std::string>{"x"}));
}

// Order 1 has Num 1, so the lines with OrderID 1 show (2 rows). The last order has a NULL Num,
// which must give an empty detail and no error.
TEST_F(RelationshipTest, NullLinkValueShowsNoRows) {
    Link("Num", "OrderID");
    EXPECT_EQ(LineCount(), "2");
    Exec("vrnLast", {"DB", "Orders"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(LineCount(), "0");
}

TEST_F(RelationshipTest, TextValuesWithQuotesAndASelectList) {
    Link("Code", "Code", "ID, Item");
    Exec("vrnNext", {"DB", "Orders"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Column("Lines", "Item"), (std::vector<std::string>{"z"}));
    EXPECT_EQ(Var("DB.Lines.ID"), "3");
}

TEST_F(RelationshipTest, ValuesThatLookLikePlaceholdersStayAsTheyAre) {
    Exec("vrnExecSQL", {"DB", "UPDATE Orders SET Code = '%1%' WHERE ID = 1", ""});
    Exec("vrnExecSQL", {"DB", "UPDATE Lines SET Code = '%1%' WHERE ID = 1", ""});
    Exec("vrnShowAll", {"DB", "Orders"});
    Exec("vrnShowAll", {"DB", "Lines"});
    Link("Code", "Code");
    Link("ID", "OrderID");
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Column("Lines", "Item"), (std::vector<std::string>{"x"}));
}

// Ending a relationship that was never defined sets an error and leaves all 4 rows. After a real
// relationship ends, Lines shows 4 rows again and no longer follows moves of the master.
TEST_F(RelationshipTest, EndRelationshipShowsAllRows) {
    Exec("vrnEndRelationship", {"DB", "Orders", "Lines"});
    EXPECT_EQ(Error(), "Master-detail relationship does not exist.");
    EXPECT_EQ(LineCount(), "4");
    Link("ID", "OrderID");
    ASSERT_EQ(LineCount(), "2");
    Exec("vrnEndRelationship", {"DB", "Orders", "Lines"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(LineCount(), "4");
    Exec("vrnNext", {"DB", "Orders"}); // no longer followed
    EXPECT_EQ(LineCount(), "4");
}

// An empty expected error means the definition is accepted. The cases cover type pairs (Integer
// with Char and AutoInc with Integer are accepted, Char with Integer is rejected), the same table
// on both sides, unknown fields and a table that is not open.
TEST_F(RelationshipTest, DefinitionErrorsChangeNothing) {
    struct Case {
        std::vector<std::string> params;
        const char* error;
    };
    const Case cases[] = {
        {{"Orders", "Num", "Lines", "Code"}, ""},   // Integer to Char is accepted
        {{"Orders", "ID", "Lines", "OrderID"}, ""}, // AutoInc to Integer
        {{"Orders", "Code", "Lines", "OrderID"},
         "Master and detail field data types do not match."},
        {{"Orders", "ID", "Orders", "ID"}, "Master and detail tables must be different."},
        {{"Orders", "Nope", "Lines", "OrderID"}, "Nope is not a valid field name."},
        {{"Orders", "ID", "Lines", "Gone"}, "Gone is not a valid field name."},
        {{"Orders", "ID", "Nowhere", "ID"}, "The table Nowhere is not open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The parameters are built as DB, master table, master field, detail table, detail field,
        // and then an empty select list.
        std::vector<std::string> params{"DB"};
        params.insert(params.end(), c.params.begin(), c.params.end());
        params.push_back("");
        Exec("vrnDefineRelationship", params);
        EXPECT_EQ(Error(), c.error);
        // Only rejected definitions must leave Lines unfiltered. The vrnEndRelationship call after
        // each case removes any accepted link so the next case starts clean; when nothing was
        // linked, its own error is replaced by the next case's define.
        if (*c.error) {
            EXPECT_EQ(LineCount(), "4");
        }
        Exec("vrnEndRelationship", {"DB", "Orders", "Lines"});
    }
}

// First half: Lines is closed while linked, and moving the master must not raise an error. Once
// Lines is reopened, it stays unfiltered (4) as Orders moves. Second half: the link is made on
// order 3 (1 row). Closing the master then ends it, so vrnShowAll and moving Lines give 4 rows.
TEST_F(RelationshipTest, ClosingEitherTableEndsTheRelationship) {
    Link("ID", "OrderID");
    Exec("vrnCloseTable", {"DB", "Lines"});
    Exec("vrnNext", {"DB", "Orders"});
    EXPECT_EQ(Error(), "");
    Exec("vrnOpenTable", {"DB", "Lines", ""});
    Exec("vrnNext", {"DB", "Orders"});
    EXPECT_EQ(LineCount(), "4");

    Link("ID", "OrderID");
    ASSERT_EQ(LineCount(), "1");
    Exec("vrnCloseTable", {"DB", "Orders"});
    Exec("vrnShowAll", {"DB", "Lines"});
    Exec("vrnNext", {"DB", "Lines"});
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(LineCount(), "4");
}

// Each table is made the other's master. Moving Lines then refreshes Orders, which would refresh
// Lines again; the test expects this to finish with no error.
TEST_F(RelationshipTest, TablesThatAreEachOthersDetailDoNotLoop) {
    Link("ID", "OrderID");
    Exec("vrnDefineRelationship", {"DB", "Lines", "OrderID", "Orders", "ID", ""});
    EXPECT_EQ(Error(), "");
    Exec("vrnNext", {"DB", "Lines"});
    EXPECT_EQ(Error(), "");
}

// ------------------------------------------------------------------ value lists

// A page object the table window can be shown in.
class ValueListTest : public RelationshipTest {
protected:
    // The page's native window id is registered with the host as the object "Page", and
    // vrnShowGrid places the Orders grid in it. Clients is opened here because it is the list
    // table.
    void SetUp() override {
        RelationshipTest::SetUp();
        page_ = std::make_unique<QWidget>();
        page_->resize(400, 300);
        page_->show();
        host_->objectWindows["Page"] = std::to_string(page_->winId());
        Exec("vrnOpenTable", {"DB", "Clients", ""});
        Exec("vrnShowGrid", {"DB", "Orders", "Page"});
        ASSERT_EQ(Error(), "");
    }
    // The host, which holds the plug-in, is released while the page that contains the plug-in's
    // widgets still exists. The page is released after it.
    void TearDown() override {
        host_.reset();
        page_.reset();
        RelationshipTest::TearDown();
    }
    // The value list of field ClientID is found as a combo box named "_ClientID" among all
    // descendants of the page.
    QList<QComboBox*> Combos() const { return page_->findChildren<QComboBox*>("_ClientID"); }
    std::unique_ptr<QWidget> page_;
};

// The combo lists the three clients in order (index 1 is Bob) and shows Ann, because order 1 has
// ClientID 1. Activating index 2 writes Cid's key, 3, into the field. The save and the move away
// and back confirm the value was stored, and the Clients position stays at record 1.
TEST_F(ValueListTest, ComboStoresThePickedKey) {
    Exec("vrnDefineValueList", {"DB", "Orders", "ClientID", "Clients", "ID", "Name"});
    EXPECT_EQ(Error(), "");
    ASSERT_EQ(Combos().size(), 1);
    QComboBox* combo = Combos().front();
    combo->show();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "Bob");
    EXPECT_EQ(combo->currentText(), "Ann"); // order 1 belongs to client 1
    emit combo->activated(2);
    EXPECT_EQ(Var("DB.Orders.ClientID"), "3");
    Exec("vrnSaveEdits", {"DB", "Orders"});
    Exec("vrnNext", {"DB", "Orders"});
    Exec("vrnFirst", {"DB", "Orders"});
    EXPECT_EQ(Var("DB.Orders.ClientID"), "3");
    EXPECT_EQ(Var("DB.Clients.$RecNum"), "1"); // the list table stays where it was
}

// The second definition uses ID as the display field and must replace the first combo, not add
// another. After vrnQuery "ID > 1", the current order is 2, so the combo shows "2". Index 0 stores
// key 1.
TEST_F(ValueListTest, RedefiningReplacesTheComboAndItSurvivesARequery) {
    Exec("vrnDefineValueList", {"DB", "Orders", "ClientID", "Clients", "ID", "Name"});
    Exec("vrnDefineValueList", {"DB", "Orders", "ClientID", "Clients", "ID", "ID"});
    ASSERT_EQ(Combos().size(), 1);
    Exec("vrnQuery", {"DB", "Orders", "ID > 1"});
    ASSERT_EQ(Error(), "");
    QComboBox* combo = Combos().front();
    combo->show();
    EXPECT_EQ(combo->currentText(), "2"); // list field ID now, order 2's client
    emit combo->activated(0);
    EXPECT_EQ(Var("DB.Orders.ClientID"), "1");
}

// Scripts write field names in any case: the list is the field's all the same,
// one per field, and still bound after the next statement load.
TEST_F(ValueListTest, FieldNamedInAnotherCaseKeepsItsListAfterARequery) {
    // Two spellings of the same field must produce a single list bound to ClientID.
    Exec("vrnDefineValueList", {"DB", "Orders", "clientid", "Clients", "ID", "Name"});
    Exec("vrnDefineValueList", {"DB", "Orders", "CLIENTID", "Clients", "ID", "Name"});
    ASSERT_EQ(Error(), "");
    Exec("vrnQuery", {"DB", "Orders", "ID > 1"});
    ASSERT_EQ(Error(), "");
    QList<QComboBox*> combos;
    // The combo's object name is compared without regard to case, because it may follow any of the
    // spellings.
    for (QComboBox* c : page_->findChildren<QComboBox*>()) {
        if (c->objectName().compare("_ClientID", Qt::CaseInsensitive) == 0) {
            combos << c;
        }
    }
    ASSERT_EQ(combos.size(), 1);
    QComboBox* combo = combos.front();
    combo->show();
    EXPECT_EQ(combo->currentText(), "Bob"); // order 2's client
    emit combo->activated(0);
    EXPECT_EQ(Var("DB.Orders.ClientID"), "1");
}

// ------------------------------------------------------------------ pop-up value list

class PopupTest : public RelationshipTest {
protected:
    // Returns null once the pop-up form is hidden, which Popup checks after the action returns.
    static QWidget* Form() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "PopupValueListForm" && w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // Returns null if the child "DBListBox" is missing or is not a QListWidget.
    static QListWidget* List(QWidget* form) {
        return qobject_cast<QListWidget*>(form->findChild<QWidget*>("DBListBox"));
    }
    // Runs vrnPopupValueList on Clients; `during` runs while the pop-up is up.
    void Popup(const std::string& options, std::function<void(QWidget&, QListWidget&)> during) {
        // vrnPopupValueList does not return while the pop-up is up. The zero-delay timer fires
        // from the event processing that happens meanwhile, so `during` sees the visible form.
        // `ran` proves this happened.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* form = Form();
            QListWidget* list = form ? List(form) : nullptr;
            // If no list is found, the test fails. When a form is shown, Escape is sent so the
            // pop-up closes and Exec can return.
            if (!form || !list) {
                ADD_FAILURE() << "no pop-up shown";
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                if (form) {
                    QCoreApplication::sendEvent(&other_, &esc);
                }
                return;
            }
            ran = true;
            during(*form, *list);
        });
        // The parameters are the list table, key field, display field, options and the variable
        // that receives the picked key.
        Exec("vrnPopupValueList", {"DB", "Clients", "ID", "Name", options, "Picked"});
        EXPECT_TRUE(ran);
        EXPECT_EQ(Form(), nullptr); // hidden again
    }
    void SendKey(QObject* to, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &e);
    }
    // The number of rows that fit is the list's inner height (its height minus the frame on both
    // sides) divided by the height of one row.
    static int VisibleRows(QListWidget& list) {
        return (list.height() - 2 * list.frameWidth()) / list.sizeHintForRow(0);
    }
    // The application must exist before the widget member below, also when
    // this is the only test the process runs.
    QApplication& app_ = kx::test::TestApp();
    QWidget other_; // a window of the host that gets clicks and keys
};

// Picked "2" preselects Bob. Down moves to Cid, and Return stores Cid's key 3. In the second
// pop-up, Up followed by Escape must leave 3 and set no error.
TEST_F(PopupTest, EnterStoresTheHighlightedKeyEscapeLeavesTheVariable) {
    Exec("vrnOpenTable", {"DB", "Clients", ""});
    host_->variables["Picked"] = "2";
    Popup("", [&](QWidget&, QListWidget& list) {
        EXPECT_EQ(list.currentItem()->text(), "Bob"); // preselected from the variable
        SendKey(&other_, Qt::Key_Down);               // keys of other windows go to the list
        SendKey(&other_, Qt::Key_Return);
    });
    EXPECT_EQ(Var("Picked"), "3");
    Popup("", [&](QWidget&, QListWidget&) {
        SendKey(&other_, Qt::Key_Up);
        SendKey(&other_, Qt::Key_Escape);
    });
    EXPECT_EQ(Var("Picked"), "3");
    EXPECT_EQ(Error(), "");
}

// A press and release at the centre of row 0 (Ann) stores key 1. A press on another window closes
// the pop-up and leaves Picked unchanged.
TEST_F(PopupTest, ClickInTheListPicksClickOutsideCancels) {
    Exec("vrnOpenTable", {"DB", "Clients", ""});
    host_->variables["Picked"] = "";
    Popup("", [&](QWidget&, QListWidget& list) {
        const QPoint at = list.visualItemRect(list.item(0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &press);
        QCoreApplication::sendEvent(list.viewport(), &release);
    });
    EXPECT_EQ(Var("Picked"), "1");
    Popup("", [&](QWidget&, QListWidget&) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&other_, &press);
    });
    EXPECT_EQ(Var("Picked"), "1");
}

// The inner block ends the lifetime of the second connection before the plug-in opens Many. Many
// has 50 rows, which is more than the design row count.
TEST_F(PopupTest, RowCountAndWidthOptions) {
    Sql({"CREATE TABLE Many (ID COUNTER PRIMARY KEY, Name TEXT(20))"});
    {
        kx::data::Connection c;
        c.open(Jet());
        for (int i = 0; i < 50; ++i) {
            c.execute(QStringLiteral("INSERT INTO Many (Name) VALUES ('n%1')").arg(i));
        }
    }
    Exec("vrnOpenTable", {"DB", "Clients", ""});
    Exec("vrnOpenTable", {"DB", "Many", ""});
    struct Case {
        const char* table;
        const char* options;
        int rows;
        int width;
    };
    // The defaults are 10 rows and a width of 182; Clients has only 3 records, so 3 rows show.
    // Non-integer options give 10 rows and a width of 150. "RowCount= 20" is not trimmed, so it
    // gives the defaults.
    const Case cases[] = {
        {"Clients", "", 3, 182}, // fewer records than the design rows
        {"Many", "", 10, 182},   // the design row count
        {"Many", "RowCount=20;Width=250", 20, 250},
        {"Many", "RowCount=x;Width=y", 10, 150}, // not integers
        {"Many", "RowCount= 20", 10, 182},       // read untrimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.options);
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* form = Form();
            ASSERT_NE(form, nullptr);
            QListWidget* list = List(form);
            ran = true;
            EXPECT_EQ(VisibleRows(*list), c.rows);
            EXPECT_EQ(form->width(), c.width);
            // The list must fill the form's height exactly.
            EXPECT_EQ(form->height(), list->height());
            SendKey(&other_, Qt::Key_Escape);
        });
        Exec("vrnPopupValueList", {"DB", c.table, "ID", "Name", c.options, "Picked"});
        EXPECT_TRUE(ran);
    }
}

// A position near the right and bottom edges of the work area must be moved back so the form ends
// at those edges. A position that fits must be kept as given.
TEST_F(PopupTest, StaysInsideTheWorkArea) {
    Exec("vrnOpenTable", {"DB", "Clients", ""});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Popup("Left=" + std::to_string(area.right() - 10) + ";Top=" + std::to_string(area.bottom()),
          [&](QWidget& form, QListWidget&) {
              EXPECT_EQ(form.geometry().right(), area.right());
              EXPECT_EQ(form.geometry().bottom(), area.bottom());
              SendKey(&other_, Qt::Key_Escape);
          });
    Popup("Left=20;Top=30", [&](QWidget& form, QListWidget&) {
        EXPECT_EQ(form.pos(), QPoint(20, 30));
        SendKey(&other_, Qt::Key_Escape);
    });
}

// With Clients closed, the action must set the error and leave the target variable unchanged.
TEST_F(PopupTest, ListTableMustBeOpen) {
    host_->variables["Picked"] = "keep";
    Exec("vrnPopupValueList", {"DB", "Clients", "ID", "Name", "", "Picked"});
    EXPECT_EQ(Error(), "The table Clients is not open.");
    EXPECT_EQ(Var("Picked"), "keep");
}

} // namespace
