#include "plugin/output/MarkupExportActions.h"

namespace kx::plugin {

void ExportToHtmlAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void ExportToXmlAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
