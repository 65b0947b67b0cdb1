// A table printed as a list with headers, footers and column layout.
#ifndef KX_PLUGIN_OUTPUT_LISTPRINTACTIONS_H
#define KX_PLUGIN_OUTPUT_LISTPRINTACTIONS_H

#include "plugin/host/Dispatch.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnListPrint.
void ListPrintAction(TADOTableForm& t, const ActionParams& p);
// vrnListAddHeader.
void ListAddHeaderAction(TADOTableForm& t, const ActionParams& p);
// vrnListAddFooter.
void ListAddFooterAction(TADOTableForm& t, const ActionParams& p);
// vrnListClearHeadersAndFooters.
void ListClearHeadersAndFootersAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin

#endif
