// One hook through which the report engine shows every message it has for
// the user. The plug-in routes it to its own error reporting during a run.
#pragma once

#include <QString>

#include <functional>

namespace kx::report {

using MessageHandler = std::function<void(const QString& text)>;

// Installs the handler and returns the one it replaces. An empty handler
// restores the default, which writes the message to standard error.
MessageHandler setMessageHandler(MessageHandler handler);

// Shows a message through the current handler.
void showMessage(const QString& text);

// The engine's own texts.
inline constexpr const char* kInvalidReportFile = "Invalid report file format.";
inline constexpr const char* kInvalidPrinter = "Selected printer is not valid.";

} // namespace kx::report
