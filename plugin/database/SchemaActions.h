// The schema actions: tables, views, fields and indexes created, dropped, listed and tested.
#pragma once

#include "plugin/base/ActionParams.h"

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnGetTableNames.
void GetTableNamesAction(TADOForm& db, const ActionParams& p);
// vrnGetIndexNames.
void GetIndexNamesAction(TADOForm& db, const ActionParams& p);
// vrnCreateIndex.
void CreateIndexAction(TADOForm& db, const ActionParams& p);
// vrnGetFieldNames.
void GetFieldNamesAction(TADOTableForm& t, const ActionParams& p);
// vrnGetFieldDefs.
void GetFieldDefsAction(TADOTableForm& t, const ActionParams& p);
// vrnAddField.
void AddFieldAction(TADOForm& db, const ActionParams& p);
// vrnCreateTable.
void CreateTableAction(TADOForm& db, const ActionParams& p);
// vrnDropTable.
void DropTableAction(TADOForm& db, const ActionParams& p);
// vrnDropField.
void DropFieldAction(TADOForm& db, const ActionParams& p);
// vrnDropIndex.
void DropIndexAction(TADOForm& db, const ActionParams& p);
// vrnTableExists.
void TableExistsAction(TADOForm& db, const ActionParams& p);
// vrnFieldExists.
void FieldExistsAction(TADOForm& db, const ActionParams& p);
// vrnCreateView.
void CreateViewAction(TADOForm& db, const ActionParams& p);

} // namespace kx::plugin
