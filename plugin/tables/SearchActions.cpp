#include "plugin/tables/SearchActions.h"

namespace kx::plugin {

void SortAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void UnSortAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void FindAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void FindNextAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
