// Tables written to and read from delimited text files.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnExportToCSV.
void ExportToCsvAction(TADOTableForm& t, const ActionParams& p);
// vrnImportFromCSV.
void ImportFromCsvAction(TADOTableForm& t, const ActionParams& p);

} // namespace kx::plugin
