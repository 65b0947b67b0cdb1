// Edit masks while typing in the grid's cell editor: characters that do not
// fit are refused, case rules apply, the field receives what the mask keeps,
// and a required part left empty is refused when the cell is left.
#include "tests/plugin/controls/GridFixture.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/QtPrinters.h"

#include <QLineEdit>
#include <QTest>

namespace kx::plugin {
namespace {

class EditMaskInputTest : public GridTest {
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
    // Opens the editor on the Name cell of the first row and types keys.
    QLineEdit* TypeIntoName(const QString& mask, const char* keys) {
        ds_.FieldByName("Name")->SetEditMask(mask);
        grid_->setFocus();
        grid_->SetSelectedIndex(Column("Name"));
        QTest::keyClick(grid_.get(), Qt::Key_F2);
        QLineEdit* editor = grid_->InplaceEditor();
        EXPECT_TRUE(grid_->EditorMode());
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->setCursorPosition(0);
        QTest::keyClicks(editor, keys);
        return editor;
    }
};

TEST_F(EditMaskInputTest, MaskedCellTakesOnlyFittingCharacters) {
    struct Case {
        const char* mask;
        const char* typed;
        const char* shown; // the editor, blanks included
        const char* value; // the field after posting
    } cases[] = {
        {"(000) 000-0000;0;_", "a5b55x1234567", "(555) 123-4567", "5551234567"},
        {"(000) 000-0000;1;_", "555) 123-4567", "(555) 123-4567", "(555) 123-4567"},
        {"(000) 000-0000;1;_", "555-1234567", "(555) 123-4567", "(555) 123-4567"}, // no jump
        {">LL-00;1;_", "ab12", "AB-12", "AB-12"},
        {">LL-00;1;_", "1a2b34", "AB-34", "AB-34"},
        {"<LLL;0;*", "XyZ", "xyz", "xyz"},
        {"00999;0;_", "12", "12___", "12"}, // optional digits may stay empty
    };
    Make(3);
    for (const Case& c : cases) {
        QLineEdit* editor = TypeIntoName(c.mask, c.typed);
        EXPECT_EQ(editor->displayText(), c.shown) << c.mask << " " << c.typed;
        QTest::keyClick(grid_.get(), Qt::Key_Down); // leaving the row posts
        EXPECT_EQ(ds_.State(), kx::dataset::dsBrowse) << c.mask;
        QTest::keyClick(grid_.get(), Qt::Key_Up);
        EXPECT_EQ(ds_.FieldByName("Name")->AsString(), c.value) << c.mask << " " << c.typed;
    }
}

// A required position left blank is reported when the row is left, and the
// stored value stays; Escape abandons the edit.
TEST_F(EditMaskInputTest, RequiredPartLeftEmptyIsRefused) {
    Make(3);
    QLineEdit* editor = TypeIntoName("00000;0;_", "12");
    EXPECT_EQ(editor->displayText(), "12___");
    kx::test::g_vars["[vrnError]"] = "";
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    EXPECT_EQ(kx::test::g_vars["[vrnError]"],
              "Invalid input value.  Use escape key to abandon changes");
    EXPECT_EQ(ds_.RecNo(), 1);
    QTest::keyClick(grid_.get(), Qt::Key_Escape);
    QTest::keyClick(grid_.get(), Qt::Key_Escape);
    EXPECT_EQ(ds_.State(), kx::dataset::dsBrowse);
    EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "N01");
}

// The editor starts from the field's value laid into the mask.
TEST_F(EditMaskInputTest, EditorShowsTheValueInTheMask) {
    Make(1);
    ds_.Edit();
    ds_.FieldByName("Name")->SetAsString("5551234567");
    ds_.Post();
    ds_.FieldByName("Name")->SetEditMask("(000) 000-0000;0;_");
    grid_->setFocus();
    grid_->SetSelectedIndex(Column("Name"));
    QTest::keyClick(grid_.get(), Qt::Key_F2);
    EXPECT_EQ(grid_->InplaceEditor()->displayText(), "(555) 123-4567");
    EXPECT_EQ(ds_.FieldByName("Name")->DisplayText(), "(555) 123-4567");
    // Another column without a mask edits freely.
    QTest::keyClick(grid_->InplaceEditor(), Qt::Key_Escape);
    grid_->SetSelectedIndex(Column("City"));
    QTest::keyClick(grid_.get(), Qt::Key_F2);
    EXPECT_TRUE(grid_->InplaceEditor()->inputMask().isEmpty());
}

} // namespace
} // namespace kx::plugin
