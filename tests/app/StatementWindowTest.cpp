// The statement application's window driven as a user would, in this
// process: the built PenwickDemo package with its plug-in on a copy of
// PenwickDB.mdb. Clicks, typing into masked entries, the state list, every
// page in turn, the logo's file dialog, Delete's question and a preview;
// checked through the variables, the pages, the menus and the database file.
// Screenshots of the six pages go to KX_TEST_ARTIFACT_DIR.
#include "platform/data/Connection.h"
#include "platform/data/RecordSet.h"
#include "player/Player.h"
#include "tests/app/DbPassword.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

using namespace kx::player;

namespace {

const QString kWelcome = QStringLiteral("Welcome Screen");
const QString kCustomer = QStringLiteral("Customer Details");
const QString kBank = QStringLiteral("Bank Details");
const QString kStatement = QStringLiteral("Bank Statement Details");
const QString kContinued = QStringLiteral("Bank Statement Continued");
const QString kPrint = QStringLiteral("Print / Preview Bank Statement");

const QString kField = QStringLiteral("PWKDB.StatementDetails.");

void ensureApp() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "app_statement_window_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // Letters typed into a list search on together even on a slow machine.
        QApplication::setKeyboardInputInterval(5000);
    }
}

void pressButton(QWidget* box, const QString& text) {
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString() << " in "
                  << box->windowTitle().toStdString();
}

class StatementWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        const QDir built(QStringLiteral(KX_TEST_APP_DIR));
        ASSERT_TRUE(QFile::copy(built.filePath("PenwickDemo"), dir.filePath("PenwickDemo")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KX_TEST_STATEMENT_DIR "/PenwickDB.mdb"),
                                dir.filePath("PenwickDB.mdb")));
        QFile::setPermissions(dir.filePath("PenwickDB.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        for (const QString& name : moreStatements) {
            kx::data::Connection c;
            c.open(connectionText());
            c.execute("INSERT INTO StatementDetails (ClientName, StateofResidence) VALUES ('" +
                      name + "', 'Oregon')");
        }
        // A dialog nobody expected (an error of the plug-in) is recorded and
        // closed, so that the test fails instead of waiting for ever.
        watchdog.setInterval(50);
        QObject::connect(&watchdog, &QTimer::timeout, [this] { answerModal(); });
        watchdog.start();

        PlayerOptions o;
        o.publication = dir.filePath("PenwickDemo");
        o.errorDialogs = false;
        player = std::make_unique<Player>(o);
        ASSERT_TRUE(player->start()) << player->lastError().toStdString();
        ASSERT_NE(player->currentPage(), nullptr);
    }
    void TearDown() override {
        player.reset();
        watchdog.stop();
        EXPECT_TRUE(answers.empty()) << answers.size() << " expected dialogs did not open";
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join("; ").toStdString();
    }

    void answerModal() {
        QWidget* w = QApplication::activeModalWidget();
        // The report's progress window is modal while a report is prepared
        // and closes by itself; nobody answers it.
        if (!w || w == answering || w->objectName() == QLatin1String("reportProgress")) {
            return;
        }
        if (!answers.empty()) {
            auto answer = answers.front();
            answers.pop_front();
            answering = w;
            answer(w);
            answering = nullptr;
            return;
        }
        if (!modalOpen.isValid()) {
            modalOpen.start();
        }
        if (modalOpen.elapsed() < 2000) {
            return;
        }
        QString text = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            text += ": " + box->text();
        }
        unexpected << text;
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
        } else {
            w->close();
        }
        modalOpen.invalidate();
    }
    // The next dialog that opens gets this answer.
    void whenModal(std::function<void(QWidget*)> answer) { answers.push_back(std::move(answer)); }

    QString page() const { return player->currentPage()->pageName(); }
    QString var(const QString& name) const { return player->variables().value(name); }
    QString field(const QString& column) const { return var(kField + column); }
    template <class T> T* object(const QString& name) {
        T* w = qobject_cast<T*>(player->currentPage()->object(name));
        EXPECT_NE(w, nullptr) << "no " << name.toStdString() << " on " << page().toStdString();
        return w;
    }
    void click(const QString& name) {
        if (QWidget* w = object<QWidget>(name)) {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        }
    }
    // Types into an entry from its first position, as a user who clicked it.
    void type(const QString& name, const QString& text) {
        auto* e = object<QLineEdit>(name);
        if (!e) {
            return;
        }
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->home(false);
        QTest::keyClicks(e, text);
    }
    // Types the first letters of an entry of a drop-down list.
    void choose(const QString& name, const QString& text) {
        auto* list = object<QComboBox>(name);
        if (!list) {
            return;
        }
        list->setFocus();
        QTest::keyClicks(list, text);
    }
    bool menuVisible(const char* name) const {
        QAction* a = player->menuAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isVisible();
    }

    QString connectionText() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("PenwickDB.mdb") +
               ";Jet OLEDB:Database Password=" + kx::test::StatementDbPassword();
    }
    // The rows of the details table as the database file holds them now.
    QList<QHash<QString, QVariant>> storedStatements() {
        kx::data::Connection c;
        c.open(connectionText());
        auto rs = c.openRecordSet("SELECT ClientName, StateofResidence, StatemntBeginDate, "
                                  "BankPhoneEnglish, BankName, BankLogo FROM StatementDetails "
                                  "ORDER BY ID");
        QList<QHash<QString, QVariant>> rows;
        if (!rs) {
            return rows;
        }
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            QHash<QString, QVariant> row;
            for (const char* c : {"ClientName", "StateofResidence", "StatemntBeginDate",
                                  "BankPhoneEnglish", "BankName", "BankLogo"}) {
                row.insert(c, rs->value(c));
            }
            rows.append(row);
        }
        return rows;
    }

    // Adds a statement on the customer page and fills in its name and state.
    void addStatement(const QString& name) {
        player->runLine("GotoPage \"" + kCustomer + "\"");
        click("PBAdd");
        type("ClientName", name);
        choose("CmboStateofResidence", "Oregon");
    }

    QStringList moreStatements; // stored after the sample before the start
    QTemporaryDir dir;
    std::unique_ptr<Player> player;
    QTimer watchdog;
    std::deque<std::function<void(QWidget*)>> answers;
    QWidget* answering = nullptr;
    QElapsedTimer modalOpen; // since an unexpected dialog is open
    QStringList unexpected;
};

