/*
 * Counts open report runs in one process-wide counter: each ModalRun adds one while it lives, so
 * nested runs keep the count above zero until the outermost one ends.
 */
#include "plugin/base/ModalRun.h"

#include "plugin/base/ErrorReporting.h"

namespace kx::plugin {

namespace {
int g_runs = 0;
}

ModalRun::ModalRun() noexcept {
    ++g_runs;
}

ModalRun::~ModalRun() {
    --g_runs;
}

bool ModalRunActive() noexcept {
    return g_runs > 0;
}

bool RefusedDuringModalRun(std::string_view action) {
    if (g_runs == 0) {
        return false;
    }
    ReportFormattedError("%s cannot run while a report is being prepared, previewed or printed.",
                         {action});
    return true;
}

} // namespace kx::plugin
