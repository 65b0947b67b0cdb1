// The Qt application object the plug-in's windows, dialogs and palette need.
#ifndef KX_PLUGIN_HOST_APPLICATION_H
#define KX_PLUGIN_HOST_APPLICATION_H

#include <string_view>

class QApplication;

namespace kx::plugin {

// The host's QApplication, or one the plug-in creates on first need. Without
// DISPLAY and WAYLAND_DISPLAY the plug-in's own one runs on the offscreen
// platform, because Qt would otherwise abort the host process. nullptr when the
// host runs only a QCoreApplication or QGuiApplication (no widgets possible).
QApplication* EnsureApplication();

// True when a modal dialog can reach a user: a QApplication exists that is not
// one the plug-in had to start without a display.
bool CanShowDialogs();

// The stand-in for MessageBoxA with a warning icon and an OK button: one line
// on standard error, and a modal dialog owned by the active window when
// CanShowDialogs(); returns when the dialog is closed.
void ShowWarningBox(std::string_view text, std::string_view caption);

} // namespace kx::plugin

#endif
