// Internal to the embedded engine: the tables of SQLite functions that give
// Jet's operators and functions. registerJetFunctions adds every table.
#pragma once

#include "platform/data/jet/JetValues.h"

#include <span>

struct KxSqliteApi;
struct sqlite3_value;
struct sqlite3_context;

namespace kx::data::jet {

struct Fn {
    const char* name; // registered as kx_<name>
    int args;         // -1: any number
    bool deterministic;
    Value (*call)(const Args&);
};

// kx_cat, kx_add, ... : the operators the translator turns into calls.
std::span<const Fn> operatorFunctions();
// kx_asc, kx_hex, ... : the VBA functions beyond the common ones.
std::span<const Fn> vbaFunctions();

// SQLite's value as a Value: integers as qlonglong, reals, texts, blobs, Null.
Value argumentValue(const KxSqliteApi* api, sqlite3_value* v);
// Sets the function's result; a bool becomes Jet's -1 or 0.
void setResult(const KxSqliteApi* api, sqlite3_context* ctx, const Value& r);
void setError(const KxSqliteApi* api, sqlite3_context* ctx, const QString& message);

} // namespace kx::data::jet

namespace kx::data {
class SqliteDb;
// First, Last, StDev, StDevP, Var and VarP under kx_ names.
void registerJetAggregates(SqliteDb& db);
} // namespace kx::data
