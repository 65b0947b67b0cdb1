#include "plugin/host/Dispatch.h"

#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Tokens.h"
#include "plugin/host/ActionTable.h"
#include "plugin/objects/DatabaseRegistry.h"

#include <cstring>

namespace kx::plugin {

namespace {

ActionParams ReadParams(int32_t number, const char* const* params) {
    ActionParams out;
    const ActionEntry* action = LookUpAction(number);
    if (action) {
        out.name = action->name;
    }
    // A number outside the table has no declared parameters; its first
    // text is still read as the database ID when the host passes one.
    size_t count = action ? std::strlen(action->kinds) : (params ? 1 : 0);
    for (size_t i = 0; i < count && params; ++i) {
        if (params[i]) {
            out.p[i] = params[i];
        }
    }
    return out;
}

void RunOrReport(FreeOperation op, const ActionParams& p) {
    if (op) {
        op(p);
    } else {
        ReportNotAvailable(p);
    }
}

void RunOnDatabase(const ActionEntry* route, const ActionParams& p) {
    TADOForm* db = Databases().Find(p[0]);
    if (!db) {
        ReportFormattedError(LoadString(msInvalidDatabaseId), {p[0]});
        return;
    }
    if (!route) {
        return; // not in the routing table: nothing to do once the database is found
    }
    if (route->kind != rkTable) {
        if (route->database) {
            route->database(*db, p);
        } else {
            ReportNotAvailable(p);
        }
        return;
    }
    TADOTableForm* table = db->FindTable(p[1]);
    if (!table) {
        ReportFormattedError(LoadString(msTableNotOpen), {p[1]});
        if (route->resultParam >= 0) {
            WriteResult(p[route->resultParam], route->notOpenResult);
        }
        return;
    }
    if (route->table) {
        route->table(*table, p);
    } else {
        ReportNotAvailable(p);
    }
}

void Route(int32_t number, const ActionParams& p) {
    const ActionEntry* route = LookUpAction(number);
    switch (route ? route->kind : rkDatabase) {
    case rkNoDatabase:
        RunOrReport(route->free, p);
        return;
    case rkOpen:
        if (!Databases().Find(p[0])) {
            RunOrReport(route->free, p);
        }
        return;
    case rkReport:
        if (Trim(p[0]).empty()) {
            RunOrReport(route->free, p);
            return;
        }
        RunOnDatabase(route, p);
        return;
    case rkDatabase:
    case rkTable:
        RunOnDatabase(route, p);
        return;
    }
}

} // namespace

bool ExecAction(int32_t number, const char* const* params) noexcept {
    try {
        try {
            // A subroutine may close what this action works on; it is freed
            // when the outermost action returns.
            EntryScope scope;
            ReportError("");
            Route(number, ReadParams(number, params));
            return true;
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportUnknownException();
        }
    } catch (...) {
        // Reporting failed inside a host callback; the host still gets its answer.
    }
    return false;
}

void ReportNotAvailable(const ActionParams& params) {
    ReportError(std::string(params.Name()) + " is not available yet.");
}

} // namespace kx::plugin
