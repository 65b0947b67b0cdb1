// Dispatch: the body of kxExecAction. Clears [vrnError], finds the database
// and table an action names, converts its parameters and runs its operation.
#pragma once

#include "plugin/base/ActionParams.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::plugin {

// Runs action `number` with the host's parameter array (one text per declared
// parameter; NULL entries read as ""). True when the action ran to its end,
// also when it reported an error; false when an exception escaped its
// operation (then reported). Never throws.
bool ExecAction(int32_t number, const char* const* params) noexcept;

// Reports "<name> is not available yet." for an action whose operation is
// not built.
void ReportNotAvailable(const ActionParams& params);

} // namespace kx::plugin
