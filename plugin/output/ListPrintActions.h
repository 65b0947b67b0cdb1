// A table printed as a list with headers, footers and column layout.
#pragma once

#include "plugin/base/ActionParams.h"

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
