// Dispatch: the body of kxExecAction. Clears [vrnError], finds the database
// and table an action names, converts its parameters and runs its operation.
#ifndef KX_PLUGIN_HOST_DISPATCH_H
#define KX_PLUGIN_HOST_DISPATCH_H

#include "plugin/host/Catalogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::plugin {

// An action's parameter texts P0 to P5, copied from the host without trimming;
// parameters the action does not declare are "".
struct ActionParams {
    const CatalogueEntry* action = nullptr; // nullptr for a number not in the catalogue
    std::array<std::string, 6> p;

    const std::string& operator[](size_t i) const { return p[i]; }
    const char* Name() const { return action ? action->name : ""; }
};

// Runs action `number` with the host's parameter array (one text per declared
// parameter; NULL entries read as ""). True when the action ran to its end,
// also when it reported an error; false when an exception escaped its
// operation (then reported). Never throws.
bool ExecAction(int32_t number, const char* const* params) noexcept;

// Reports "<name> is not available yet." for an action whose operation is
// not built.
void ReportNotAvailable(const ActionParams& params);

// Writes an action's result to the variable its parameter names.
void WriteResult(const std::string& variable, std::string_view value);

// Parameter conversions of the routing.
// A record number: the whole number the text holds, 0 when it holds none.
int32_t RecordNumberParam(std::string_view text);
// A list line number: the whole number the text holds, 1 when it holds none.
int32_t LineNumberParam(std::string_view text);
// SQL statements: every "|" becomes CR, then every CR LF becomes CR.
std::string SqlParam(std::string_view text);

} // namespace kx::plugin

#endif
