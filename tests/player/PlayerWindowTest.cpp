// The player's window driven as a user would: clicks, typing into masked
// entries, list choices, message boxes, the file dialog, page actions, menus,
// and the plug-in calling back into the publication.
#include "TestPublication.h"
#include "player/Player.h"
#include "tests/platform/imaging/PictureFixtures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace kx::player;
using kx::player::test::TestPublication;

namespace {

// Creates one QApplication for all tests in the process the first time it is called, never
// deleting it. argc and argv are static because QApplication keeps referring to them.
void ensureApp() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "player_run_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Answers the next modal dialog once it is open.
void whenModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopping before calling answer keeps a later tick from answering the same dialog
            // again while answer runs.
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start();
}

// Clicks the first child button whose text equals text exactly. If none matches, it records a
// failure and the test goes on.
void pressButton(QWidget* box, const QString& text) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class PlayerWindowTest : public ::testing::Test {
protected:
    // The log path is set before the Player is made so the plug-in sees it. Error dialogs are off,
    // and tests read lastError() instead.
    void SetUp() override {
        ensureApp();
        qputenv("KX_TEST_PLUGIN_LOG", pub.path("plugin.log").toUtf8());
        PlayerOptions o;
        o.publication = pub.writeFolder();
        o.errorDialogs = false;
        player = std::make_unique<Player>(o);
        ASSERT_TRUE(player->start()) << player->lastError().toStdString();
    }
    // The player is destroyed before the variable is unset.
    void TearDown() override {
        player.reset();
        qunsetenv("KX_TEST_PLUGIN_LOG");
    }
    // Looks up a named object on the current page and casts it to T. Gives nullptr when there is
    // no page, no such object, or an object of another type.
    template <class T> T* object(const QString& name) {
        QWidget* w = player->currentPage() ? player->currentPage()->object(name) : nullptr;
        return qobject_cast<T*>(w);
    }
    QString var(const QString& name) { return player->variables().value(name); }

    TestPublication pub;
    std::unique_ptr<Player> player;
};

} // namespace

// Page pictures are decoded once while kept, and no more is kept than the
// cache's size, however many pictures a publication shows.
TEST_F(PlayerWindowTest, PagePicturesAreABoundedCache) {
    PageEnvironment& pages = *player;
    const QString folder = pub.path();
    // A 1024 by 1024 ARGB32 picture takes 4 MiB once decoded.
    const qsizetype eachBytes = 1024 * 1024 * 4;
    // Makes twice as many pictures as the cache can hold, plus two. With a 64 MiB limit, 16 fit
    // and the loop makes 34. Each picture has its own red value, so returning a wrong cached image
    // shows up.
    for (int i = 0; i < 2 * int(player->maxPictureBytes() / eachBytes) + 2; ++i) {
        const QString file = folder + QString("/big%1.png").arg(i);
        QImage big(1024, 1024, QImage::Format_ARGB32);
        big.fill(qRgb(i, 0, 0));
        ASSERT_TRUE(big.save(file));
        ASSERT_EQ(pages.image(file).pixel(0, 0), qRgb(i, 0, 0));
        EXPECT_LE(player->keptPictureBytes(), player->maxPictureBytes());
    }
    // Bounding the cache must not empty it: at least one picture stays kept.
    EXPECT_GE(player->keptPictureBytes(), eachBytes);
}

// Page pictures of every supported type show, told by their content: each
// is saved under a name that says PNG.
TEST_F(PlayerWindowTest, PagePicturesOfEveryTypeShowWhateverTheirName) {
    PageEnvironment& pages = *player;
    int n = 0;
    for (const auto& f : kx::test::pictureFixtures()) {
        SCOPED_TRACE(f.file);
        // Every copy gets a .png name whatever its real type, so each must be recognised by its
        // content.
        const QString file = pub.path() + QString("/picture%1.png").arg(n++);
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(KX_TEST_PICTURES "/") + QLatin1String(f.file), file));
        const QImage image = pages.image(file);
        EXPECT_FALSE(image.isNull());
        // A null image has already failed above; its pixels are not read.
        if (image.isNull()) {
            continue;
        }
        // The middle of each of the four quadrants must lie within the fixture's tolerance of its
        // known colour.
        for (int q = 0; q < 4; ++q) {
            const QColor seen = image.pixelColor(kx::test::quadrantMiddle(image.size(), q));
            EXPECT_LE(kx::test::colourDistance(seen, kx::test::quadrantColours()[q]), f.tolerance)
                << "quadrant " << q << ": " << seen.name().toStdString();
        }
    }
}

