// Tables written to and read from delimited text files.
#ifndef KX_PLUGIN_OUTPUT_CSVACTIONS_H
#define KX_PLUGIN_OUTPUT_CSVACTIONS_H

#include "plugin/host/Dispatch.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnExportToCSV.
void ExportToCsvAction(TADOTableForm& t, const ActionParams& p);
// vrnImportFromCSV.
void ImportFromCsvAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin

#endif
