// Hosts the plug-in cannot make windows in, or whose display is gone: each
// runs kx_foreign_host as a child process, which must end normally with the
// database actions done and a clear error for what needs windows.
#include "tests/support/FakeHost.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kx::test {
namespace {

const char* const kNeedsWidgets = "This action shows windows, and the host's Qt application "
                                  "cannot make any (it is no QApplication).";

struct Foreign {
    const char* application; // core, gui or none
    const char* platform;    // QT_QPA_PLATFORM, or nullptr for unset
    const char* display;     // DISPLAY, or nullptr for unset
    bool windows;            // whether the plug-in can make windows there
};

void PrintTo(const Foreign& f, std::ostream* os) {
    *os << f.application << (f.display ? " with an unreachable display" : "");
}

class ForeignHost : public ::testing::TestWithParam<Foreign> {};

TEST_P(ForeignHost, KeepsTheHostRunning) {
    const Foreign& f = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        env.remove(name);
    }
    if (f.platform) {
        env.insert("QT_QPA_PLATFORM", f.platform);
    }
    if (f.display) {
        env.insert("DISPLAY", f.display);
    }
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(KX_FOREIGN_HOST_PATH,
               {f.application, QString::fromStdString(PluginPath()), dir.path()});
    ASSERT_TRUE(host.waitForFinished(120000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << host.readAllStandardError().data();
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().data();

    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    const QString windowError = f.windows ? QString() : QString(kNeedsWidgets);
    for (const char* done : {"vrnCreateAccessDatabase: ", "vrnOpenAccessDatabase: ", "vrnExecSQL: ",
                             "vrnGetTableNames: ", "vrnCloseDatabase: ", "Names: t,"}) {
        EXPECT_TRUE(lines.contains(done)) << done << "\n" << out.toStdString();
    }
    EXPECT_TRUE(lines.contains("vrnOpenTable: " + windowError)) << out.toStdString();
    if (!f.windows) {
        EXPECT_TRUE(lines.contains("vrnPreviewReport: " + windowError)) << out.toStdString();
    } else {
        EXPECT_FALSE(lines.contains(QString("vrnPreviewReport: ") + kNeedsWidgets));
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ForeignHost,
                         ::testing::Values(Foreign{"core", nullptr, nullptr, false},
                                           Foreign{"gui", "offscreen", nullptr, false},
                                           Foreign{"none", nullptr, ":97", true},
                                           Foreign{"none", "xcb", ":97", true}));

} // namespace
} // namespace kx::test
