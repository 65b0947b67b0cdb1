// The wait cursor and the host window lock come back also when an operation
// fails in the middle.
#include "plugin/base/Application.h"
#include "plugin/base/HostLink.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kx::plugin {
namespace {

class ScopeGuards : public ::testing::Test {
protected:
    // Creates the one QApplication the suite needs, and only when none exists yet, because a
    // process may hold only one. argc and argv are static because QApplication keeps using them
    // for its whole life.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance()) {
            new QApplication(argc, argv);
        }
    }
};

TEST_F(ScopeGuards, WaitCursorIsRestoredWhenAnExceptionPasses) {
    // The guard is only tested from a clean state: no override cursor may be on the stack before
    // it is built.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        WaitCursor cursor;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding through the catch destroyed the guard, so the override stack is empty again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ScopeGuards, HostWindowUpdatesAreSwitchedOffAndOnAgain) {
    QWidget hostWindow;
    // The lock finds the window it switches through Host().hostWindow, which holds the native
    // window id.
    Host().hostWindow = static_cast<uintptr_t>(hostWindow.winId());
    {
        HostWindowUpdateLock lock;
        EXPECT_FALSE(hostWindow.updatesEnabled());
    }
    EXPECT_TRUE(hostWindow.updatesEnabled());

    // The guard brings back the state it found rather than forcing updates on, so a window that
    // was already off stays off.
    hostWindow.setUpdatesEnabled(false); // already off: stays off
    { HostWindowUpdateLock lock; }
    EXPECT_FALSE(hostWindow.updatesEnabled());

    // With no host window set, the lock has nothing to switch, and the widget keeps the state
    // given to it here.
    Host().hostWindow = 0;
    hostWindow.setUpdatesEnabled(true);
    { HostWindowUpdateLock lock; }
    EXPECT_TRUE(hostWindow.updatesEnabled());
}

} // namespace
} // namespace kx::plugin