// The database holds a second statement besides the sample.
class TwoStatements : public StatementWindow {
protected:
    TwoStatements() { moreStatements = {QStringLiteral("Ann Delano")}; }
};

TEST_F(StatementWindow, MenuHeadingsAreHiddenOnlyOnTheWelcomePage) {
    EXPECT_EQ(page(), kWelcome);
    EXPECT_FALSE(menuVisible("MenuHeadingScreenNavgtn"));
    EXPECT_FALSE(menuVisible("MenuHelp"));
    EXPECT_TRUE(menuVisible("MenuFile"));

    auto* start = object<PictureObject>("StartButton");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->hasPicture());
    click("StartButton");
    EXPECT_EQ(page(), kCustomer);
    EXPECT_TRUE(menuVisible("MenuHeadingScreenNavgtn"));
    EXPECT_TRUE(menuVisible("MenuHelp"));

    // Every page reached through the navigation menu keeps them.
    const std::pair<const char*, QString> items[] = {{"MenuItemPrintPreviewScreen", kPrint},
                                                     {"MenuBnkStmntCntnd", kContinued},
                                                     {"MenuItemBankStatementDetails", kStatement},
                                                     {"MenuItemBankDetails", kBank},
                                                     {"MenuItemCstmrDetails", kCustomer}};
    for (const auto& [item, target] : items) {
        player->menuAction(item)->trigger();
        EXPECT_EQ(page(), target) << item;
        EXPECT_TRUE(menuVisible("MenuHeadingScreenNavgtn")) << item;
        EXPECT_TRUE(menuVisible("MenuHelp")) << item;
    }
    player->menuAction("MenuItemWelcomeScreen")->trigger();
    EXPECT_EQ(page(), kWelcome);
    EXPECT_FALSE(menuVisible("MenuHeadingScreenNavgtn"));
    EXPECT_FALSE(menuVisible("MenuHelp"));
    EXPECT_TRUE(player->errors().isEmpty()) << player->lastError().toStdString();
}

