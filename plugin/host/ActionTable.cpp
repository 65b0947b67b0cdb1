/*
 * Holds the single constexpr table of actions that both host registration and the dispatcher's
 * routing read, and the functions that walk it. Each row is built by a row maker that fills the
 * registration fields (number, name, parameter kinds) and the route fields (route kind, operation,
 * result parameter) together, leaving every other field at its ActionEntry default. Group marker
 * rows carry number 0 and the message number of their heading. RegisterActions announces the rows
 * to the host in array order, and LookUpAction finds an action row by number with a linear scan.
 */
#include "plugin/host/ActionTable.h"

#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/ModalRun.h"
#include "plugin/database/DatabaseActions.h"
#include "plugin/database/ProcedureActions.h"
#include "plugin/database/SchemaActions.h"
#include "plugin/database/SqlStatements.h"
#include "plugin/objects/DatabaseRegistry.h"
#include "plugin/output/CsvActions.h"
#include "plugin/output/ListPrintActions.h"
#include "plugin/output/MarkupExportActions.h"
#include "plugin/output/ReportActions.h"
#include "plugin/tables/AggregateActions.h"
#include "plugin/tables/GridActions.h"
#include "plugin/tables/RelationshipActions.h"
#include "plugin/tables/SearchActions.h"
#include "plugin/tables/TableActions.h"

#include <vector>

