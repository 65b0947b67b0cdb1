// The stored-procedure actions: parameters, calls and the procedure lists.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnExecProc.
void ExecProcAction(TADOForm& db, const ActionParams& p);
// vrnAddParameter.
void AddParameterAction(TADOForm& db, const ActionParams& p);
// vrnClearParameters.
void ClearParametersAction(TADOForm& db, const ActionParams& p);
// vrnSetParameter.
void SetParameterAction(TADOForm& db, const ActionParams& p);
// vrnGetProcedureNames.
void GetProcedureNamesAction(TADOForm& db, const ActionParams& p);
// vrnGetProcedureParameters.
void GetProcedureParametersAction(TADOForm& db, const ActionParams& p);

} // namespace kx::plugin