// A new statement typed in page by page, with the logo chosen in the file
// dialog, reaches the database when the user moves to another statement.
// Each page's screenshot is kept for a person to look at.
TEST_F(StatementWindow, NewStatementTypedPageByPageIsStoredWithItsLogo) {
    const QString artifacts = QStringLiteral(KX_TEST_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(artifacts));
    QSet<QByteArray> shots;
    auto screenshot = [&](int number) {
        QCoreApplication::processEvents();
        const QImage image = player->window()->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 1000);
        EXPECT_GE(image.height(), 550);
        QString name = page().toLower();
        name.replace(QRegularExpression("[^a-z]+"), "-");
        EXPECT_TRUE(image.save(
            QDir(artifacts).filePath(QStringLiteral("%1-%2.png").arg(number).arg(name))));
        const QByteArray hash = QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
            QCryptographicHash::Sha1);
        EXPECT_FALSE(shots.contains(hash)) << "page " << number << " looks like another page";
        shots.insert(hash);
    };
    ASSERT_EQ(field("$RecCount"), "1");
    screenshot(1);

    click("StartButton");
    ASSERT_EQ(page(), kCustomer);
    click("PBAdd");
    EXPECT_EQ(field("ClientName"), "") << "Add starts an empty statement";
    type("ClientName", "Jonah Whitlock");
    EXPECT_EQ(field("ClientName"), "Jonah Whitlock");
    type("StatemntBeginDate", "070126");
    EXPECT_EQ(object<QLineEdit>("StatemntBeginDate")->text(), "07/01/26");
    EXPECT_EQ(field("StatemntBeginDate"), "07/01/26");
    type("StatemntEndDate", "07312");
    EXPECT_FALSE(object<QLineEdit>("StatemntEndDate")->hasAcceptableInput());
    QTest::keyClicks(object<QLineEdit>("StatemntEndDate"), "6x");
    EXPECT_EQ(field("StatemntEndDate"), "07/31/26") << "the mask takes digits only";

    auto* states = object<QComboBox>("CmboStateofResidence");
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->count(), 56);
    choose("CmboStateofResidence", "Oregon");
    EXPECT_EQ(states->currentText(), "Oregon");
    EXPECT_EQ(field("StateofResidence"), "Oregon");
    choose("CmboOvrDrftAcctType", "Money");
    EXPECT_EQ(field("OverDrftAcctType"), "Money Market");
    screenshot(2);

    click("PBNextScreen");
    ASSERT_EQ(page(), kBank);
    type("BankName", "Penwick Savings Bank");
    type("PhoneNmberEnglish", "5550142200");
    EXPECT_EQ(field("BankPhoneEnglish"), "(555) 014-2200");

    // Change... cancelled leaves the picture as it was; a file chosen shows.
    auto* logo = object<PictureObject>("BankLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->hasPicture()) << "a new statement has no logo";
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select a Picture");
        dialog->reject();
    });
    click("PBLogoChange");
    EXPECT_EQ(field("BankLogo"), "");
    EXPECT_FALSE(logo->hasPicture());

    QImage picked(64, 48, QImage::Format_RGB32);
    picked.fill(QColor(200, 30, 40));
    const QString pickedFile = dir.filePath("bank-logo.png");
    ASSERT_TRUE(picked.save(pickedFile));
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->nameFilters().value(0).startsWith("Graphics Files ("));
        // Typed as a user would; selectFile() races the folder model.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(pickedFile);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    click("PBLogoChange");
    EXPECT_EQ(field("BankLogo"), pickedFile);
    EXPECT_TRUE(logo->hasPicture());
    screenshot(3);

    click("PBNextScreen");
    ASSERT_EQ(page(), kStatement);
    // The transaction pages show the first transaction record.
    EXPECT_EQ(object<QLineEdit>("Transdate1")->text(), "06/01");
    screenshot(4);
    click("PBNextScreen");
    ASSERT_EQ(page(), kContinued);
    EXPECT_EQ(object<QLineEdit>("Transdate15")->text(), "06/20");
    screenshot(5);
    click("PBNextScreen");
    ASSERT_EQ(page(), kPrint);
    EXPECT_EQ(player->currentPage()->object("PBNextScreen"), nullptr)
        << "the last page has no next";
    screenshot(6);

    // Printing settles the edit: the new statement is stored.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    click("PBPenwickDEMO");
    const auto rows = storedStatements();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]["ClientName"].toString(), "Jonah Whitlock");
    EXPECT_EQ(rows[1]["StateofResidence"].toString(), "Oregon");
    EXPECT_EQ(rows[1]["StatemntBeginDate"].toString(), "07/01/26");
    EXPECT_EQ(rows[1]["BankPhoneEnglish"].toString(), "(555) 014-2200");
    EXPECT_EQ(rows[1]["BankName"].toString(), "Penwick Savings Bank");
    const QImage stored = QImage::fromData(rows[1]["BankLogo"].toByteArray());
    EXPECT_EQ(stored.size(), picked.size()) << "the chosen logo is not stored";
    EXPECT_EQ(stored.pixelColor(10, 10), QColor(200, 30, 40));

    player->menuAction("MenuItemCstmrDetails")->trigger();
    click("PBFirst");
    EXPECT_EQ(field("ClientName"), "Mara Quellbrook");
    EXPECT_EQ(field("$RecCount"), "2");
    click("PBNext");
    EXPECT_EQ(field("ClientName"), "Jonah Whitlock");
    EXPECT_EQ(object<QComboBox>("CmboStateofResidence")->currentText(), "Oregon");
    EXPECT_TRUE(player->errors().isEmpty()) << player->lastError().toStdString();
}