namespace kx::plugin {

namespace {

// Routed as rkNoDatabase, so it runs without any database lookup; IsTrueWord turns the text of P0
// into the flag that ShowErrors receives.
void ShowErrorsOperation(const ActionParams& p) {
    ShowErrors(IsTrueWord(p[0]));
}

// Reached through rkDatabase routing, so db is the database the dispatcher already found under P0;
// when RefusedDuringModalRun returns true for this action's name, the database stays open.
void CloseDatabaseOperation(TADOForm& db, const ActionParams& p) {
    if (RefusedDuringModalRun(p.Name())) {
        return; // the running report reads its tables
    }
    CloseDatabase(db);
}

// Row makers, so that the table reads one action a row.
constexpr ActionEntry Group(int heading) {
    // Only heading is set. Number 0 marks the row as a group marker, and every other field keeps
    // its ActionEntry default, so the row has no name, no kinds and no operation. LookUpAction
    // never returns such a row.
    return {.number = 0, .heading = heading};
}
// The route kind is a parameter because rkNoDatabase and rkOpen rows both run a free operation.
// For rkOpen the dispatcher calls op only when no live database is registered under P0.
constexpr ActionEntry Free(int32_t number, const char* name, const char* kinds, RouteKind kind,
                           FreeOperation op) {
    return {.number = number, .name = name, .kinds = kinds, .kind = kind, .free = op};
}
// Always rkDatabase: the dispatcher looks up the database under P0 first, reports an invalid ID
// when it is missing, and only then calls op.
constexpr ActionEntry OnDatabase(int32_t number, const char* name, const char* kinds,
                                 DatabaseOperation op) {
    return {.number = number, .name = name, .kinds = kinds, .kind = rkDatabase, .database = op};
}
// For rkTable the dispatcher needs the database P0 and its table P1. resultParam and notOpenResult
// matter only when P1 is not open. With the default -1 nothing is written; vrnSum passes 3 and
// "0", so its variable parameter P3 receives "0" after the not-open error is reported.
constexpr ActionEntry OnTable(int32_t number, const char* name, const char* kinds,
                              TableOperation op, int resultParam = -1,
                              const char* notOpenResult = "") {
    return {.number = number,
            .name = name,
            .kinds = kinds,
            .kind = rkTable,
            .table = op,
            .resultParam = resultParam,
            .notOpenResult = notOpenResult};
}
// Sets both operations. The dispatcher runs withoutDatabase when P0 is blank after trimming, and
// otherwise runs withDatabase with the database registered under P0.
constexpr ActionEntry Report(int32_t number, const char* name, const char* kinds,
                             FreeOperation withoutDatabase, DatabaseOperation withDatabase) {
    return {.number = number,
            .name = name,
            .kinds = kinds,
            .kind = rkReport,
            .free = withoutDatabase,
            .database = withDatabase};
}

// Kinds: 1 text, 3 whole number, 5 file to read, 6 variable, 8 page object.
// Rows in the order the host receives them; a group marker (number 0) heads
// each group of actions. An action's registration and its route are this one
// row: an operation is a function, or a lambda that converts parameters with
// the helpers of ActionParams.h and writes results with WriteResult.
constexpr ActionEntry kActions[] = {
    Group(2213),
    Free(200, "vrnOpenDatabase", "11", rkOpen,
         [](const ActionParams& p) { OpenDatabase(p[0], p[1]); }),
    Free(270, "vrnOpenAccessDatabase", "111", rkOpen,
         [](const ActionParams& p) { OpenAccessDatabase(p[0], p[1], p[2]); }),
    Free(269, "vrnCreateAccessDatabase", "11", rkNoDatabase,
         [](const ActionParams& p) { CreateAccessDatabase(p[0], p[1]); }),
    Free(285, "vrnCompactAccessDatabase", "11", rkNoDatabase,
         [](const ActionParams& p) { CompactAccessDatabase(p[0], p[1]); }),
    OnDatabase(201, "vrnCloseDatabase", "1", CloseDatabaseOperation),
    Group(2214),
    OnDatabase(202, "vrnOpenTable", "111", OpenTableAction),
    OnDatabase(251, "vrnCreateTable", "111", CreateTableAction),
    OnDatabase(276, "vrnCreateView", "111", CreateViewAction),
    OnDatabase(252, "vrnDropTable", "11", DropTableAction),
    OnTable(203, "vrnCloseTable", "11", CloseTableAction),
    OnDatabase(219, "vrnGetTableNames", "116", GetTableNamesAction),
    OnTable(224, "vrnGetFieldNames", "1116", GetFieldNamesAction),
    OnTable(231, "vrnGetFieldDefs", "1116", GetFieldDefsAction),
    OnDatabase(250, "vrnAddField", "1111", AddFieldAction),
    OnDatabase(253, "vrnDropField", "111", DropFieldAction),
    OnDatabase(274, "vrnTableExists", "116", TableExistsAction),
    OnDatabase(275, "vrnFieldExists", "1116", FieldExistsAction),
    OnDatabase(266, "vrnDefineRelationship", "111111", DefineRelationshipAction),
    OnDatabase(267, "vrnEndRelationship", "111", EndRelationshipAction),
    Group(2215),
    OnTable(216, "vrnShowGrid", "118", ShowGridAction),
    OnTable(217, "vrnHideGrid", "11", HideGridAction),
    OnTable(218, "vrnSetGridProperties", "111", SetGridPropertiesAction),
    OnTable(280, "vrnSetGridBackground", "115", SetGridBackgroundAction),
    OnTable(254, "vrnSetFieldProperties", "1111", SetFieldPropertiesAction),
    OnTable(256, "vrnSetColumnTitles", "111", SetColumnTitlesAction),
    OnTable(257, "vrnSetColumnOrder", "111", SetColumnOrderAction),
    OnTable(258, "vrnSetColumnWidths", "111", SetColumnWidthsAction),
    OnTable(259, "vrnGetColumnWidths", "116", GetColumnWidthsAction, 2),
    OnTable(260, "vrnSetRowHeight", "111", SetRowHeightAction),
    OnTable(261, "vrnGetRowHeight", "116", GetRowHeightAction, 2),
    OnTable(281, "vrnGetGridClientInfo", "1166", GetGridClientInfoAction),
    OnTable(255, "vrnGetActiveField", "116", GetActiveFieldAction, 2),
    OnDatabase(268, "vrnDefineValueList", "111111", DefineValueListAction),
    OnDatabase(279, "vrnPopupValueList", "111116", PopupValueListAction),
    Group(2216),
    OnTable(207, "vrnNext", "11", NextAction),
    OnTable(208, "vrnPrev", "11", PrevAction),
    OnTable(209, "vrnFirst", "11", FirstAction),
    OnTable(210, "vrnLast", "11", LastAction),
    OnTable(225, "vrnGotoRecord", "113", GotoRecordAction),
    Group(2217),
    OnTable(232, "vrnAddRecord", "11", AddRecordAction),
    OnTable(233, "vrnDeleteRecord", "11", DeleteRecordAction),
    OnTable(234, "vrnDeleteAll", "11", DeleteAllAction),
    OnTable(235, "vrnEmptyTable", "11", EmptyTableAction),
    OnTable(243, "vrnStrReplace", "11111", StrReplaceAction),
    OnTable(273, "vrnRefresh", "11", RefreshAction),
    Group(2218),
    OnTable(240, "vrnSetAutoEdit", "111", SetAutoEditAction),
    OnTable(241, "vrnSaveEdits", "11", SaveEditsAction),
    OnTable(242, "vrnCancelEdits", "11", CancelEditsAction),
    Group(2219),
    OnDatabase(205, "vrnQuery", "111",
               [](TADOForm& db, const ActionParams& p) { QueryTable(db, p[1], p[2]); }),
    OnDatabase(206, "vrnShowAll", "11",
               [](TADOForm& db, const ActionParams& p) { ShowAllRows(db, p[1]); }),
    OnTable(245, "vrnFind", "11111", FindAction),
    OnTable(246, "vrnFindNext", "11", FindNextAction),
    Group(2220),
    OnDatabase(204, "vrnExecSQL", "111",
               [](TADOForm& db, const ActionParams& p) { ExecuteSql(db, SqlParam(p[1]), p[2]); }),
    Group(2221),
    OnTable(222, "vrnSort", "111", SortAction),
    OnTable(223, "vrnUnSort", "11", UnSortAction),
    OnDatabase(220, "vrnGetIndexNames", "1116", GetIndexNamesAction),
    OnDatabase(221, "vrnCreateIndex", "11111", CreateIndexAction),
    OnDatabase(271, "vrnDropIndex", "111", DropIndexAction),
    Group(2222),
    OnTable(262, "vrnListPrint", "111", ListPrintAction),
    OnTable(263, "vrnListAddHeader", "11111", ListAddHeaderAction),
    OnTable(264, "vrnListAddFooter", "11111", ListAddFooterAction),
    OnTable(265, "vrnListClearHeadersAndFooters", "11", ListClearHeadersAndFootersAction),
    Group(2223),
    Report(
        283, "vrnPrintReport", "151",
        [](const ActionParams& p) { RunReport(nullptr, p[1], p[2], false); },
        [](TADOForm& db, const ActionParams& p) { RunReport(&db, p[1], p[2], false); }),
    Report(
        282, "vrnPreviewReport", "151",
        [](const ActionParams& p) { RunReport(nullptr, p[1], p[2], true); },
        [](TADOForm& db, const ActionParams& p) { RunReport(&db, p[1], p[2], true); }),
    Free(284, "vrnSetPreviewHints", "1", rkNoDatabase,
         [](const ActionParams& p) { SetPreviewHints(p[0]); }),
    Group(2224),
    OnTable(229, "vrnImportFromCSV", "1111", ImportFromCsvAction),
    OnTable(228, "vrnExportToCSV", "1111", ExportToCsvAction),
    OnTable(226, "vrnExportToHTML", "1111", ExportToHtmlAction),
    OnTable(227, "vrnExportToXML", "1111", ExportToXmlAction),
    OnTable(244, "vrnExportBlob", "1111", ExportBlobAction),
    OnTable(247, "vrnFieldToVar", "11161", FieldToVarAction),
    OnTable(248, "vrnRecordToVar", "1161", RecordToVarAction),
    OnTable(249, "vrnVarToRecord", "1111", VarToRecordAction),
    Group(2225),
    OnDatabase(277, "vrnGetProcedureNames", "116", GetProcedureNamesAction),
    OnDatabase(278, "vrnGetProcedureParameters", "1116", GetProcedureParametersAction),
    OnDatabase(215, "vrnSetParameter", "111", SetParameterAction),
    OnDatabase(213, "vrnAddParameter", "111111", AddParameterAction),
    OnDatabase(214, "vrnClearParameters", "11", ClearParametersAction),
    OnDatabase(212, "vrnExecProc", "111", ExecProcAction),
    Group(2226),
    OnTable(236, "vrnSum", "1116", SumAction, 3, "0"),
    OnTable(237, "vrnMin", "1116", MinAction, 3, "0"),
    OnTable(238, "vrnMax", "1116", MaxAction, 3, "0"),
    OnTable(239, "vrnAvg", "1116", AvgAction, 3, "0"),
    Group(2227),
    Free(211, "vrnShowErrors", "1", rkNoDatabase, ShowErrorsOperation),
    Free(272, "vrnTranslateHints", "1", rkNoDatabase, TranslateHintsAction),
};

// Ties the row count to the 15 group markers plus 85 actions that the header promises; adding or
// removing a row stops the build until this count changes too.
static_assert(std::size(kActions) == 100);

} // namespace

// The span views the static array, so it stays valid for the whole run and keeps the registration
// order.
std::span<const ActionEntry> ActionTable() {
    return kActions;
}

const ActionEntry* LookUpAction(int32_t number) {
    // Every group marker has number 0, so without this check a lookup of 0 would return the first
    // marker instead of nullptr.
    if (number == 0) {
        return nullptr;
    }
    // A linear scan over all 100 rows that returns the first row with the number; a number that
    // has no row, such as 230, falls through to nullptr.
    for (const ActionEntry& e : kActions) {
        if (e.number == number) {
            return &e;
        }
    }
    return nullptr;
}

// The host receives the rows in exactly the array order, so each group marker arrives before the
// actions it heads.
void RegisterActions(KxAddActionFn addAction) {
    for (const ActionEntry& e : kActions) {
        if (e.number == 0) {
            // A group marker: its heading, one kind byte 0 and no parameters.
            const std::string heading = LoadString(e.heading);
            const uint8_t kinds[1] = {KX_KIND_MARKER};
            // heading lives only for this loop iteration, so the text pointer handed to addAction
            // is valid only for the duration of the call.
            addAction(0, heading.c_str(), "", kinds, 0, 0);
            continue;
        }
        // Each kind digit becomes one byte, so "1116" gives the bytes 1, 1, 1, 6.
        std::vector<uint8_t> kinds;
        for (const char* k = e.kinds; *k; ++k) {
            // Subtracting '0' yields the digit's value; because each kind is a single character,
            // only kinds 0 to 9 can be written.
            kinds.push_back(static_cast<uint8_t>(*k - '0'));
        }
        const int32_t count = static_cast<int32_t>(kinds.size());
        // For "1116" count is 4, so addAction receives 3 and 4 as its last two arguments. Every
        // action row declares at least one kind, so count - 1 is never negative here.
        addAction(e.number, e.name, "", kinds.data(), count - 1, count);
    }
}

} // namespace kx::plugin
