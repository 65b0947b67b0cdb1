// Searching and sorting table objects.
#ifndef KX_PLUGIN_TABLES_SEARCHACTIONS_H
#define KX_PLUGIN_TABLES_SEARCHACTIONS_H

#include "plugin/host/Dispatch.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnSort.
void SortAction(TADOTableForm& t, const ActionParams& p);
// vrnUnSort.
void UnSortAction(TADOTableForm& t, const ActionParams& p);
// vrnFind.
void FindAction(TADOTableForm& t, const ActionParams& p);
// vrnFindNext.
void FindNextAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin

#endif
