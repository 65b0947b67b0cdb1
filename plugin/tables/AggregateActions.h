// Aggregates over a column and text replacement in a column.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnSum.
void SumAction(TADOTableForm& t, const ActionParams& p);
// vrnMin.
void MinAction(TADOTableForm& t, const ActionParams& p);
// vrnMax.
void MaxAction(TADOTableForm& t, const ActionParams& p);
// vrnAvg.
void AvgAction(TADOTableForm& t, const ActionParams& p);
// vrnStrReplace.
void StrReplaceAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin
