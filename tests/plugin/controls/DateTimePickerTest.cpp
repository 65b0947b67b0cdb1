// The date picker used as a person would: its drop-down calendar, dates typed
// in the order of the user's locale, and a blank for an empty field. A
// screenshot of the picker with its calendar open goes to KX_TEST_ARTIFACT_DIR.
#include "platform/dataset/DateTimeFormat.h"
#include "plugin/controls/KesDBDateTimePicker.h"
#include "plugin/controls/KesDBGrid.h"
#include "tests/plugin/controls/ControlsFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTest>

namespace kx::plugin {
namespace {

struct LocaleGuard {
    explicit LocaleGuard(const char* name) { QLocale::setDefault(QLocale(QString(name))); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

class DateTimePickerTest : public kx::test::ControlsFixture {
protected:
    void Make() {
        picker_ = std::make_unique<KesDBDateTimePicker>(nullptr);
        picker_->SetKind(dtkDate);
        picker_->SetDataSource(&src_);
        picker_->SetDataField("Born");
        picker_->resize(160, 26);
        picker_->show();
        QApplication::processEvents();
    }
    QString Shown() const { return picker_->findChild<QLineEdit*>()->text(); }
    kx::dataset::Field* Born() { return ds_.FieldByName("Born"); }
    std::unique_ptr<KesDBDateTimePicker> picker_;
};

// The picker and its open calendar in one picture.
void SaveWithCalendar(QWidget* picker, QWidget* popup, const QString& name) {
    const QString dir = QStringLiteral(KX_TEST_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QPixmap top = picker->grab();
    const QPixmap drop = popup->grab();
    QImage image(qMax(top.width(), drop.width()), top.height() + drop.height(),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPixmap(0, 0, top);
    p.drawPixmap(0, top.height(), drop);
    p.end();
    EXPECT_TRUE(image.save(QDir(dir).filePath(name)));
}

// A blank field opens the calendar on today's month; clicking a day stores
// that date and closes the calendar, and the picker then shows it as the
// grid would.
TEST_F(DateTimePickerTest, CalendarPickStoresTheDay) {
    LocaleGuard guard("en_GB");
    Fill(2);
    Make();
    ASSERT_TRUE(Born()->IsNull());
    EXPECT_TRUE(picker_->Blank());
    EXPECT_EQ(Shown().trimmed(), "");

    QTest::mouseClick(picker_.get(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(picker_->width() - 8, picker_->height() / 2));
    QCalendarWidget* calendar = picker_->calendarWidget();
    ASSERT_TRUE(calendar->isVisible()) << "the arrow drops the calendar down";
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    EXPECT_EQ(calendar->selectedDate(), today);
    EXPECT_TRUE(Born()->IsNull()) << "opening the calendar picks nothing";
    SaveWithCalendar(picker_.get(), calendar->window(), "date-picker-calendar-open.png");

    auto* view = calendar->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QModelIndex fifteenth;
    for (int r = 1; r < view->model()->rowCount() && !fifteenth.isValid(); ++r) {
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QModelIndex i = view->model()->index(r, c);
            if (i.data().toString() == "15") {
                fifteenth = i;
                break;
            }
        }
    }
    ASSERT_TRUE(fifteenth.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(fifteenth).center());
    const QDate picked(today.year(), today.month(), 15);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(ds_.State(), kx::dataset::dsEdit);
    EXPECT_EQ(Born()->AsDateTime(), QDateTime(picked, QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(picker_->Blank());
    EXPECT_EQ(Shown(), picked.toString("dd/MM/yyyy"));

    // Opened again on a date, the calendar shows that date.
    QTest::mouseClick(picker_.get(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(picker_->width() - 8, picker_->height() / 2));
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), picked);
    SaveWithCalendar(picker_.get(), calendar->window(), "date-picker-calendar-on-date.png");
    QTest::keyClick(calendar->window(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
}

// Typed into an empty field, a date is read in the order of the user's locale
// and shown back in that order; the grid shows the field in the same order.
TEST_F(DateTimePickerTest, TypedDatesFollowTheLocale) {
    struct Case {
        const char* locale;
        const char* typed;
        const char* shown;
        QDate date;
    } cases[] = {
        // comma decimal, day first, dots; a first digit that may start two
        {"de_DE", "25.03.2024", "25.03.2024", QDate(2024, 3, 25)},
        {"en_GB", "05/03/2024", "05/03/2024", QDate(2024, 3, 5)}, // day first
        {"en_GB", "5/3/2024", "05/03/2024", QDate(2024, 3, 5)},   // short parts
        {"en_US", "3/5/2024", "3/5/2024", QDate(2024, 3, 5)},     // month first
    };
    Fill(4);
    for (const Case& c : cases) {
        LocaleGuard guard(c.locale);
        Make();
        ASSERT_TRUE(picker_->Blank()) << c.locale;
        picker_->setFocus();
        QTest::keyClicks(picker_.get(), c.typed);
        ds_.Post();
        EXPECT_EQ(Born()->AsDateTime(), QDateTime(c.date, QTime(0, 0), Qt::UTC)) << c.typed;
        EXPECT_EQ(Shown(), c.shown) << c.locale;
        // The grid's text of the field: the same order and separators.
        const QString grid = Born()->DisplayText();
        EXPECT_TRUE(QString(c.shown).startsWith(grid.left(grid.size() - 2)))
            << c.locale << " grid shows " << grid.toStdString();
        ds_.Next();
        picker_.reset();
    }
}

// As the grid's cell editor: F2 on a date cell puts the picker over the cell
// with the focus; the typed date reaches the field and Enter posts it.
TEST_F(DateTimePickerTest, GridCellEditorTakesATypedDate) {
    LocaleGuard guard("de_DE");
    Fill(2);
    QWidget owner;
    owner.resize(420, 200);
    KesDBGrid grid(&owner);
    grid.setGeometry(0, 0, 420, 160);
    grid.SetDataSource(&src_);
    auto* picker = new KesDBDateTimePicker(&owner);
    picker->setObjectName("_Born");
    picker->SetKind(dtkDate);
    picker->SetDataSource(&src_);
    picker->SetDataField("Born");
    picker->hide();
    grid.EditControls().push_back({"_Born", "Born", fcCellSize, QSize()});
    grid.PostOnEnter = true;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    grid.setFocus();
    grid.SetSelectedIndex(grid.ColumnOfField("Born"));
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_EQ(grid.AttachedControl(), picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(picker->Blank());
    ASSERT_EQ(QApplication::focusWidget(), picker);
    QTest::keyClicks(QApplication::focusWidget(), "24.12.2025");
    EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), "24.12.2025");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ds_.State(), kx::dataset::dsBrowse);
    EXPECT_EQ(Born()->AsDateTime(), QDateTime(QDate(2025, 12, 24), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(Born()->DisplayText(), "24.12.25");
    EXPECT_FALSE(picker->isVisible());
    grid.SetDataSource(nullptr);
    picker->SetDataSource(nullptr);
}

} // namespace
} // namespace kx::plugin
