// In a Qt host, a host older than 4.0.9 gets error messages as a modal warning
// box, which the test closes the standard way: a timer that closes the active
// modal widget.
#include "tests/support/FakeHost.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class MessageBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance()) {
            new QApplication(argc, argv); // the host's application
        }
    }

    // Closes every modal box that appears while it lives, recording it.
    struct Closer {
        std::vector<SeenBox> seen;
        QTimer timer;
        Closer() {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    seen.push_back({box->windowTitle(), box->text(), box->icon()});
                    box->close();
                }
            });
            timer.start(10);
        }
    };
};

TEST_F(MessageBox, OlderHostGetsAModalWarningBox) {
    FakeHost host;
    host.version = "408";
    Closer closer;
    EXPECT_TRUE(host.exec("vrnCloseDatabase", {"NOPE"}));
    ASSERT_EQ(closer.seen.size(), 1u);
    EXPECT_EQ(closer.seen[0].title, "Error");
    EXPECT_EQ(closer.seen[0].text, "Invalid database ID: NOPE");
    EXPECT_EQ(closer.seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MessageBox, LanguageFileReplacesTheCaption) {
    FakeHost::Options options;
    options.interfaceAccess = false;
    options.languageFile = "105=Fehler\n";
    FakeHost host(options);
    Closer closer;
    host.exec("vrnNext", {"X", "T"});
    ASSERT_EQ(closer.seen.size(), 1u);
    EXPECT_EQ(closer.seen[0].title, "Fehler");
}

TEST_F(MessageBox, CurrentHostOrSilencedErrorsShowNoBox) {
    Closer closer;
    {
        FakeHost host; // 4.0.9: messages go through the host
        host.exec("vrnCloseDatabase", {"NOPE"});
        EXPECT_EQ(host.messages.size(), 1u);
    }
    {
        FakeHost::Options options;
        options.interfaceAccess = false;
        FakeHost host(options);
        host.exec("vrnShowErrors", {"False"});
        host.exec("vrnCloseDatabase", {"NOPE"});
        EXPECT_EQ(host.variable("[vrnError]"), "Invalid database ID: NOPE");
    }
    QApplication::processEvents();
    EXPECT_TRUE(closer.seen.empty());
}

} // namespace
} // namespace kx::test
