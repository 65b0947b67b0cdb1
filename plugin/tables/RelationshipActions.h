// Master-detail relationships and value lists.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnDefineRelationship.
void DefineRelationshipAction(TADOForm& db, const ActionParams& p);
// vrnEndRelationship.
void EndRelationshipAction(TADOForm& db, const ActionParams& p);
// vrnDefineValueList.
void DefineValueListAction(TADOForm& db, const ActionParams& p);
// vrnPopupValueList.
void PopupValueListAction(TADOForm& db, const ActionParams& p);

} // namespace kx::plugin
