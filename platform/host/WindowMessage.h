// Window messages between host page objects and the plug-in's table windows,
// carried as custom Qt events with the Windows message's two parameters.
#pragma once

#include <QEvent>
#include <cstdint>

namespace kx::host {

// Message numbers as the page objects and table windows know them.
enum : int32_t {
    KX_WM_TABLE_WINDOW = 1274, // page object <-> table window
    KX_WM_END_SCROLL = 1234    // a table window's own end-of-scroll notice
};

// A window message: Qt event type QEvent::User + message, wParam and lParam.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int32_t message, intptr_t wParam, intptr_t lParam)
        : QEvent(eventType(message)), message_(message), wParam_(wParam), lParam_(lParam) {}

    // The QEvent type that carries the given message number.
    static QEvent::Type eventType(int32_t message) {
        return static_cast<QEvent::Type>(QEvent::User + message);
    }

    int32_t message() const { return message_; }
    intptr_t wParam() const { return wParam_; }
    intptr_t lParam() const { return lParam_; }

private:
    int32_t message_;
    intptr_t wParam_;
    intptr_t lParam_;
};

} // namespace kx::host