TEST_F(TwoStatements, DeleteAsksAndDeletesOnlyOnOK) {
    click("StartButton");
    click("PBLast");
    ASSERT_EQ(field("ClientName"), "Ann Delano");
    ASSERT_EQ(storedStatements().size(), 2);

    QString question;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Delete Record Request");
        question = box->text();
        EXPECT_FALSE(box->iconPixmap().isNull()) << "the question mark picture";
        pressButton(box, "Cancel");
    });
    click("PBDelete");
    EXPECT_EQ(question, "Do you really want to delete this entire record?");
    EXPECT_EQ(field("ClientName"), "Ann Delano");
    EXPECT_EQ(field("$RecCount"), "2");
    EXPECT_EQ(storedStatements().size(), 2);

    whenModal([](QWidget* w) { pressButton(w, "OK"); });
    click("PBDelete");
    EXPECT_EQ(field("$RecCount"), "1");
    EXPECT_EQ(field("ClientName"), "Mara Quellbrook");
    const auto rows = storedStatements();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["ClientName"].toString(), "Mara Quellbrook");
    EXPECT_TRUE(player->errors().isEmpty()) << player->lastError().toStdString();
}

// Each print button previews its report for the statement being edited; the
// preview closes and the page stays.
TEST_F(StatementWindow, PreviewsOpenWithTheStatementAndClose) {
    addStatement("Ann Delano");
    player->menuAction("MenuItemPrintPreviewScreen")->trigger();
    ASSERT_EQ(page(), kPrint);
    for (const char* button :
         {"PBPenwickDEMO", "PBStatementDetailsDEMO", "PBStatementDetailsCntndDEMO"}) {
        SCOPED_TRACE(button);
        bool opened = false;
        whenModal([&](QWidget* w) {
            opened = true;
            EXPECT_EQ(w->objectName(), "reportPreview");
            auto* label = w->findChild<QLabel*>("pageLabel");
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->text().startsWith("Page 1/")) << label->text().toStdString();
            qobject_cast<QDialog*>(w)->reject();
        });
        click(button);
        EXPECT_TRUE(opened);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(page(), kPrint);
    }
    // The preview settled the edit: the statement is stored.
    const auto rows = storedStatements();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]["ClientName"].toString(), "Ann Delano");
    EXPECT_TRUE(player->errors().isEmpty()) << player->lastError().toStdString();
}

