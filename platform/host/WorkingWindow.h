// Modal windows that show work under way and close by themselves (a report's
// progress) carry this property, so that a host running unattended tells them
// from windows that wait for an answer.
#pragma once

#include <QWidget>

namespace kx::host {

inline constexpr char kWorkingWindowProperty[] = "kxWorkingWindow";

// Marks the window as one that needs no answer.
inline void markWorkingWindow(QWidget* window) {
    window->setProperty(kWorkingWindowProperty, true);
}

// Whether the window said it needs no answer.
inline bool isWorkingWindow(const QWidget* window) {
    return window->property(kWorkingWindowProperty).toBool();
}

} // namespace kx::host
