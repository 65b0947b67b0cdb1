#include "plugin/base/Application.h"

#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"

#include <QApplication>
#include <QByteArray>
#include <QCursor>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <string>

namespace kx::plugin {

namespace {

// Marks an application the plug-in started itself without a display.
constexpr const char* kHeadlessProperty = "kxPlugInHeadless";

// The application the plug-in made because its host had none, and the
// arguments it keeps references to; freed at unload.
QApplication* g_ownApplication = nullptr;
int* g_ownArgc = nullptr;
char** g_ownArgv = nullptr;

// Set at unload: from then on no dialog and no new application.
bool g_closing = false;

bool NeedsDisplay(const QByteArray& platform) {
    return platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
}

} // namespace

QApplication* EnsureApplication() {
    if (g_closing) {
        return nullptr;
    }
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return qobject_cast<QApplication*>(existing);
    }
    const bool noDisplay =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool chooseOffscreen = NeedsDisplay(platform) && !platform.contains("offscreen");
    if (chooseOffscreen) {
        // A display that cannot be reached would make Qt abort the host;
        // Qt tries the platforms of a list in turn.
        QByteArray platforms = noDisplay ? QByteArray() : platform;
        if (platforms.isEmpty() && !noDisplay) {
            platforms = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
        }
        qputenv("QT_QPA_PLATFORM", platforms.isEmpty() ? "offscreen" : platforms + ";offscreen");
    }
    // QApplication keeps references to argc and argv for its whole life, which
    // may be longer than this library's; so they live on the heap until it goes.
    g_ownArgc = new int(1);
    g_ownArgv = new char* [2] { qstrdup("KestromVarnel"), nullptr };
    auto* app = new QApplication(*g_ownArgc, g_ownArgv);
    g_ownApplication = app;
    // Leave the host's environment as it was; Qt read it above.
    if (chooseOffscreen) {
        if (hadPlatform) {
            qputenv("QT_QPA_PLATFORM", platform);
        } else {
            qunsetenv("QT_QPA_PLATFORM");
        }
    }
    const QString name = QGuiApplication::platformName();
    app->setProperty(kHeadlessProperty, name == "offscreen" || name == "minimal");
    return app;
}

bool RequireWidgets() {
    if (EnsureApplication()) {
        return true;
    }
    ReportError(LoadString(msNeedsWidgets));
    return false;
}

void EndDialogs() {
    g_closing = true;
}

namespace {
bool g_leaveWidgets = false;
} // namespace

void LeaveWidgetsAlone() {
    g_leaveWidgets = true;
}

bool WidgetsLeftAlone() {
    return g_leaveWidgets;
}

void FreeOwnApplication() {
    if (!g_ownApplication) {
        return;
    }
    if (QCoreApplication::instance() != g_ownApplication) {
        g_ownApplication = nullptr; // gone another way: its arguments may still be read
        return;
    }
    delete g_ownApplication;
    g_ownApplication = nullptr;
    delete[] g_ownArgv[0];
    delete[] g_ownArgv;
    delete g_ownArgc;
    g_ownArgv = nullptr;
    g_ownArgc = nullptr;
}

bool CanShowDialogs() {
    if (g_closing) {
        return false;
    }
    QApplication* app = EnsureApplication();
    return app && !app->property(kHeadlessProperty).toBool();
}

void ShowWarningBox(std::string_view text, std::string_view caption) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(caption.size()), caption.data(),
                 line.c_str());
    std::fflush(stderr);
    if (!CanShowDialogs()) {
        return;
    }
    QMessageBox box(QMessageBox::Warning,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

WaitCursor::WaitCursor() {
    if (g_closing) {
        return;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || EnsureApplication()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        active_ = true;
    }
}

WaitCursor::~WaitCursor() {
    if (active_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

HostWindowUpdateLock::HostWindowUpdateLock() {
    const uintptr_t id = Host().hostWindow;
    if (id == 0 || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    window_ = QWidget::find(static_cast<WId>(id));
    if (window_) {
        wasEnabled_ = window_->updatesEnabled();
        window_->setUpdatesEnabled(false);
    }
}

HostWindowUpdateLock::~HostWindowUpdateLock() {
    if (window_ && wasEnabled_) {
        window_->setUpdatesEnabled(true);
    }
}

} // namespace kx::plugin
