#include "plugin/database/ProcedureActions.h"

namespace kx::plugin {

void ExecProcAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void AddParameterAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void ClearParametersAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetParameterAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetProcedureNamesAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetProcedureParametersAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