TEST_F(PlayerWindowTest, PagesRunTheirEnterAndExitActionsAndHideMenus) {
    EXPECT_EQ(player->currentPage()->pageName(), "Welcome");
    EXPECT_EQ(player->window()->windowTitle(), "Player Test");
    EXPECT_FALSE(player->menuAction("MenuNav")->isVisible());
    EXPECT_TRUE(player->menuAction("MenuFile")->isVisible());
    auto* start = object<PictureObject>("StartPicture");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->hasPicture());
    EXPECT_EQ(start->toolTip(), "Create a Bank Statement");
    auto* welcome = object<TextObject>("WelcomeText");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->plainText(), "Welcome\nVersion 2.3.4");

    // Leaving Welcome and entering Data add to the Left and Entered variables, giving "W" and
    // "WD".
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(player->currentPage()->pageName(), "Data");
    EXPECT_TRUE(player->menuAction("MenuNav")->isVisible());
    EXPECT_EQ(var("Entered"), "WD");
    EXPECT_EQ(var("Left"), "W");

    // Going back through the menu hides the Nav menu again, and Left grows to "WD".
    player->menuAction("MenuItemWelcome")->trigger();
    EXPECT_EQ(player->currentPage()->pageName(), "Welcome");
    EXPECT_FALSE(player->menuAction("MenuNav")->isVisible());
    EXPECT_EQ(var("Left"), "WD");
}

TEST_F(PlayerWindowTest, EntriesAndListsFollowTheirVariablesBothWays) {
    player->runLine("GotoPage \"Data\"");
    auto* name = object<QLineEdit>("NameEntry");
    auto* date = object<QLineEdit>("DateEntry");
    auto* phone = object<QLineEdit>("PhoneEntry");
    auto* list = object<QComboBox>("StateList");
    auto* echo = object<TextObject>("Echo");
    ASSERT_TRUE(name && date && phone && list && echo);

    QTest::mouseClick(echo, Qt::LeftButton); // texts and pictures may have actions
    EXPECT_EQ(var("TextClicked"), "yes");
    // Typing stops at the entry's length of ten characters, and the variable and the echo text
    // follow at once.
    QTest::keyClicks(name, "Ann Smith-Jones"); // EditLen 10
    EXPECT_EQ(var("Form.Name"), "Ann Smith-");
    EXPECT_EQ(echo->plainText(), "Name: Ann Smith-");
    date->setFocus();
    // The cursor starts at the beginning of the masked entry, and the mask adds the separators.
    // For example, 123199 becomes 12/31/99 and 5551234567 becomes (555) 123-4567.
    date->home(false);
    QTest::keyClicks(date, "123199");
    EXPECT_EQ(var("Form.Date"), "12/31/99");
    phone->home(false);
    QTest::keyClicks(phone, "5551234567");
    EXPECT_EQ(var("Form.Phone"), "(555) 123-4567");

    // The plug-in writes a variable: the entry follows at once.
    player->runLine("vrnTestSet \"Bob\" \"[Form.Name]\"");
    EXPECT_EQ(name->text(), "Bob");
    EXPECT_EQ(echo->plainText(), "Name: Bob");
    player->runLine("SetVar \"[Form.Date]\" \"01/02/03\"");
    EXPECT_EQ(date->text(), "01/02/03");

    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "Alabama"); // Sorted=Yes
    // The value is matched to an item regardless of case. In the sorted list Alabama, Ohio, Texas,
    // Down then moves from Ohio to Texas.
    player->runLine("SetVar \"[Form.State]\" \"ohio\"");
    EXPECT_EQ(list->currentText(), "Ohio");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(var("Form.State"), "Texas");
    // A value that no item has leaves no item chosen and shows the value as placeholder text.
    player->runLine("SetVar \"[Form.State]\" \"Guam\"");
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->placeholderText(), "Guam");
}

TEST_F(PlayerWindowTest, TabMovesThroughTheObjectsInTabOrder) {
    player->runLine("GotoPage \"Data\"");
    QWidget* w = object<QWidget>("NameEntry");
    ASSERT_NE(w, nullptr);
    QStringList order;
    // Collects eight names along the focus chain. It skips widgets that take no focus, lie outside
    // the current page or have no name.
    for (int i = 0; i < 8; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !player->currentPage()->isAncestorOf(w) ||
               w->objectName().isEmpty()) {
            w = w->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, QStringList({"NameEntry", "DateEntry", "PhoneEntry", "StateList", "Change",
                                  "Delete", "Back", "Nested"}));
}

