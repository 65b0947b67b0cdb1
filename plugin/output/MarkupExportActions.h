// Tables written as HTML pages and XML data packets.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnExportToHTML.
void ExportToHtmlAction(TADOTableForm& t, const ActionParams& p);
// vrnExportToXML.
void ExportToXmlAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin
