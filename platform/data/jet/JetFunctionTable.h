// Internal to the embedded engine: the tables of SQLite functions that give
// Jet's operators and functions. registerJetFunctions adds every table.
#pragma once

#include "platform/data/jet/JetValues.h"

#include <span>

namespace kx::data::jet {

struct Fn {
    const char* name; // registered as kx_<name>
    int args;         // -1: any number
    bool deterministic;
    Value (*call)(const Args&);
};

// kx_cat, kx_add, ... : the operators the translator turns into calls.
std::span<const Fn> operatorFunctions();

} // namespace kx::data::jet