TEST_F(PlayerWindowTest, MessageBoxAndFileDialogAreAnswered) {
    player->runLine("GotoPage \"Data\"");
    player->runLine("SetVar \"[Form.Name]\" \"Ann\"");
    auto* del = object<QPushButton>("Delete");
    ASSERT_NE(del, nullptr);

    // Cancel leaves DelResult at 2 and keeps the plug-in's delete from running. OK gives 1 and
    // passes the name "Ann" to the plug-in.
    bool hadIcon = false;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Delete Record Request");
        hadIcon = !box->iconPixmap().isNull();
        pressButton(box, "Cancel");
    });
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(var("DelResult"), "2");
    EXPECT_TRUE(hadIcon);
    EXPECT_FALSE(var("tst.calls").contains("delete"));

    whenModal([](QWidget* w) { pressButton(w, "OK"); });
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(var("DelResult"), "1");
    EXPECT_TRUE(var("tst.calls").contains("delete,Ann"));

    const QString picture = pub.pictureOutside();
    auto* logo = object<PictureObject>("Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->hasPicture());
    // Rejecting the file dialog leaves FName empty and the logo unset.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QTest::mouseClick(object<QPushButton>("Change"), Qt::LeftButton);
    EXPECT_EQ(var("FName"), "");
    EXPECT_FALSE(logo->hasPicture());

    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select a Picture");
        EXPECT_TRUE(dialog->nameFilters().value(0).startsWith("Graphics Files (*.bmp *.gif"));
        // Typed as a user would: selectFile() depends on the folder model
        // having finished loading, the typed full path does not.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(picture);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(object<QPushButton>("Change"), Qt::LeftButton);
    EXPECT_EQ(var("Form.Logo"), picture);
    EXPECT_EQ(logo->currentFile(), picture);
    EXPECT_TRUE(logo->hasPicture());
}

TEST_F(PlayerWindowTest, GoSubReentersFromThePluginAndTableWindowsHearThePage) {
    player->runLine("GotoPage \"Data\"");
    QTest::mouseClick(object<QPushButton>("Nested"), Qt::LeftButton);
    EXPECT_EQ(var("tst.after"), "->x");
    EXPECT_TRUE(var("tst.calls").endsWith("sub,x"));
    // A second level: the plug-in runs a command that runs the plug-in again.
    player->runLine("vrnTestRun \"vrnTestGoSub \"\"OnCall\"\"\"");
    EXPECT_EQ(var("tst.after"), "x->xx");

    // The object is found although the name differs in case. The plug-in gets the host widget's
    // window id, and 0 for an unknown name.
    player->runLine("vrnTestWindow \"gridhost\" \"[Wid]\"");
    QWidget* host = object<QWidget>("GridHost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(var("Wid"), QString::number(host->winId()));
    ASSERT_EQ(host->findChildren<QWidget*>().size(), 1);
    player->runLine("vrnTestWindow \"NoSuchObject\" \"[Wid]\"");
    EXPECT_EQ(var("Wid"), "0");
    // Resizing the host and then leaving the page each add an entry to tst.messages, giving "2"
    // and then "2;1".
    host->resize(160, 90);
    EXPECT_EQ(var("tst.messages"), "2");
    player->runLine("GotoPage \"Welcome\"");
    EXPECT_EQ(var("tst.messages"), "2;1");

    player->runLine("vrnTestMessage \"Shown by the host\"");
    EXPECT_EQ(player->lastError(), "Shown by the host");
}

TEST_F(PlayerWindowTest, ExitAsksAndEndsThePublication) {
    QSignalSpy finished(player.get(), &Player::finished);
    QAction* exit = player->menuAction("MenuItemExit");
    ASSERT_NE(exit, nullptr);
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Exit Message");
        // Answering "Nein" keeps the publication open. The 50 ms wait lets a queued finished
        // signal arrive if one were sent.
        pressButton(w, "Nein");
    });
    exit->trigger();
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_NE(player->window(), nullptr);

    // "Ja" ends the publication with code 0, destroys the window, and the plug-in's log shows
    // "message 2".
    whenModal([](QWidget* w) { pressButton(w, "Ja"); });
    exit->trigger();
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.first().first().toInt(), 0);
    EXPECT_EQ(player->window(), nullptr);
    QFile log(pub.path("plugin.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("message 2\n"));
}
