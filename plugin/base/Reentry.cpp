#include "plugin/base/Reentry.h"

#include <vector>

namespace kx::plugin {

namespace {

int g_depth = 0;

std::vector<std::shared_ptr<void>>& Pending() {
    static std::vector<std::shared_ptr<void>> pending;
    return pending;
}

// Frees the pending objects in release order; a destructor that releases
// more only adds to the next round.
void FreePending() {
    std::vector<std::shared_ptr<void>>& pending = Pending();
    while (!pending.empty()) {
        std::vector<std::shared_ptr<void>> round;
        round.swap(pending);
        for (std::shared_ptr<void>& object : round) {
            object.reset();
        }
    }
}

} // namespace

EntryScope::EntryScope() noexcept {
    ++g_depth;
}

EntryScope::~EntryScope() {
    if (g_depth == 1) {
        // Still counted as inside: what the destructors release joins the list.
        FreePending();
    }
    --g_depth;
}

bool InsideEntry() noexcept {
    return g_depth > 0;
}

void ReleaseAfterEntry(std::shared_ptr<void> object) {
    if (g_depth > 0) {
        Pending().push_back(std::move(object));
    }
    // Otherwise the last reference goes here.
}

} // namespace kx::plugin
