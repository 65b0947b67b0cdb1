#include "plugin/tables/AggregateActions.h"

namespace kx::plugin {

void SumAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void MinAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void MaxAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void AvgAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void StrReplaceAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
