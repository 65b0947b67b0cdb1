// Tables written as HTML pages and XML data packets.
#ifndef KX_PLUGIN_OUTPUT_MARKUPEXPORTACTIONS_H
#define KX_PLUGIN_OUTPUT_MARKUPEXPORTACTIONS_H

#include "plugin/host/Dispatch.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnExportToHTML.
void ExportToHtmlAction(TADOTableForm& t, const ActionParams& p);
// vrnExportToXML.
void ExportToXmlAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin

#endif
