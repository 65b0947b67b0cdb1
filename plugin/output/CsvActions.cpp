#include "plugin/output/CsvActions.h"

namespace kx::plugin {

void ExportToCsvAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void ImportFromCsvAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
