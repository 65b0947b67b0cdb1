#include "plugin/host/ActionRoutes.h"

#include "plugin/database/DatabaseActions.h"
#include "plugin/database/DatabaseRegistry.h"
#include "plugin/database/SqlStatements.h"
#include "plugin/host/BoolWords.h"
#include "plugin/host/ErrorReporting.h"
#include "plugin/output/ReportActions.h"
#include "plugin/tables/TableActions.h"

namespace kx::plugin {

namespace {

void ShowErrorsOperation(const ActionParams& p) {
    ShowErrors(IsTrueWord(p[0]));
}

void CloseDatabaseOperation(TADOForm& db, const ActionParams&) {
    CloseDatabase(db);
}

// One row per action. An operation left empty reports "<name> is not
// available yet."; building an action means putting its operation (a
// function, or a lambda that converts parameters with the helpers of
// Dispatch.h and writes results with WriteResult) into its row here, and
// nowhere else.
const ActionRoute kRoutes[] = {
    // vrnOpenDatabase
    {.number = 200,
     .kind = rkOpen,
     .free = [](const ActionParams& p) { OpenDatabase(p[0], p[1]); }},
    {.number = 201, .kind = rkDatabase, .database = CloseDatabaseOperation}, // vrnCloseDatabase
    {.number = 202, .kind = rkDatabase, .database = OpenTableAction},        // vrnOpenTable
    {.number = 203, .kind = rkTable, .table = CloseTableAction},             // vrnCloseTable
    // vrnExecSQL
    {.number = 204,
     .kind = rkDatabase,
     .database = [](TADOForm& db, const ActionParams& p) { ExecuteSql(db, SqlParam(p[1]), p[2]); }},
    // vrnQuery
    {.number = 205,
     .kind = rkDatabase,
     .database = [](TADOForm& db, const ActionParams& p) { QueryTable(db, p[1], p[2]); }},
    // vrnShowAll
    {.number = 206,
     .kind = rkDatabase,
     .database = [](TADOForm& db, const ActionParams& p) { ShowAllRows(db, p[1]); }},
    {.number = 207, .kind = rkTable, .table = NextAction},              // vrnNext
    {.number = 208, .kind = rkTable, .table = PrevAction},              // vrnPrev
    {.number = 209, .kind = rkTable, .table = FirstAction},             // vrnFirst
    {.number = 210, .kind = rkTable, .table = LastAction},              // vrnLast
    {.number = 211, .kind = rkNoDatabase, .free = ShowErrorsOperation}, // vrnShowErrors
    {.number = 212, .kind = rkDatabase},                                // vrnExecProc
    {.number = 213, .kind = rkDatabase},                                // vrnAddParameter
    {.number = 214, .kind = rkDatabase},                                // vrnClearParameters
    {.number = 215, .kind = rkDatabase},                                // vrnSetParameter
    {.number = 216, .kind = rkTable, .table = ShowGridAction},          // vrnShowGrid
    {.number = 217, .kind = rkTable, .table = HideGridAction},          // vrnHideGrid
    {.number = 218, .kind = rkTable},                                   // vrnSetGridProperties
    {.number = 219, .kind = rkDatabase},                                // vrnGetTableNames
    {.number = 220, .kind = rkDatabase},                                // vrnGetIndexNames
    {.number = 221, .kind = rkDatabase},                                // vrnCreateIndex
    {.number = 222, .kind = rkTable},                                   // vrnSort
    {.number = 223, .kind = rkTable},                                   // vrnUnSort
    {.number = 224, .kind = rkTable},                                   // vrnGetFieldNames
    {.number = 225, .kind = rkTable, .table = GotoRecordAction},        // vrnGotoRecord
    {.number = 226, .kind = rkTable},                                   // vrnExportToHTML
    {.number = 227, .kind = rkTable},                                   // vrnExportToXML
    {.number = 228, .kind = rkTable},                                   // vrnExportToCSV
    {.number = 229, .kind = rkTable},                                   // vrnImportFromCSV
    {.number = 231, .kind = rkTable},                                   // vrnGetFieldDefs
    {.number = 232, .kind = rkTable, .table = AddRecordAction},         // vrnAddRecord
    {.number = 233, .kind = rkTable, .table = DeleteRecordAction},      // vrnDeleteRecord
    {.number = 234, .kind = rkTable, .table = DeleteAllAction},         // vrnDeleteAll
    {.number = 235, .kind = rkTable, .table = EmptyTableAction},        // vrnEmptyTable
    {.number = 236, .kind = rkTable, .resultParam = 3, .notOpenResult = "0"}, // vrnSum
    {.number = 237, .kind = rkTable, .resultParam = 3, .notOpenResult = "0"}, // vrnMin
    {.number = 238, .kind = rkTable, .resultParam = 3, .notOpenResult = "0"}, // vrnMax
    {.number = 239, .kind = rkTable, .resultParam = 3, .notOpenResult = "0"}, // vrnAvg
    {.number = 240, .kind = rkTable, .table = SetAutoEditAction},             // vrnSetAutoEdit
    {.number = 241, .kind = rkTable, .table = SaveEditsAction},               // vrnSaveEdits
    {.number = 242, .kind = rkTable, .table = CancelEditsAction},             // vrnCancelEdits
    {.number = 243, .kind = rkTable},                                         // vrnStrReplace
    {.number = 244, .kind = rkTable, .table = ExportBlobAction},              // vrnExportBlob
    {.number = 245, .kind = rkTable},                                         // vrnFind
    {.number = 246, .kind = rkTable},                                         // vrnFindNext
    {.number = 247, .kind = rkTable, .table = FieldToVarAction},              // vrnFieldToVar
    {.number = 248, .kind = rkTable, .table = RecordToVarAction},             // vrnRecordToVar
    {.number = 249, .kind = rkTable, .table = VarToRecordAction},             // vrnVarToRecord
    {.number = 250, .kind = rkDatabase},                                      // vrnAddField
    {.number = 251, .kind = rkDatabase},                                      // vrnCreateTable
    {.number = 252, .kind = rkDatabase},                                      // vrnDropTable
    {.number = 253, .kind = rkDatabase},                                      // vrnDropField
    {.number = 254, .kind = rkTable},                   // vrnSetFieldProperties
    {.number = 255, .kind = rkTable, .resultParam = 2}, // vrnGetActiveField
    {.number = 256, .kind = rkTable},                   // vrnSetColumnTitles
    {.number = 257, .kind = rkTable},                   // vrnSetColumnOrder
    {.number = 258, .kind = rkTable},                   // vrnSetColumnWidths
    {.number = 259, .kind = rkTable, .resultParam = 2}, // vrnGetColumnWidths
    {.number = 260, .kind = rkTable},                   // vrnSetRowHeight
    {.number = 261, .kind = rkTable, .resultParam = 2}, // vrnGetRowHeight
    {.number = 262, .kind = rkTable},                   // vrnListPrint
    {.number = 263, .kind = rkTable},                   // vrnListAddHeader
    {.number = 264, .kind = rkTable},                   // vrnListAddFooter
    {.number = 265, .kind = rkTable},                   // vrnListClearHeadersAndFooters
    {.number = 266, .kind = rkDatabase},                // vrnDefineRelationship
    {.number = 267, .kind = rkDatabase},                // vrnEndRelationship
    {.number = 268, .kind = rkDatabase},                // vrnDefineValueList
    // vrnCreateAccessDatabase
    {.number = 269,
     .kind = rkNoDatabase,
     .free = [](const ActionParams& p) { CreateAccessDatabase(p[0], p[1]); }},
    // vrnOpenAccessDatabase
    {.number = 270,
     .kind = rkOpen,
     .free = [](const ActionParams& p) { OpenAccessDatabase(p[0], p[1], p[2]); }},
    {.number = 271, .kind = rkDatabase},                      // vrnDropIndex
    {.number = 272, .kind = rkNoDatabase},                    // vrnTranslateHints
    {.number = 273, .kind = rkTable, .table = RefreshAction}, // vrnRefresh
    {.number = 274, .kind = rkDatabase},                      // vrnTableExists
    {.number = 275, .kind = rkDatabase},                      // vrnFieldExists
    {.number = 276, .kind = rkDatabase},                      // vrnCreateView
    {.number = 277, .kind = rkDatabase},                      // vrnGetProcedureNames
    {.number = 278, .kind = rkDatabase},                      // vrnGetProcedureParameters
    {.number = 279, .kind = rkDatabase},                      // vrnPopupValueList
    {.number = 280, .kind = rkTable},                         // vrnSetGridBackground
    {.number = 281, .kind = rkTable},                         // vrnGetGridClientInfo
    // vrnPreviewReport
    {.number = 282,
     .kind = rkReport,
     .free = [](const ActionParams& p) { RunReport(nullptr, p[1], p[2], true); },
     .database = [](TADOForm& db, const ActionParams& p) { RunReport(&db, p[1], p[2], true); }},
    // vrnPrintReport
    {.number = 283,
     .kind = rkReport,
     .free = [](const ActionParams& p) { RunReport(nullptr, p[1], p[2], false); },
     .database = [](TADOForm& db, const ActionParams& p) { RunReport(&db, p[1], p[2], false); }},
    // vrnSetPreviewHints
    {.number = 284,
     .kind = rkNoDatabase,
     .free = [](const ActionParams& p) { SetPreviewHints(p[0]); }},
    // vrnCompactAccessDatabase
    {.number = 285,
     .kind = rkNoDatabase,
     .free = [](const ActionParams& p) { CompactAccessDatabase(p[0], p[1]); }},
};

static_assert(std::size(kRoutes) == 85);

} // namespace

const ActionRoute* FindRoute(int32_t number) {
    for (const ActionRoute& r : kRoutes) {
        if (r.number == number) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace kx::plugin
