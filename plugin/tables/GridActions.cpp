#include "plugin/tables/GridActions.h"

namespace kx::plugin {

void SetGridPropertiesAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetFieldPropertiesAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetActiveFieldAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetColumnTitlesAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetColumnOrderAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetColumnWidthsAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetColumnWidthsAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetRowHeightAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetRowHeightAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void TranslateHintsAction(const ActionParams& p) {
    ReportNotAvailable(p);
}

void SetGridBackgroundAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetGridClientInfoAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
