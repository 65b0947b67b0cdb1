// Exceptions thrown inside event handlers of the plug-in's own widgets end in
// the usual error report ([vrnError]) and never reach Qt's event loop (here:
// the test's sendEvent, which would let them through to the test).
#include "plugin/controls/KesDBDateTimePicker.h"
#include "tests/plugin/controls/GridFixture.h"
#include "tests/support/InProcessHost.h"

#include <QLineEdit>

namespace kx::plugin {
namespace {

using kx::test::g_vars;

class EventGuardTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        kx::test::InstallInProcessHost(); // errors go to [vrnError], no message box
    }
    void TearDown() override {
        grid_.reset();
        GridTest::TearDown();
        Host() = HostLink{};
    }
    // Sends e to w; false when an exception came out of the handler.
    static bool Deliver(QWidget* w, QEvent& e) {
        try {
            QApplication::sendEvent(w, &e);
            return true;
        } catch (...) {
            return false;
        }
    }
};

TEST_F(EventGuardTest, PickListTextOnANumericColumn) {
    Make(2);
    const int qty = Column("Qty");
    grid_->Columns()[size_t(qty)].pickList = {"One", "Two"};
    grid_->SetSelectedIndex(qty);
    grid_->ShowEditor();
    QLineEdit* editor = grid_->InplaceEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    QKeyEvent t(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "T");
    EXPECT_TRUE(Deliver(editor, t));
    EXPECT_NE(g_vars["[vrnError]"], "");
    ds_.Cancel();
    EXPECT_EQ(ds_.FieldByName("Qty")->AsString(), "1");
    // The grid goes on working.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(Deliver(grid_.get(), down));
    EXPECT_EQ(ds_.RecNo(), 2);
}

TEST_F(EventGuardTest, DateTimePickerOnAReadOnlyDataSet) {
    Fill(2);
    ds_.Close();
    // A computed column makes the result read-only.
    ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(
        conn_.openRecordSet("SELECT ID, Born, Qty + 1 AS Next FROM T")));
    ASSERT_FALSE(ds_.CanModify());
    KesDBDateTimePicker picker(nullptr);
    picker.SetKind(dtkDate);
    picker.SetDataSource(&src_);
    picker.SetDataField("Born");
    picker.show();
    struct Case {
        const char* name;
        std::function<bool()> send;
        bool reported; // refused quietly (a beep) when false
    };
    const Case cases[] = {
        {"arrow key",
         [&] {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             return Deliver(&picker, k);
         },
         true},
        {"up key on a section",
         [&] {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
             return Deliver(&picker, k);
         },
         false},
        {"click",
         [&] {
             const QPointF at(5, 5);
             QMouseEvent m(QEvent::MouseButtonPress, at, picker.mapToGlobal(at), Qt::RightButton,
                           Qt::RightButton, Qt::NoModifier);
             return Deliver(&picker, m);
         },
         true},
    };
    for (const Case& c : cases) {
        g_vars["[vrnError]"] = "";
        EXPECT_TRUE(c.send()) << c.name;
        EXPECT_EQ(g_vars["[vrnError]"] != "", c.reported) << c.name;
        EXPECT_EQ(ds_.State(), kx::dataset::dsBrowse) << c.name;
    }
}

TEST_F(EventGuardTest, PaintingOverAServerCursorWhoseRowsAreGone) {
    for (int i = 1; i <= 30; ++i) {
        conn_.execute(QString("INSERT INTO T (Name, Qty) VALUES ('S%1', %1)").arg(i));
    }
    ds_.Close();
    ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(
        conn_.openTable("T", kx::data::CursorLocation::Server)));
    grid_ = std::make_unique<KesDBGrid>(nullptr);
    grid_->resize(420, 160);
    grid_->SetDataSource(&src_);
    grid_->show();
    QApplication::processEvents();
    ASSERT_EQ(ds_.FieldByName("Name")->AsString(), "S1");
    // The table goes away under the open cursor: fetching the next page fails.
    kx::data::Connection other;
    other.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.filePath("c.mdb"));
    other.execute("DROP TABLE T");
    other.close();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(Deliver(grid_.get(), end));
    bool painted = true;
    try {
        Shot();
    } catch (...) {
        painted = false;
    }
    EXPECT_TRUE(painted);
    EXPECT_NE(g_vars["[vrnError]"], "");
}

} // namespace
} // namespace kx::plugin
