// A data set over a fresh embedded database file, and event helpers for
// driving widgets without a window system.
#pragma once

#include "platform/data/Connection.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx::test {

// Creates one QApplication on the first call and returns that same object on every later call;
// argc and argv are static because Qt requires them to stay valid for the application's whole
// life, and the object is never deleted, so it outlives every test.
inline QApplication& ControlsApp() {
    static int argc = 1;
    static char name[] = "controls_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Table T: ID, Name, City, Flag (Yes/No), Qty, Born (date), Note (memo), Pic
// (binary), with `rows` records named N01, N02, ...
class ControlsFixture : public ::testing::Test {
protected:
    // Each test gets a new database file in its own temporary directory, so table T always starts
    // empty; ControlsApp runs first because widgets cannot be created without a QApplication.
    void SetUp() override {
        ControlsApp();
        ASSERT_TRUE(dir_.isValid());
        const QString jet =
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.filePath("c.mdb");
        kx::data::createDatabase(jet);
        conn_.open(jet);
        conn_.execute("CREATE TABLE T (ID COUNTER PRIMARY KEY, Name TEXT(40), City TEXT(40), "
                      "Flag BIT, Qty INTEGER, Born DATETIME, Note MEMO, Pic LONGBINARY)");
    }
    // Closes the data set before the connection it reads from.
    void TearDown() override {
        ds_.Close();
        conn_.close();
    }
    // Inserts records 1..rows and only then opens the data set on T, so the data set sees them
    // all; for example i = 3 gives Name 'N03', City 'Oslo', Flag True, Qty 3, while even numbers
    // get Rome and False; Born, Note and Pic stay null.
    void Fill(int rows) {
        for (int i = 1; i <= rows; ++i) {
            conn_.execute(QString("INSERT INTO T (Name, City, Flag, Qty) VALUES ('N%1', '%2', "
                                  "%3, %4)")
                              .arg(i, 2, 10, QChar('0'))
                              .arg(i % 2 ? "Oslo" : "Rome")
                              .arg(i % 2 ? "True" : "False")
                              .arg(i));
        }
        ds_.OpenWith(std::shared_ptr<kx::data::RecordSet>(conn_.openTable("T")));
    }

    // Sends only a key press, with no release; text is the character the widget receives.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
    }
    // Sends a press and then a release at widget point p; the release reports no buttons still
    // held.
    static void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), b, b, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), b, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

    // Members are destroyed in reverse order, so the data set and connection go before the
    // temporary directory holding the file, and src_ is declared after ds_ because it is built
    // from it.
    QTemporaryDir dir_;
    kx::data::Connection conn_;
    kx::dataset::DataSet ds_;
    kx::dataset::DataSource src_{&ds_};
};

} // namespace kx::test
