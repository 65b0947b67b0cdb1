// Lookup fields: a field that shows the word of another table whose key
// equals this record's key field, in the data set and in the grid, where the
// words drop down and complete what is typed, and choosing one stores its key.
#include "tests/plugin/controls/GridFixture.h"
#include "tests/support/QtPrinters.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace kx::plugin {
namespace {

using kx::dataset::LookupDefinition;

class LookupFieldTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        conn_.execute("CREATE TABLE Q (ID INTEGER, Word TEXT(20))");
        for (const char* row : {"1, 'One'", "2, 'Two'", "3, 'Three'", "4, 'Four'"}) {
            conn_.execute(QString("INSERT INTO Q (ID, Word) VALUES (%1)").arg(row));
        }
        words_.OpenWith(std::shared_ptr<kx::data::RecordSet>(conn_.openTable("Q")));
    }
    void TearDown() override {
        grid_.reset();
        ds_.Close();
        words_.Close();
        GridTest::TearDown();
    }
    void AddWord(bool cached) {
        ds_.AddLookupField("QtyWord", LookupDefinition{"Qty", &words_, "ID", "Word", cached});
    }
    QString Word() { return ds_.FieldByName("QtyWord")->AsString(); }
    int Qty() { return ds_.FieldByName("Qty")->AsInteger(); }
    kx::dataset::DataSet words_;
};

TEST_F(LookupFieldTest, ShowsAndStoresThroughTheKey) {
    AddWord(true);
    Fill(3);
    ASSERT_EQ(ds_.FieldCount(), 8) << "a lookup field is no data field";
    ASSERT_EQ(ds_.LookupFieldCount(), 1);
    EXPECT_TRUE(ds_.FieldByName("QtyWord")->IsLookup());
    EXPECT_EQ(Word(), "One");
    ds_.SetRecNo(3);
    EXPECT_EQ(Word(), "Three");
    ds_.Edit();
    ds_.FieldByName("QtyWord")->SetAsString("four");
    EXPECT_EQ(Qty(), 4);
    EXPECT_EQ(Word(), "Four");
    EXPECT_THROW(ds_.FieldByName("QtyWord")->SetAsString("Five"), kx::dataset::ConvertError);
    ds_.Post();
    EXPECT_EQ(Qty(), 4);
    // A key with no word shows nothing.
    ds_.Edit();
    ds_.FieldByName("Qty")->SetAsInteger(9);
    EXPECT_TRUE(ds_.FieldByName("QtyWord")->IsNull());
    ds_.Cancel();
    // The field comes back when the data set opens again.
    ds_.Close();
    EXPECT_EQ(ds_.FindField("QtyWord"), nullptr);
    ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(conn_.openTable("T")));
    EXPECT_EQ(Word(), "One");
}

TEST_F(LookupFieldTest, CachedReadsOnceLiveReadsEveryTime) {
    AddWord(true);
    ds_.AddLookupField("Live", LookupDefinition{"Qty", &words_, "ID", "Word", false});
    Fill(2);
    EXPECT_EQ(Word(), "One");
    words_.Edit();
    words_.FieldByName("Word")->SetAsString("Uno");
    words_.Post();
    EXPECT_EQ(Word(), "One") << "cached";
    EXPECT_EQ(ds_.FieldByName("Live")->AsString(), "Uno");
    ds_.FieldByName("QtyWord")->RefreshLookupList();
    EXPECT_EQ(Word(), "Uno");
}

// In the grid: typing the first letters of a word completes it and stores
// its key; the drop-down lists the words and a click on one stores its key.
TEST_F(LookupFieldTest, GridCompletesAndDropsDownTheWords) {
    AddWord(true);
    Make(3);
    const int column = Column("QtyWord");
    ASSERT_GE(column, 0) << "the lookup field has its column";
    EXPECT_EQ(grid_->Columns()[size_t(column)].pickList,
              (QStringList{"One", "Two", "Three", "Four"}));
    grid_->setFocus();
    grid_->SetSelectedIndex(column);
    QTest::keyClick(grid_.get(), Qt::Key_F2);
    QLineEdit* editor = grid_->InplaceEditor();
    ASSERT_TRUE(grid_->EditorMode());
    EXPECT_EQ(editor->text(), "One");
    editor->selectAll();
    QTest::keyClicks(editor, "t");
    EXPECT_EQ(editor->text(), "Two");
    EXPECT_EQ(editor->selectedText(), "wo") << "the completed part is selected";
    EXPECT_EQ(Qty(), 2);
    QTest::keyClicks(editor, "h");
    EXPECT_EQ(editor->text(), "Three");
    EXPECT_EQ(Qty(), 3);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    auto* list = grid_->findChild<QListWidget*>();
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_EQ(list->count(), 4);
    QListWidgetItem* four = list->item(3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(four).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor->text(), "Four");
    EXPECT_EQ(Qty(), 4);
    QTest::keyClick(grid_.get(), Qt::Key_Down); // leaving the row posts
    EXPECT_EQ(ds_.State(), kx::dataset::dsBrowse);
    ds_.First();
    EXPECT_EQ(Qty(), 4);
    EXPECT_EQ(Word(), "Four");
}

} // namespace
} // namespace kx::plugin
