// The catalogue of actions: numbers, names, parameter kinds and groups, in the
// order the host receives them.
#pragma once

#include "platform/host/KxAbi.h"

#include <span>

namespace kx::plugin {

// One registration: an action (number 200 to 285) or a group marker (number 0,
// with the string number of its heading). kinds holds one digit per parameter.
struct CatalogueEntry {
    int32_t number;
    const char* name;
    const char* kinds;
    int heading;
};

// All 100 registrations in order: 15 group markers and 85 actions.
std::span<const CatalogueEntry> Catalogue();

// The action with this number, or nullptr (also for 0 and 230).
const CatalogueEntry* FindAction(int32_t number);

// Announces the catalogue: one AddAction call per entry, in order.
void RegisterCatalogue(KxAddActionFn addAction);

} // namespace kx::plugin
