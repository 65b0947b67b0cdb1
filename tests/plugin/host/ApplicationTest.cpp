// A host without a Qt application and without a display: the plug-in starts
// its own application on the offscreen platform instead of letting Qt abort
// the host, and shows messages on standard error only. Each case runs in a
// child process that has never had an application.
#include "tests/support/FakeHost.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kx::test {
namespace {

// Exits 0 when the plug-in made an offscreen application and restored the
// environment to platform (nullptr: unset).
[[noreturn]] void RunWithoutDisplay(const char* platform) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (platform) {
        setenv("QT_QPA_PLATFORM", platform, 1);
    } else {
        unsetenv("QT_QPA_PLATFORM");
    }
    int status = 0;
    {
        FakeHost host;
        host.version = "408"; // messages would need a box
        if (!host.exec("vrnCloseDatabase", {"NOPE"})) {
            status = 1;
        }
        if (!QCoreApplication::instance() || QGuiApplication::platformName() != "offscreen") {
            status = 2;
        }
        const char* now = getenv("QT_QPA_PLATFORM");
        if ((platform == nullptr) != (now == nullptr) || (now && std::strcmp(now, platform))) {
            status = 3;
        }
    }
    // Unloading frees the application the plug-in made, so a copy loaded
    // later starts its own again.
    if (QCoreApplication::instance()) {
        status = 4;
    }
    {
        FakeHost again;
        again.version = "408";
        if (!again.exec("vrnCloseDatabase", {"NOPE"}) ||
            again.variable("[vrnError]") != "Invalid database ID: NOPE") {
            status = 5;
        }
    }
    std::_Exit(status);
}

TEST(ApplicationDeathTest, NoDisplayAndNoPlatformChoosesOffscreen) {
    EXPECT_EXIT(RunWithoutDisplay(nullptr), ::testing::ExitedWithCode(0), "");
}

TEST(ApplicationDeathTest, NoDisplayOverridesAPlatformThatNeedsOne) {
    EXPECT_EXIT(RunWithoutDisplay("xcb"), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kx::test
