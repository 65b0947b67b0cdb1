// The navigator bar's delete rules and the field editors of date, time and
// memo columns: what they show and what they store.
#include "plugin/controls/KesDBDateTimePicker.h"
#include "plugin/controls/KesDBMemo.h"
#include "plugin/controls/KesDBNavigator.h"
#include "tests/plugin/controls/ControlsFixture.h"

namespace kx::plugin {
namespace {

// Replaces the navigator's shared confirmation callback with one that counts how often it was
// asked and returns answer_, so deletes run without a dialog.
class NavigatorTest : public kx::test::ControlsFixture {
protected:
    void SetUp() override {
        ControlsFixture::SetUp();
        asked_ = 0;
        KesDBNavigator::Confirm() = [this](const QString&, const QString&) {
            ++asked_;
            return answer_;
        };
    }
    int asked_ = 0;
    bool answer_ = true;
};

// Traced from five records: deleting record 5 leaves four and lands on the new last, N04; deleting
// record 2 (N02) keeps number 2, now N03; deleting record 1 (N01) keeps number 1, again N03.
TEST_F(NavigatorTest, DeleteKeepsTheRecordNumber) {
    Fill(5);
    KesDBNavigator nav(nullptr);
    nav.SetDataSource(&src_);
    struct Case {
        int at;
        int expected; // record number afterwards
        const char* name;
    } cases[] = {{5, 4, "N04"}, {2, 2, "N03"}, {1, 1, "N03"}};
    int left = 5;
    for (const Case& c : cases) {
        ds_.SetRecNo(c.at);
        nav.BtnClick(nbDelete);
        --left;
        EXPECT_EQ(ds_.RecordCount(), left);
        EXPECT_EQ(ds_.RecNo(), c.expected) << c.at;
        EXPECT_EQ(ds_.FieldByName("Name")->AsString(), c.name);
    }
    EXPECT_EQ(asked_, 3);
}

// Each case deletes at most one record: confirming with the answer no asks once and keeps all 3;
// with confirmation off nothing is asked and 2 remain; an empty prompt deletes without asking even
// with confirmation on, leaving 1.
TEST_F(NavigatorTest, ConfirmationRules) {
    Fill(3);
    KesDBNavigator nav(nullptr);
    nav.SetDataSource(&src_);
    int clicks = 0;
    nav.OnClick = [&](NavigateButton) { ++clicks; };
    const QString saved = KesDBNavigator::DeletePrompt();
    EXPECT_EQ(saved, "Delete record?");
    EXPECT_EQ(KesDBNavigator::DeleteTitle(), "Confirm");
    struct Case {
        QString prompt;
        bool confirm, answer;
        int asked, count;
    } cases[] = {{saved, true, false, 1, 3}, {saved, false, true, 0, 2}, {"", true, false, 0, 1}};
    for (const Case& c : cases) {
        KesDBNavigator::DeletePrompt() = c.prompt;
        nav.ConfirmDelete = c.confirm;
        answer_ = c.answer;
        asked_ = 0;
        nav.BtnClick(nbDelete);
        EXPECT_EQ(asked_, c.asked);
        EXPECT_EQ(ds_.RecordCount(), c.count);
    }
    EXPECT_EQ(clicks, 3); // also after a refused delete
    // Puts the shared prompt back so later tests see the default text.
    KesDBNavigator::DeletePrompt() = saved;
}

// Five visible buttons share 120 pixels, giving 24 pixels each.
TEST_F(NavigatorTest, VisibleButtonsShareTheWidth) {
    KesDBNavigator nav(nullptr);
    nav.resize(120, 25);
    nav.SetVisibleButtons(NavBit(nbFirst) | NavBit(nbPrior) | NavBit(nbNext) | NavBit(nbLast) |
                          NavBit(nbRefresh));
    nav.show();
    int shown = 0;
    for (int i = 0; i < kNavButtonCount; ++i) {
        QWidget* b = reinterpret_cast<QWidget*>(nav.Button(NavigateButton(i)));
        if (b->isVisible()) {
            ++shown;
            EXPECT_EQ(b->width(), 24);
        }
    }
    EXPECT_EQ(shown, 5);
}

class FieldEditorTest : public kx::test::ControlsFixture {};

// A date with a time part puts the data set into edit mode and is stored at midnight UTC; the
// Delete key then makes the field null, and the next record, whose Born was never set, shows blank
// too.
TEST_F(FieldEditorTest, DatePickerShowsBlankAndStoresTheDatePart) {
    Fill(2);
    KesDBDateTimePicker picker(nullptr);
    picker.SetKind(dtkDate);
    picker.SetDataSource(&src_);
    picker.SetDataField("Born");
    EXPECT_TRUE(picker.Blank());
    picker.setDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 14, 15), Qt::UTC));
    EXPECT_EQ(ds_.State(), kx::dataset::dsEdit);
    ds_.Post();
    EXPECT_EQ(ds_.FieldByName("Born")->AsDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(picker.Blank());
    // Delete clears the field.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&picker, &del);
    EXPECT_TRUE(ds_.FieldByName("Born")->IsNull());
    ds_.Post();
    ds_.Next();
    EXPECT_TRUE(picker.Blank());
}

// The cases run in order on one record without posting; each writes its time onto the picker's
// zero date, and midnight is stored as null rather than as a time.
TEST_F(FieldEditorTest, TimePickerStoresTheTimeAndMidnightAsNull) {
    Fill(1);
    KesDBDateTimePicker picker(nullptr);
    picker.SetKind(dtkTime);
    picker.SetDataSource(&src_);
    picker.SetDataField("Born");
    struct Case {
        QTime time;
        bool null;
    } cases[] = {{QTime(8, 30), false}, {QTime(0, 0), true}, {QTime(23, 59, 59), false}};
    for (const Case& c : cases) {
        picker.setTime(c.time); // a time picker changes only the time
        kx::dataset::Field* f = ds_.FieldByName("Born");
        ASSERT_EQ(f->IsNull(), c.null);
        if (!c.null) {
            EXPECT_EQ(f->AsDateTime().toString(Qt::ISODate).toStdString(),
                      QDateTime(KesDBDateTimePicker::ZeroDateTime().date(), c.time, Qt::UTC)
                          .toString(Qt::ISODate)
                          .toStdString());
        }
    }
}

// The memo follows the current record: the first shows the note, the second is empty, a typed key
// starts editing, and detaching the data source clears the text.
TEST_F(FieldEditorTest, MemoShowsAndStoresItsField) {
    Fill(2);
    ds_.Edit();
    ds_.FieldByName("Note")->SetAsString("first note");
    ds_.Post();
    KesDBMemo memo(nullptr);
    memo.SetDataSource(&src_);
    memo.SetDataField("Note");
    EXPECT_EQ(memo.toPlainText(), "first note");
    ds_.Next();
    EXPECT_EQ(memo.toPlainText(), "");
    memo.show();
    memo.setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&memo, &key);
    EXPECT_EQ(ds_.State(), kx::dataset::dsEdit);
    ds_.Post();
    EXPECT_EQ(ds_.FieldByName("Note")->AsString(), "a");
    ds_.First();
    EXPECT_EQ(memo.toPlainText(), "first note");
    memo.SetDataSource(nullptr);
    EXPECT_EQ(memo.toPlainText(), "");
}

} // namespace
} // namespace kx::plugin
