/*
 * Keeps one process-wide message handler in a function-local static and routes each showMessage
 * through it, falling back to standard error when none is set.
 */
#include "platform/report/ReportMessages.h"

#include <cstdio>

namespace kx::report {

namespace {
MessageHandler& handlerSlot() {
    static MessageHandler handler;
    return handler;
}
} // namespace

MessageHandler setMessageHandler(MessageHandler handler) {
    MessageHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

void showMessage(const QString& text) {
    if (handlerSlot()) {
        handlerSlot()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace kx::report
