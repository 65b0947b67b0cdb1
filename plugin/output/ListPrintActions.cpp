#include "plugin/output/ListPrintActions.h"

namespace kx::plugin {

void ListPrintAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void ListAddHeaderAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void ListAddFooterAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void ListClearHeadersAndFootersAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
