// A report run is modal to the host's pages, but its progress window lets
// events through (and a host window of another toolkit is not blocked at
// all). While a run lasts, actions that would start another run or free the
// table and database objects it reads are refused with a clear error.
//
//   ModalRun run;                                   // for the run's duration
//   if (RefusedDuringModalRun(p.Name())) return;    // in a conflicting action
#pragma once

#include <string_view>

namespace kx::plugin {

class ModalRun {
public:
    ModalRun() noexcept;
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;
};

// True while a report run (preparing, previewing or printing) is in progress.
bool ModalRunActive() noexcept;

// When a run is in progress, reports "<action> cannot run while a report is
// being prepared, previewed or printed." and returns true; the caller then
// does nothing. False otherwise.
bool RefusedDuringModalRun(std::string_view action);

} // namespace kx::plugin
