/*
 * Maps action numbers to the functions that carry them out. kRoutes holds one ActionRoute per
 * number, with a kind (open, database, table, report or no database) and the operation that fits
 * that kind, and FindRoute looks a number up. Rows that need more than a plain call adapt their
 * parameters in a lambda. The two report rows carry both a free operation, which gives RunReport
 * nullptr, and a database operation, which gives it the database; the last argument is true for
 * preview and false for print. Aggregate rows also set resultParam 3 and notOpenResult "0", while
 * three getter rows set resultParam 2 alone.
 */
#include "plugin/host/ActionRoutes.h"
#include "plugin/database/DatabaseActions.h"
#include "plugin/database/DatabaseRegistry.h"
#include "plugin/database/ProcedureActions.h"
#include "plugin/database/SchemaActions.h"
#include "plugin/database/SqlStatements.h"
#include "plugin/host/BoolWords.h"
#include "plugin/host/ErrorReporting.h"
#include "plugin/output/CsvActions.h"
#include "plugin/output/ListPrintActions.h"
#include "plugin/output/MarkupExportActions.h"
#include "plugin/output/ReportActions.h"
#include "plugin/tables/AggregateActions.h"
#include "plugin/tables/GridActions.h"
#include "plugin/tables/RelationshipActions.h"
#include "plugin/tables/SearchActions.h"
#include "plugin/tables/TableActions.h"

