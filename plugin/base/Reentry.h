// Re-entry from host callbacks. A subroutine the plug-in runs may run any
// action, also one that closes the very table or database whose code is
// waiting for the subroutine to return. Every action and every event handler
// of the plug-in's own windows runs inside an EntryScope; an object closed
// while a scope is open is only freed when the outermost scope ends, so the
// code below a callback never runs on freed memory.
//
//   EntryScope scope;                       // at each entry from the host or Qt
//   ReleaseAfterEntry(std::move(table));    // freed now, or when the scope ends
#pragma once

#include <memory>

namespace kx::plugin {

class EntryScope {
public:
    EntryScope() noexcept;
    // The outermost scope frees what was released meanwhile, first released
    // first.
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
};

// True while an action or an event handler of the plug-in runs.
bool InsideEntry() noexcept;

// Keeps object alive until no EntryScope is open; frees it at once when none is.
void ReleaseAfterEntry(std::shared_ptr<void> object);

template <class T> void ReleaseAfterEntry(std::unique_ptr<T> object) {
    if (object) {
        ReleaseAfterEntry(std::shared_ptr<void>(std::move(object)));
    }
}

} // namespace kx::plugin
