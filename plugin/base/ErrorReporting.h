// Error reporting: every failure in the plug-in ends in ReportError, which
// writes [vrnError], shows the message unless silenced, and runs the
// publication's subroutine Varnel_OnError when it has one.
#pragma once

#include "plugin/base/Reentry.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kx::plugin {

// Writes text to [vrnError]. A non-empty text is then shown (request 9 when
// the host is 4.0.9 or later, else a warning box) while the display counter
// is 0 or more, and Varnel_OnError runs when the publication defines it and
// it is not already running. Callback exceptions pass through to the caller.
void ReportError(std::string_view text);

// How many non-empty errors ReportError has written since the library loaded.
unsigned ReportedErrorCount();
// The exception that ReportException reported last, while no other report
// or clearing of [vrnError] came after it; null otherwise.
std::exception_ptr LastReportedException();

// The format with each "%s" replaced by the next argument in turn ("%%" is a
// percent sign; a missing argument is "").
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

// ReportError(FormatMessage(format, args)).
void ReportFormattedError(std::string_view format, std::initializer_list<std::string_view> args);

// Reports an exception's message: a data-set error loses its leading
// "<component>: " (string 107 when nothing is left); others go unchanged.
void ReportException(const std::exception& error);

// Reports an exception that carries no message: string 107 "Unknown error.".
void ReportUnknownException();

// The message of a data-set error as reported: everything up to and including
// the first ": " removed, string 107 when nothing is left.
std::string DataSetErrorMessage(std::string_view message);

// Runs work and reports whatever it throws; for the plug-in's window event
// handlers, so that no exception reaches the host's event loop. Objects
// closed meanwhile are freed when the outermost handler or action returns.
template <class Work> void RunGuarded(Work&& work) noexcept {
    EntryScope scope;
    try {
        try {
            work();
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportUnknownException();
        }
    } catch (...) {
        // The report itself failed inside a host callback; nothing more can be told.
    }
}

// Reports an exception that ended an event handler, as ReportException does;
// another one while that report runs (a message box lets the window paint
// again) is dropped rather than stacking reports. Never throws.
void ReportEventFailure(std::exception_ptr error) noexcept;

// Runs an event handler of one of the plug-in's own widgets (handler returns
// whether the event was handled): nothing it throws reaches Qt's event loop,
// it becomes the usual error report; table and database objects closed
// meanwhile are freed only after the outermost handler or action returns.
template <class Handler> bool GuardEvent(Handler&& handler) noexcept {
    EntryScope scope;
    try {
        return handler();
    } catch (...) {
        ReportEventFailure(std::current_exception());
        return true;
    }
}

// vrnShowErrors: true adds 1 to the display counter, false subtracts 1.
void ShowErrors(bool show);

// kxMessage 1: the display counter is set to 0.
void ResetErrorDisplay();

// The display counter; messages are shown while it is 0 or more.
int ErrorDisplayCounter();

} // namespace kx::plugin