// Where the quadrants fixture shows in a picture: the middle of its red
// quadrant, and the side of a quadrant; a zero side when there is no red.
std::pair<QPoint, int> findQuadrants(const QImage& image) {
    QRect red;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == QColor(255, 0, 0)) {
                red |= QRect(x, y, 1, 1);
            }
        }
    }
    return {red.center(), std::min(red.width(), red.height())};
}

// A logo of a type Qt alone does not read, chosen with Change..., shows on
// the page and on the printed cover.
TEST_F(StatementWindow, PcxAndTiffLogosShowAndPrintOnTheCover) {
    for (const char* file : {"quadrants-8bit.pcx", "quadrants.tif"}) {
        SCOPED_TRACE(file);
        const QString picked = dir.filePath(QStringLiteral("logo-") + QLatin1String(file));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(KX_TEST_PICTURES "/") + QLatin1String(file), picked));
        player->menuAction("MenuItemBankDetails")->trigger();
        ASSERT_EQ(page(), kBank);
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(picked);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        click("PBLogoChange");
        EXPECT_EQ(field("BankLogo"), picked);
        auto* logo = object<PictureObject>("BankLogo");
        ASSERT_NE(logo, nullptr);
        EXPECT_TRUE(logo->hasPicture());
        EXPECT_GT(findQuadrants(logo->grab().toImage()).second, 0) << "the page shows no logo";

        player->menuAction("MenuItemPrintPreviewScreen")->trigger();
        ASSERT_EQ(page(), kPrint);
        QImage cover;
        whenModal([&](QWidget* w) {
            auto* area = w->findChild<QScrollArea*>("pageArea");
            ASSERT_NE(area, nullptr);
            ASSERT_NE(area->widget(), nullptr);
            cover = area->widget()->grab().toImage();
            qobject_cast<QDialog*>(w)->reject();
        });
        click("PBPenwickDEMO");
        ASSERT_FALSE(cover.isNull());
        const auto [red, side] = findQuadrants(cover);
        ASSERT_GE(side, 8) << "no logo on the cover";
        EXPECT_EQ(cover.pixelColor(red + QPoint(side, 0)), QColor(0, 255, 0));
        EXPECT_EQ(cover.pixelColor(red + QPoint(0, side)), QColor(0, 0, 255));
        EXPECT_EQ(cover.pixelColor(red + QPoint(side, side)), QColor(255, 255, 255));
    }
    EXPECT_TRUE(player->errors().isEmpty()) << player->lastError().toStdString();
}

// File > Exit asks, and the statement being added is stored as the
// publication closes.
TEST_F(StatementWindow, ExitAsksAndStoresTheStatementBeingAdded) {
    addStatement("Ann Delano");
    QSignalSpy finished(player.get(), &Player::finished);
    whenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Exit Message");
        pressButton(w, "No");
    });
    player->menuAction("MenuItemExit")->trigger();
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(storedStatements().size(), 1) << "stored before the user left";

    whenModal([](QWidget* w) { pressButton(w, "Yes"); });
    player->menuAction("MenuItemExit")->trigger();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().toInt(), 0);
    EXPECT_EQ(player->window(), nullptr);
    const auto rows = storedStatements();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]["ClientName"].toString(), "Ann Delano");
    EXPECT_EQ(rows[1]["StateofResidence"].toString(), "Oregon");
}

// The statement is typed only into entries bound to field variables; moving
// to another statement must store it, not drop it as untouched.
TEST_F(StatementWindow, AddedStatementIsStoredWhenMovingToAnother) {
    addStatement("Ann Delano");
    click("PBFirst");
    EXPECT_EQ(field("ClientName"), "Mara Quellbrook");
    EXPECT_EQ(field("$RecCount"), "2");
    EXPECT_EQ(storedStatements().size(), 2);
}

} // namespace
