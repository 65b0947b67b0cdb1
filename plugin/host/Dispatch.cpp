#include "plugin/host/Dispatch.h"

#include "platform/data/DataError.h"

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
    case rkOpen: {
        // A database whose connection was lost is opened anew under its ID.
        const TADOForm* db = Databases().Find(p[0]);
        if (db && db->ConnectionLost()) {
            Databases().Close(p[0]);
            db = nullptr;
        }
        if (!db) {
            RunOrReport(route->free, p);
        }
        return;
    }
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

// Whether the exception reported last says the connection is gone.
bool LastErrorSaysLost() {
    const std::exception_ptr error = LastReportedException();
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const kx::data::DataError& e) {
        return e.connectionLost();
    } catch (...) {
    }
    return false;
}

// After an action that reported errors: the database it named learns whether
// its connection was lost on the way, so that its status shows it.
void NoteLostConnection(int32_t number, const ActionParams& p, unsigned errorsBefore) {
    if (ReportedErrorCount() == errorsBefore) {
        return;
    }
    const ActionEntry* route = LookUpAction(number);
    if (route && (route->kind == rkNoDatabase || route->kind == rkOpen)) {
        return;
    }
    if (TADOForm* db = Databases().Find(p[0])) {
        db->NoteFailure(LastErrorSaysLost());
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
            const unsigned errorsBefore = ReportedErrorCount();
            const ActionParams p = ReadParams(number, params);
            try {
                Route(number, p);
            } catch (const std::exception& e) {
                ReportException(e);
                NoteLostConnection(number, p, errorsBefore);
                return false;
            } catch (...) {
                ReportUnknownException();
                NoteLostConnection(number, p, errorsBefore);
                return false;
            }
            NoteLostConnection(number, p, errorsBefore);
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
