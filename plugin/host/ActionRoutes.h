// The routing table: for each action number, how the dispatcher finds what it
// works on and which operation runs.
#pragma once

#include "plugin/host/Dispatch.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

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

struct ActionRoute {
    int32_t number;
    RouteKind kind;
    FreeOperation free = nullptr;         // rkNoDatabase, rkOpen, rkReport without database
    DatabaseOperation database = nullptr; // rkDatabase, rkReport with database
    TableOperation table = nullptr;       // rkTable
    // rkTable: the parameter that receives the result, and what it receives
    // when the table is not open (resultParam < 0: nothing is written).
    int resultParam = -1;
    const char* notOpenResult = "";
};

// The route of an action number, or nullptr for a number without one.
const ActionRoute* FindRoute(int32_t number);

} // namespace kx::plugin
