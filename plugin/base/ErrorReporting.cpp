#include "plugin/base/ErrorReporting.h"

#include "platform/host/KxAbi.h"
#include "plugin/base/Application.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kx::plugin {

namespace {

enum HandlerState { hsUnknown = 0, hsPresent = 1, hsAbsent = 2 };

int g_displayCounter = 0;
HandlerState g_handlerState = hsUnknown;
bool g_handlerRunning = false;
unsigned g_errorCount = 0;
std::exception_ptr g_lastException;

constexpr const char* kErrorVariable = "[vrnError]";
constexpr const char* kHandlerCommand = "GoSub \"Varnel_OnError\"";

// Whether the subroutine list holds a line that is the handler's name in any
// letter case. Lines end in CR LF; a bare LF is accepted as well.
bool ListsHandler(const std::string& list) {
    const QString upper = QString::fromUtf8(list).toUpper();
    for (QString line : upper.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line == QLatin1String("VARNEL_ONERROR")) {
            return true;
        }
    }
    return false;
}

void DecideHandlerState() {
    if (g_handlerState != hsUnknown) {
        return;
    }
    g_handlerState = hsAbsent;
    std::optional<std::string> list = InterfaceRequest(KX_REQUEST_SUBROUTINES, std::nullopt);
    if (list && ListsHandler(*list)) {
        g_handlerState = hsPresent;
    }
}

void ShowMessage(std::string_view text) {
    if (HostVersion() >= 409) {
        InterfaceRequest(KX_REQUEST_SHOW_MESSAGE, text);
    } else {
        ShowWarningBox(text, LoadString(msError));
    }
}

} // namespace

void ReportError(std::string_view text) {
    g_lastException = nullptr;
    SetVariable(kErrorVariable, text);
    if (text.empty()) {
        return;
    }
    ++g_errorCount;
    if (g_displayCounter >= 0) {
        ShowMessage(text);
    }
    DecideHandlerState();
    if (g_handlerState == hsPresent && !g_handlerRunning && Host().scriptProcessor) {
        g_handlerRunning = true;
        struct Clear {
            ~Clear() { g_handlerRunning = false; }
        } clear;
        RunScript(kHandlerCommand);
    }
}

void ReportEventFailure(std::exception_ptr error) noexcept {
    static bool reporting = false;
    if (reporting) {
        return;
    }
    reporting = true;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportUnknownException();
        }
    } catch (...) {
        // The report itself failed inside a host callback; nothing more can be told.
    }
    reporting = false;
}

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next != args.end()) {
                    out += *next++;
                }
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void ReportFormattedError(std::string_view format, std::initializer_list<std::string_view> args) {
    ReportError(FormatMessage(format, args));
}

std::string DataSetErrorMessage(std::string_view message) {
    size_t colon = message.find(": ");
    if (colon != std::string_view::npos) {
        message.remove_prefix(colon + 2);
    }
    return message.empty() ? LoadString(msUnknownError) : std::string(message);
}

// The data-set layer's own error class joins here once that layer exists;
// until then no exception counts as one of its errors.
static bool IsDataSetError(const std::exception&) {
    return false;
}

void ReportException(const std::exception& error) {
    const char* what = error.what();
    std::string message = what ? what : "";
    if (IsDataSetError(error)) {
        message = DataSetErrorMessage(message);
    } else if (message.empty()) {
        message = LoadString(msUnknownError);
    }
    ReportError(message);
    // Kept after the report, which clears it: the caller is inside its
    // catch handler, so this is the exception reported.
    g_lastException = std::current_exception();
}

unsigned ReportedErrorCount() {
    return g_errorCount;
}

std::exception_ptr LastReportedException() {
    return g_lastException;
}

void ReportUnknownException() {
    ReportError(LoadString(msUnknownError));
}

void ShowErrors(bool show) {
    g_displayCounter += show ? 1 : -1;
}

void ResetErrorDisplay() {
    g_displayCounter = 0;
}

int ErrorDisplayCounter() {
    return g_displayCounter;
}

} // namespace kx::plugin