namespace kx::plugin {

namespace {

// Adapts ShowErrors to the free operation signature used by rkNoDatabase rows.
void ShowErrorsOperation(const ActionParams& p) {
    // The first parameter is read as a boolean word through IsTrueWord; the open and no-database
    // operations read from p[0] on, while the database and report lambdas start at p[1].
    ShowErrors(IsTrueWord(p[0]));
}

// Adapts CloseDatabase to the database operation signature; the parameters are not used.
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
    {.number = 207, .kind = rkTable, .table = NextAction},                  // vrnNext
    {.number = 208, .kind = rkTable, .table = PrevAction},                  // vrnPrev
    {.number = 209, .kind = rkTable, .table = FirstAction},                 // vrnFirst
    {.number = 210, .kind = rkTable, .table = LastAction},                  // vrnLast
    {.number = 211, .kind = rkNoDatabase, .free = ShowErrorsOperation},     // vrnShowErrors
    {.number = 212, .kind = rkDatabase, .database = ExecProcAction},        // vrnExecProc
    {.number = 213, .kind = rkDatabase, .database = AddParameterAction},    // vrnAddParameter
    {.number = 214, .kind = rkDatabase, .database = ClearParametersAction}, // vrnClearParameters
    {.number = 215, .kind = rkDatabase, .database = SetParameterAction},    // vrnSetParameter
    {.number = 216, .kind = rkTable, .table = ShowGridAction},              // vrnShowGrid
    {.number = 217, .kind = rkTable, .table = HideGridAction},              // vrnHideGrid
    {.number = 218, .kind = rkTable, .table = SetGridPropertiesAction},     // vrnSetGridProperties
    {.number = 219, .kind = rkDatabase, .database = GetTableNamesAction},   // vrnGetTableNames
    {.number = 220, .kind = rkDatabase, .database = GetIndexNamesAction},   // vrnGetIndexNames
    {.number = 221, .kind = rkDatabase, .database = CreateIndexAction},     // vrnCreateIndex
    {.number = 222, .kind = rkTable, .table = SortAction},                  // vrnSort
    {.number = 223, .kind = rkTable, .table = UnSortAction},                // vrnUnSort
    {.number = 224, .kind = rkTable, .table = GetFieldNamesAction},         // vrnGetFieldNames
    {.number = 225, .kind = rkTable, .table = GotoRecordAction},            // vrnGotoRecord
    {.number = 226, .kind = rkTable, .table = ExportToHtmlAction},          // vrnExportToHTML
    {.number = 227, .kind = rkTable, .table = ExportToXmlAction},           // vrnExportToXML
    {.number = 228, .kind = rkTable, .table = ExportToCsvAction},           // vrnExportToCSV
    {.number = 229, .kind = rkTable, .table = ImportFromCsvAction},         // vrnImportFromCSV
    {.number = 231, .kind = rkTable, .table = GetFieldDefsAction},          // vrnGetFieldDefs
    {.number = 232, .kind = rkTable, .table = AddRecordAction},             // vrnAddRecord
    {.number = 233, .kind = rkTable, .table = DeleteRecordAction},          // vrnDeleteRecord
    {.number = 234, .kind = rkTable, .table = DeleteAllAction},             // vrnDeleteAll
    {.number = 235, .kind = rkTable, .table = EmptyTableAction},            // vrnEmptyTable
    {.number = 236,
     .kind = rkTable,
     .table = SumAction,
     .resultParam = 3,
     .notOpenResult = "0"}, // vrnSum
    {.number = 237,
     .kind = rkTable,
     .table = MinAction,
     .resultParam = 3,
     .notOpenResult = "0"}, // vrnMin
    {.number = 238,
     .kind = rkTable,
     .table = MaxAction,
     .resultParam = 3,
     .notOpenResult = "0"}, // vrnMax
    {.number = 239,
     .kind = rkTable,
     .table = AvgAction,
     .resultParam = 3,
     .notOpenResult = "0"},                                              // vrnAvg
    {.number = 240, .kind = rkTable, .table = SetAutoEditAction},        // vrnSetAutoEdit
    {.number = 241, .kind = rkTable, .table = SaveEditsAction},          // vrnSaveEdits
    {.number = 242, .kind = rkTable, .table = CancelEditsAction},        // vrnCancelEdits
    {.number = 243, .kind = rkTable, .table = StrReplaceAction},         // vrnStrReplace
    {.number = 244, .kind = rkTable, .table = ExportBlobAction},         // vrnExportBlob
    {.number = 245, .kind = rkTable, .table = FindAction},               // vrnFind
    {.number = 246, .kind = rkTable, .table = FindNextAction},           // vrnFindNext
    {.number = 247, .kind = rkTable, .table = FieldToVarAction},         // vrnFieldToVar
    {.number = 248, .kind = rkTable, .table = RecordToVarAction},        // vrnRecordToVar
    {.number = 249, .kind = rkTable, .table = VarToRecordAction},        // vrnVarToRecord
    {.number = 250, .kind = rkDatabase, .database = AddFieldAction},     // vrnAddField
    {.number = 251, .kind = rkDatabase, .database = CreateTableAction},  // vrnCreateTable
    {.number = 252, .kind = rkDatabase, .database = DropTableAction},    // vrnDropTable
    {.number = 253, .kind = rkDatabase, .database = DropFieldAction},    // vrnDropField
    {.number = 254, .kind = rkTable, .table = SetFieldPropertiesAction}, // vrnSetFieldProperties
    {.number = 255,
     .kind = rkTable,
     .table = GetActiveFieldAction,
     .resultParam = 2},                                               // vrnGetActiveField
    {.number = 256, .kind = rkTable, .table = SetColumnTitlesAction}, // vrnSetColumnTitles
    {.number = 257, .kind = rkTable, .table = SetColumnOrderAction},  // vrnSetColumnOrder
    {.number = 258, .kind = rkTable, .table = SetColumnWidthsAction}, // vrnSetColumnWidths
    {.number = 259,
     .kind = rkTable,
     .table = GetColumnWidthsAction,
     .resultParam = 2},                                            // vrnGetColumnWidths
    {.number = 260, .kind = rkTable, .table = SetRowHeightAction}, // vrnSetRowHeight
    {.number = 261,
     .kind = rkTable,
     .table = GetRowHeightAction,
     .resultParam = 2},                                             // vrnGetRowHeight
    {.number = 262, .kind = rkTable, .table = ListPrintAction},     // vrnListPrint
    {.number = 263, .kind = rkTable, .table = ListAddHeaderAction}, // vrnListAddHeader
    {.number = 264, .kind = rkTable, .table = ListAddFooterAction}, // vrnListAddFooter
    {.number = 265,
     .kind = rkTable,
     .table = ListClearHeadersAndFootersAction}, // vrnListClearHeadersAndFooters
    {.number = 266,
     .kind = rkDatabase,
     .database = DefineRelationshipAction},                                 // vrnDefineRelationship
    {.number = 267, .kind = rkDatabase, .database = EndRelationshipAction}, // vrnEndRelationship
    {.number = 268, .kind = rkDatabase, .database = DefineValueListAction}, // vrnDefineValueList
    // vrnCreateAccessDatabase
    {.number = 269,
     .kind = rkNoDatabase,
     .free = [](const ActionParams& p) { CreateAccessDatabase(p[0], p[1]); }},
    // vrnOpenAccessDatabase
    {.number = 270,
     .kind = rkOpen,
     .free = [](const ActionParams& p) { OpenAccessDatabase(p[0], p[1], p[2]); }},
    {.number = 271, .kind = rkDatabase, .database = DropIndexAction},    // vrnDropIndex
    {.number = 272, .kind = rkNoDatabase, .free = TranslateHintsAction}, // vrnTranslateHints
    {.number = 273, .kind = rkTable, .table = RefreshAction},            // vrnRefresh
    {.number = 274, .kind = rkDatabase, .database = TableExistsAction},  // vrnTableExists
    {.number = 275, .kind = rkDatabase, .database = FieldExistsAction},  // vrnFieldExists
    {.number = 276, .kind = rkDatabase, .database = CreateViewAction},   // vrnCreateView
    {.number = 277,
     .kind = rkDatabase,
     .database = GetProcedureNamesAction}, // vrnGetProcedureNames
    {.number = 278,
     .kind = rkDatabase,
     .database = GetProcedureParametersAction}, // vrnGetProcedureParameters
    {.number = 279, .kind = rkDatabase, .database = PopupValueListAction}, // vrnPopupValueList
    {.number = 280, .kind = rkTable, .table = SetGridBackgroundAction},    // vrnSetGridBackground
    {.number = 281, .kind = rkTable, .table = GetGridClientInfoAction},    // vrnGetGridClientInfo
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

// Numbers 200 through 285 make 86 values and 230 has no row, which leaves 85; adding or removing a
// row without changing this count stops the build.
static_assert(std::size(kRoutes) == 85);

} // namespace

// Returns the first row with the number, so a repeated number would hide its later rows; 230 and
// any number outside 200 to 285 give nullptr, which callers must not dereference.
const ActionRoute* FindRoute(int32_t number) {
    // A linear scan over at most 85 rows in table order; the array has static storage, so a
    // returned pointer stays valid for the whole run.
    for (const ActionRoute& r : kRoutes) {
        if (r.number == number) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace kx::plugin
