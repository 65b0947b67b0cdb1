#include "plugin/database/SchemaActions.h"

namespace kx::plugin {

void GetTableNamesAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetIndexNamesAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void CreateIndexAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetFieldNamesAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void GetFieldDefsAction(TADOTableForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void AddFieldAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void CreateTableAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void DropTableAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void DropFieldAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void DropIndexAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void TableExistsAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void FieldExistsAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

void CreateViewAction(TADOForm&, const ActionParams& p) {
    ReportNotAvailable(p);
}

} // namespace kx::plugin
