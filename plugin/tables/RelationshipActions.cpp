#include "plugin/tables/RelationshipActions.h"

namespace kx::plugin {

void DefineRelationshipAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void EndRelationshipAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void DefineValueListAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void PopupValueListAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
