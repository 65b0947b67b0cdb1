// The Qt application object the plug-in's windows, dialogs and palette need.
#pragma once

#include <string_view>

class QApplication;
class QWidget;

namespace kx::plugin {

// The host's QApplication, or one the plug-in creates on first need. Without
// DISPLAY and WAYLAND_DISPLAY the plug-in's own one runs on the offscreen
// platform, and with a display it cannot reach it falls back to offscreen,
// because Qt would otherwise abort the host process. nullptr when the host
// runs only a QCoreApplication or QGuiApplication (no widgets possible).
QApplication* EnsureApplication();

// True when EnsureApplication() gives an application that can make widgets;
// otherwise reports message 135 and returns false. Whatever makes a window
// (table objects, reports, list printing) asks first: Qt aborts the host at
// the first widget made without a QApplication.
bool RequireWidgets();

// Called first at unload: no dialog, wait cursor or new application after it,
// since the host may be gone and Qt half torn down.
void EndDialogs();

// Called at unload when the process is exiting: from then on no window of the
// plug-in is hidden, detached or freed, since Qt's statics may already be gone;
// tables only close their data. The windows go with the process.
void LeaveWidgetsAlone();

// True after LeaveWidgetsAlone().
bool WidgetsLeftAlone();

// Frees the application EnsureApplication made (if it made one), so that no
// instance of this library's outlives it; called at unload while the process
// goes on. At process exit it is leaked instead: Qt's own statics may be gone.
void FreeOwnApplication();

// True when a modal dialog can reach a user: a QApplication exists that is not
// one the plug-in had to start without a display.
bool CanShowDialogs();

// The stand-in for MessageBoxA with a warning icon and an OK button: one line
// on standard error, and a modal dialog owned by the active window when
// CanShowDialogs(); returns when the dialog is closed.
void ShowWarningBox(std::string_view text, std::string_view caption);

// Shows the wait cursor while it lives; the previous cursor comes back also
// when an exception passes. Nothing happens without a GUI application.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_ = false;
};

// Switches off the drawing of the host window (kxInitPlugIn's window) while it
// lives, for rebuilding table windows without flicker. A window of another
// process, or none, is left alone.
class HostWindowUpdateLock {
public:
    HostWindowUpdateLock();
    ~HostWindowUpdateLock();
    HostWindowUpdateLock(const HostWindowUpdateLock&) = delete;
    HostWindowUpdateLock& operator=(const HostWindowUpdateLock&) = delete;

private:
    QWidget* window_ = nullptr;
    bool wasEnabled_ = false;
};

} // namespace kx::plugin
