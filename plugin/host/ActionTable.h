// The action table: a row per action with its number, name, parameter kinds,
// catalogue group and route. Registration with the host and the dispatcher's
// routing both read it, so an action cannot be announced without a route.
#pragma once

#include "platform/host/KxAbi.h"
#include "plugin/base/ActionParams.h"

#include <cstdint>
#include <span>

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// How the dispatcher finds what an action works on.
enum RouteKind {
    rkNoDatabase, // runs without a database lookup
    rkOpen,       // nothing when P0 is already registered, else the free operation
    rkDatabase,   // the database registered under P0
    rkTable,      // the table object P1 of the database P0
    rkReport,     // without a database when P0 is blank, else as rkDatabase
};

using FreeOperation = void (*)(const ActionParams&);
using DatabaseOperation = void (*)(TADOForm&, const ActionParams&);
using TableOperation = void (*)(TADOTableForm&, const ActionParams&);

// A group marker (number 0 with the message number of its heading) or an
// action (number 200 to 285). kinds holds one digit per parameter.
struct ActionEntry {
    int32_t number = 0;
    const char* name = "";
    const char* kinds = "";
    int heading = 0;
    RouteKind kind = rkDatabase;
    FreeOperation free = nullptr;         // rkNoDatabase, rkOpen, rkReport without database
    DatabaseOperation database = nullptr; // rkDatabase, rkReport with database
    TableOperation table = nullptr;       // rkTable
    // rkTable: the parameter that receives the result, and what it receives
    // when the table is not open (resultParam < 0: nothing is written).
    int resultParam = -1;
    const char* notOpenResult = "";
};

// All 100 rows in the order the host receives them: 15 group markers and 85
// actions.
std::span<const ActionEntry> ActionTable();

// The action with this number, or nullptr (also for 0 and 230).
const ActionEntry* LookUpAction(int32_t number);

// Announces the table: one AddAction call per row, in order.
void RegisterActions(KxAddActionFn addAction);

} // namespace kx::plugin
