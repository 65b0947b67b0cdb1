// Jet's aggregates that SQLite lacks: First and Last (the value of the first
// and last row of a group) and the sample and population deviations and
// variances.
#include "platform/data/jet/JetFunctionTable.h"
#include "platform/data/jet/SqliteEngine.h"

#include <cmath>
#include <sqlite3.h>

namespace kx::data {

namespace {

// The running state of one group; SQLite's aggregate context holds a pointer.
struct State {
    // First and Last keep whatever value the row gives, Null included; seen tells whether first
    // has been set yet, so a leading Null still counts as the first value.
    Value first, last;
    bool seen = false;
    // n counts only the non-Null values that converted to numbers, so a group of Nulls leaves n at
    // 0.
    qint64 n = 0;
    double mean = 0, m2 = 0; // Welford's running mean and squared deviations
};

// StDev and Var are the sample forms and divide by n - 1; StDevP and VarP divide by n.
enum class Agg { First, Last, StDev, StDevP, Var, VarP };

struct AggFn {
    const char* name;
    Agg kind;
};

// The address of each entry is handed to SQLite as the function's user data, and step and final
// read the kind back from it. The array is static, so those addresses stay valid for every
// connection.
const AggFn aggregates[] = {{"first", Agg::First},   {"last", Agg::Last}, {"stdev", Agg::StDev},
                            {"stdevp", Agg::StDevP}, {"var", Agg::Var},   {"varp", Agg::VarP}};

// The aggregate context holds only a pointer to a State made with new, because State has Value
// members that need construction. SQLite zeroes that slot on first use, so a null slot means no
// State yet. final asks for zero bytes and so gets null for a group that step never reached.
template <const KxSqliteApi* (*Api)()> State* stateOf(sqlite3_context* ctx, bool create) {
    auto** slot = static_cast<State**>(Api()->aggregate_context(ctx, create ? sizeof(State*) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new State;
    return *slot;
}

// Api chooses between the system SQLite and the SQLCipher function table; registerJetAggregates
// picks the instantiation that matches the connection.
template <const KxSqliteApi* (*Api)()> void step(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const KxSqliteApi* api = Api();
    const AggFn* fn = static_cast<const AggFn*>(api->user_data(ctx));
    State* s = stateOf<Api>(ctx, true);
    if (!s)
        return;
    Value v = jet::argumentValue(api, argv[0]);
    if (fn->kind == Agg::First || fn->kind == Agg::Last) {
        if (!s->seen)
            s->first = v;
        s->last = v;
        s->seen = true;
        return;
    }
    // The deviations and variances skip Null values.
    if (v.isNull())
        return;
    try {
        // When jet::num throws, n is left unchanged and the failure becomes this call's SQL error.
        const double x = jet::num(v);
        ++s->n;
        // Welford's update, traced for the values 2 and 4. After 2: n=1, mean=2, m2=0. After 4:
        // delta=2, mean=3, m2=0+2*(4-3)=2. So Var gives 2, VarP 1, StDev about 1.414 and StDevP 1.
        const double delta = x - s->mean;
        s->mean += delta / double(s->n);
        s->m2 += delta * (x - s->mean);
    } catch (const jet::Failure& f) {
        jet::setError(api, ctx, f.message);
    }
}

template <const KxSqliteApi* (*Api)()> void final(sqlite3_context* ctx) {
    const KxSqliteApi* api = Api();
    const AggFn* fn = static_cast<const AggFn*>(api->user_data(ctx));
    // No State here means an empty group, and r stays default-constructed.
    State* s = stateOf<Api>(ctx, false);
    Value r;
    if (s) {
        const bool sample = fn->kind == Agg::StDev || fn->kind == Agg::Var;
        // With a single value the sample divisor is 0, so StDev and Var give the default value
        // rather than dividing by zero.
        const qint64 divisor = sample ? s->n - 1 : s->n;
        switch (fn->kind) {
        case Agg::First:
            r = s->first;
            break;
        case Agg::Last:
            r = s->last;
            break;
        case Agg::StDev:
        case Agg::StDevP:
            if (divisor > 0)
                r = std::sqrt(s->m2 / double(divisor));
            break;
        case Agg::Var:
        case Agg::VarP:
            if (divisor > 0)
                r = s->m2 / double(divisor);
            break;
        }
        // SQLite frees only the pointer slot, so final deletes the State that stateOf made.
        delete s;
    }
    jet::setResult(api, ctx, r);
}

} // namespace

void registerJetAggregates(SqliteDb& db) {
    const KxSqliteApi* api = db.api();
    const bool system = api == systemSqliteApi();
    for (const AggFn& fn : aggregates) {
        // Each aggregate is registered as a one-argument function under the "kx_" prefix, for
        // example kx_stdevp; the first failing registration is passed to db.fail.
        QByteArray name = QByteArray("kx_") + fn.name;
        int rc = api->create_function_v2(
            db.handle(), name.constData(), 1, SQLITE_UTF8, const_cast<AggFn*>(&fn), nullptr,
            system ? &step<systemSqliteApi> : &step<sqlcipherApi>,
            system ? &final<systemSqliteApi> : &final<sqlcipherApi>, nullptr);
        if (rc != SQLITE_OK)
            db.fail(rc);
    }
}

} // namespace kx::data
