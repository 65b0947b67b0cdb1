#include "plugin/host/ActionTable.h"

#include "plugin/database/DatabaseActions.h"
#include "plugin/database/DatabaseRegistry.h"
#include "plugin/database/ProcedureActions.h"
#include "plugin/database/SchemaActions.h"
#include "plugin/database/SqlStatements.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/output/CsvActions.h"
#include "plugin/output/ListPrintActions.h"
#include "plugin/output/MarkupExportActions.h"
#include "plugin/output/ReportActions.h"
#include "plugin/tables/AggregateActions.h"
#include "plugin/tables/GridActions.h"
#include "plugin/tables/RelationshipActions.h"
#include "plugin/tables/SearchActions.h"
#include "plugin/tables/TableActions.h"
#include "plugin/base/Messages.h"

#include <vector>

namespace kx::plugin {

namespace {

void ShowErrorsOperation(const ActionParams& p) {
    ShowErrors(IsTrueWord(p[0]));
}

void CloseDatabaseOperation(TADOForm& db, const ActionParams&) {
    CloseDatabase(db);
}

// Kinds: 1 text, 3 whole number, 5 file to read, 6 variable, 8 page object.
// Rows in the order the host receives them; a group marker (number 0) heads
// each group of actions. An action's registration and its route are this one
// row: an operation is a function, or a lambda that converts parameters with
// the helpers of ActionParams.h and writes results with WriteResult.
constexpr ActionEntry kActions[] = {
    {.number = 0, .heading = 2213},
    {.number = 200, .name = "vrnOpenDatabase", .kinds = "11", .kind = rkOpen, .free = [](const ActionParams& p) { OpenDatabase(p[0], p[1]); }},
    {.number = 270, .name = "vrnOpenAccessDatabase", .kinds = "111", .kind = rkOpen, .free = [](const ActionParams& p) { OpenAccessDatabase(p[0], p[1], p[2]); }},
    {.number = 269, .name = "vrnCreateAccessDatabase", .kinds = "11", .kind = rkNoDatabase, .free = [](const ActionParams& p) { CreateAccessDatabase(p[0], p[1]); }},
    {.number = 285, .name = "vrnCompactAccessDatabase", .kinds = "11", .kind = rkNoDatabase, .free = [](const ActionParams& p) { CompactAccessDatabase(p[0], p[1]); }},
    {.number = 201, .name = "vrnCloseDatabase", .kinds = "1", .kind = rkDatabase, .database = CloseDatabaseOperation},
    {.number = 0, .heading = 2214},
    {.number = 202, .name = "vrnOpenTable", .kinds = "111", .kind = rkDatabase, .database = OpenTableAction},
    {.number = 251, .name = "vrnCreateTable", .kinds = "111", .kind = rkDatabase, .database = CreateTableAction},
    {.number = 276, .name = "vrnCreateView", .kinds = "111", .kind = rkDatabase, .database = CreateViewAction},
    {.number = 252, .name = "vrnDropTable", .kinds = "11", .kind = rkDatabase, .database = DropTableAction},
    {.number = 203, .name = "vrnCloseTable", .kinds = "11", .kind = rkTable, .table = CloseTableAction},
    {.number = 219, .name = "vrnGetTableNames", .kinds = "116", .kind = rkDatabase, .database = GetTableNamesAction},
    {.number = 224, .name = "vrnGetFieldNames", .kinds = "1116", .kind = rkTable, .table = GetFieldNamesAction},
    {.number = 231, .name = "vrnGetFieldDefs", .kinds = "1116", .kind = rkTable, .table = GetFieldDefsAction},
    {.number = 250, .name = "vrnAddField", .kinds = "1111", .kind = rkDatabase, .database = AddFieldAction},
    {.number = 253, .name = "vrnDropField", .kinds = "111", .kind = rkDatabase, .database = DropFieldAction},
    {.number = 274, .name = "vrnTableExists", .kinds = "116", .kind = rkDatabase, .database = TableExistsAction},
    {.number = 275, .name = "vrnFieldExists", .kinds = "1116", .kind = rkDatabase, .database = FieldExistsAction},
    {.number = 266, .name = "vrnDefineRelationship", .kinds = "111111", .kind = rkDatabase, .database = DefineRelationshipAction},
    {.number = 267, .name = "vrnEndRelationship", .kinds = "111", .kind = rkDatabase, .database = EndRelationshipAction},
    {.number = 0, .heading = 2215},
    {.number = 216, .name = "vrnShowGrid", .kinds = "118", .kind = rkTable, .table = ShowGridAction},
    {.number = 217, .name = "vrnHideGrid", .kinds = "11", .kind = rkTable, .table = HideGridAction},
    {.number = 218, .name = "vrnSetGridProperties", .kinds = "111", .kind = rkTable, .table = SetGridPropertiesAction},
    {.number = 280, .name = "vrnSetGridBackground", .kinds = "115", .kind = rkTable, .table = SetGridBackgroundAction},
    {.number = 254, .name = "vrnSetFieldProperties", .kinds = "1111", .kind = rkTable, .table = SetFieldPropertiesAction},
    {.number = 256, .name = "vrnSetColumnTitles", .kinds = "111", .kind = rkTable, .table = SetColumnTitlesAction},
    {.number = 257, .name = "vrnSetColumnOrder", .kinds = "111", .kind = rkTable, .table = SetColumnOrderAction},
    {.number = 258, .name = "vrnSetColumnWidths", .kinds = "111", .kind = rkTable, .table = SetColumnWidthsAction},
    {.number = 259, .name = "vrnGetColumnWidths", .kinds = "116", .kind = rkTable, .table = GetColumnWidthsAction, .resultParam = 2},
    {.number = 260, .name = "vrnSetRowHeight", .kinds = "111", .kind = rkTable, .table = SetRowHeightAction},
    {.number = 261, .name = "vrnGetRowHeight", .kinds = "116", .kind = rkTable, .table = GetRowHeightAction, .resultParam = 2},
    {.number = 281, .name = "vrnGetGridClientInfo", .kinds = "1166", .kind = rkTable, .table = GetGridClientInfoAction},
    {.number = 255, .name = "vrnGetActiveField", .kinds = "116", .kind = rkTable, .table = GetActiveFieldAction, .resultParam = 2},
    {.number = 268, .name = "vrnDefineValueList", .kinds = "111111", .kind = rkDatabase, .database = DefineValueListAction},
    {.number = 279, .name = "vrnPopupValueList", .kinds = "111116", .kind = rkDatabase, .database = PopupValueListAction},
    {.number = 0, .heading = 2216},
    {.number = 207, .name = "vrnNext", .kinds = "11", .kind = rkTable, .table = NextAction},
    {.number = 208, .name = "vrnPrev", .kinds = "11", .kind = rkTable, .table = PrevAction},
    {.number = 209, .name = "vrnFirst", .kinds = "11", .kind = rkTable, .table = FirstAction},
    {.number = 210, .name = "vrnLast", .kinds = "11", .kind = rkTable, .table = LastAction},
    {.number = 225, .name = "vrnGotoRecord", .kinds = "113", .kind = rkTable, .table = GotoRecordAction},
    {.number = 0, .heading = 2217},
    {.number = 232, .name = "vrnAddRecord", .kinds = "11", .kind = rkTable, .table = AddRecordAction},
    {.number = 233, .name = "vrnDeleteRecord", .kinds = "11", .kind = rkTable, .table = DeleteRecordAction},
    {.number = 234, .name = "vrnDeleteAll", .kinds = "11", .kind = rkTable, .table = DeleteAllAction},
    {.number = 235, .name = "vrnEmptyTable", .kinds = "11", .kind = rkTable, .table = EmptyTableAction},
    {.number = 243, .name = "vrnStrReplace", .kinds = "11111", .kind = rkTable, .table = StrReplaceAction},
    {.number = 273, .name = "vrnRefresh", .kinds = "11", .kind = rkTable, .table = RefreshAction},
    {.number = 0, .heading = 2218},
    {.number = 240, .name = "vrnSetAutoEdit", .kinds = "111", .kind = rkTable, .table = SetAutoEditAction},
    {.number = 241, .name = "vrnSaveEdits", .kinds = "11", .kind = rkTable, .table = SaveEditsAction},
    {.number = 242, .name = "vrnCancelEdits", .kinds = "11", .kind = rkTable, .table = CancelEditsAction},
    {.number = 0, .heading = 2219},
    {.number = 205, .name = "vrnQuery", .kinds = "111", .kind = rkDatabase, .database = [](TADOForm& db, const ActionParams& p) { QueryTable(db, p[1], p[2]); }},
    {.number = 206, .name = "vrnShowAll", .kinds = "11", .kind = rkDatabase, .database = [](TADOForm& db, const ActionParams& p) { ShowAllRows(db, p[1]); }},
    {.number = 245, .name = "vrnFind", .kinds = "11111", .kind = rkTable, .table = FindAction},
    {.number = 246, .name = "vrnFindNext", .kinds = "11", .kind = rkTable, .table = FindNextAction},
    {.number = 0, .heading = 2220},
    {.number = 204, .name = "vrnExecSQL", .kinds = "111", .kind = rkDatabase, .database = [](TADOForm& db, const ActionParams& p) { ExecuteSql(db, SqlParam(p[1]), p[2]); }},
    {.number = 0, .heading = 2221},
    {.number = 222, .name = "vrnSort", .kinds = "111", .kind = rkTable, .table = SortAction},
    {.number = 223, .name = "vrnUnSort", .kinds = "11", .kind = rkTable, .table = UnSortAction},
    {.number = 220, .name = "vrnGetIndexNames", .kinds = "1116", .kind = rkDatabase, .database = GetIndexNamesAction},
    {.number = 221, .name = "vrnCreateIndex", .kinds = "11111", .kind = rkDatabase, .database = CreateIndexAction},
    {.number = 271, .name = "vrnDropIndex", .kinds = "111", .kind = rkDatabase, .database = DropIndexAction},
    {.number = 0, .heading = 2222},
    {.number = 262, .name = "vrnListPrint", .kinds = "111", .kind = rkTable, .table = ListPrintAction},
    {.number = 263, .name = "vrnListAddHeader", .kinds = "11111", .kind = rkTable, .table = ListAddHeaderAction},
    {.number = 264, .name = "vrnListAddFooter", .kinds = "11111", .kind = rkTable, .table = ListAddFooterAction},
    {.number = 265, .name = "vrnListClearHeadersAndFooters", .kinds = "11", .kind = rkTable, .table = ListClearHeadersAndFootersAction},
    {.number = 0, .heading = 2223},
    {.number = 283, .name = "vrnPrintReport", .kinds = "151", .kind = rkReport, .free = [](const ActionParams& p) { RunReport(nullptr, p[1], p[2], false); }, .database = [](TADOForm& db, const ActionParams& p) { RunReport(&db, p[1], p[2], false); }},
    {.number = 282, .name = "vrnPreviewReport", .kinds = "151", .kind = rkReport, .free = [](const ActionParams& p) { RunReport(nullptr, p[1], p[2], true); }, .database = [](TADOForm& db, const ActionParams& p) { RunReport(&db, p[1], p[2], true); }},
    {.number = 284, .name = "vrnSetPreviewHints", .kinds = "1", .kind = rkNoDatabase, .free = [](const ActionParams& p) { SetPreviewHints(p[0]); }},
    {.number = 0, .heading = 2224},
    {.number = 229, .name = "vrnImportFromCSV", .kinds = "1111", .kind = rkTable, .table = ImportFromCsvAction},
    {.number = 228, .name = "vrnExportToCSV", .kinds = "1111", .kind = rkTable, .table = ExportToCsvAction},
    {.number = 226, .name = "vrnExportToHTML", .kinds = "1111", .kind = rkTable, .table = ExportToHtmlAction},
    {.number = 227, .name = "vrnExportToXML", .kinds = "1111", .kind = rkTable, .table = ExportToXmlAction},
    {.number = 244, .name = "vrnExportBlob", .kinds = "1111", .kind = rkTable, .table = ExportBlobAction},
    {.number = 247, .name = "vrnFieldToVar", .kinds = "11161", .kind = rkTable, .table = FieldToVarAction},
    {.number = 248, .name = "vrnRecordToVar", .kinds = "1161", .kind = rkTable, .table = RecordToVarAction},
    {.number = 249, .name = "vrnVarToRecord", .kinds = "1111", .kind = rkTable, .table = VarToRecordAction},
    {.number = 0, .heading = 2225},
    {.number = 277, .name = "vrnGetProcedureNames", .kinds = "116", .kind = rkDatabase, .database = GetProcedureNamesAction},
    {.number = 278, .name = "vrnGetProcedureParameters", .kinds = "1116", .kind = rkDatabase, .database = GetProcedureParametersAction},
    {.number = 215, .name = "vrnSetParameter", .kinds = "111", .kind = rkDatabase, .database = SetParameterAction},
    {.number = 213, .name = "vrnAddParameter", .kinds = "111111", .kind = rkDatabase, .database = AddParameterAction},
    {.number = 214, .name = "vrnClearParameters", .kinds = "11", .kind = rkDatabase, .database = ClearParametersAction},
    {.number = 212, .name = "vrnExecProc", .kinds = "111", .kind = rkDatabase, .database = ExecProcAction},
    {.number = 0, .heading = 2226},
    {.number = 236, .name = "vrnSum", .kinds = "1116", .kind = rkTable, .table = SumAction, .resultParam = 3, .notOpenResult = "0"},
    {.number = 237, .name = "vrnMin", .kinds = "1116", .kind = rkTable, .table = MinAction, .resultParam = 3, .notOpenResult = "0"},
    {.number = 238, .name = "vrnMax", .kinds = "1116", .kind = rkTable, .table = MaxAction, .resultParam = 3, .notOpenResult = "0"},
    {.number = 239, .name = "vrnAvg", .kinds = "1116", .kind = rkTable, .table = AvgAction, .resultParam = 3, .notOpenResult = "0"},
    {.number = 0, .heading = 2227},
    {.number = 211, .name = "vrnShowErrors", .kinds = "1", .kind = rkNoDatabase, .free = ShowErrorsOperation},
    {.number = 272, .name = "vrnTranslateHints", .kinds = "1", .kind = rkNoDatabase, .free = TranslateHintsAction},
};

static_assert(std::size(kActions) == 100);

} // namespace

std::span<const ActionEntry> ActionTable() {
    return kActions;
}

const ActionEntry* LookUpAction(int32_t number) {
    if (number == 0) {
        return nullptr;
    }
    for (const ActionEntry& e : kActions) {
        if (e.number == number) {
            return &e;
        }
    }
    return nullptr;
}

void RegisterActions(KxAddActionFn addAction) {
    for (const ActionEntry& e : kActions) {
        if (e.number == 0) {
            // A group marker: its heading, one kind byte 0 and no parameters.
            const std::string heading = LoadString(e.heading);
            const uint8_t kinds[1] = {KX_KIND_MARKER};
            addAction(0, heading.c_str(), "", kinds, 0, 0);
            continue;
        }
        std::vector<uint8_t> kinds;
        for (const char* k = e.kinds; *k; ++k) {
            kinds.push_back(static_cast<uint8_t>(*k - '0'));
        }
        const int32_t count = static_cast<int32_t>(kinds.size());
        addAction(e.number, e.name, "", kinds.data(), count - 1, count);
    }
}

} // namespace kx::plugin
