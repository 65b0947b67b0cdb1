// The report actions: vrnPreviewReport, vrnPrintReport and vrnSetPreviewHints,
// and what a run asks of the database object (data sets and values by name).
#pragma once

#include <QDateTime>
#include <QVariant>
#include <string_view>

namespace kx::report {
class ReportDataSet;
}

namespace kx::plugin {

class TADOForm;

// Runs report file `file` (ResolveFileName applies) with the option list
// `options`: the preview when preview is true, else printing. db nullptr runs
// without a database (only special names and host variables). Every table
// window of db settles its edit first and is back on its record, with its
// views and variables, when the run ends, also after a failure. Engine
// messages go to ReportError while the run lasts. Needs host 4.0.9.
void RunReport(TADOForm* db, std::string_view file, std::string_view options, bool preview);

// vrnSetPreviewHints: each preview or progress text named in the option list
// takes the option's value; the others keep theirs.
void SetPreviewHints(std::string_view options);

// The data set a running report names: the table object of that name (opened
// hidden when the name is a table of the database, and left open), marked as
// in the report with its position saved. nullptr for names that are neither a
// table of the connection nor an open statement-result object. The object
// stays valid until EndReportDatasets(db).
kx::report::ReportDataSet* CreateReportDataset(TADOForm& db, std::string_view name);

// Frees the report data sets of db's run and the cached table-name list.
void EndReportDatasets(TADOForm& db);

// The value of a name the report cannot resolve: the twelve special date and
// time names formatted from preparedAt, else the host variable of that name.
// False (value untouched) when the host has no text for it.
bool ReportGetValue(std::string_view name, const QDateTime& preparedAt, QVariant* value);

} // namespace kx::plugin
