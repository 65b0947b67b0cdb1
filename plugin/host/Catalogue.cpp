/*
 * Lists every host registration as a plain aggregate of number, name, parameter kinds and heading
 * message number, with no route information, and announces the entries to the host in array order.
 * Group markers use number 0 with a heading message number; actions use heading 0. FindAction
 * scans the array for an action by number, and RegisterCatalogue converts each entry's kind digits
 * into the byte array it passes to addAction.
 */
#include "plugin/host/Catalogue.h"

#include "plugin/host/Strings.h"

#include <string>
#include <vector>

namespace kx::plugin {

namespace {

// Kinds: 1 text, 3 whole number, 5 file to read, 6 variable, 8 page object.
constexpr CatalogueEntry kCatalogue[] = {
    {0, "", "", 2213},
    {200, "vrnOpenDatabase", "11", 0},
    {270, "vrnOpenAccessDatabase", "111", 0},
    {269, "vrnCreateAccessDatabase", "11", 0},
    {285, "vrnCompactAccessDatabase", "11", 0},
    {201, "vrnCloseDatabase", "1", 0},
    {0, "", "", 2214},
    {202, "vrnOpenTable", "111", 0},
    {251, "vrnCreateTable", "111", 0},
    {276, "vrnCreateView", "111", 0},
    {252, "vrnDropTable", "11", 0},
    {203, "vrnCloseTable", "11", 0},
    {219, "vrnGetTableNames", "116", 0},
    {224, "vrnGetFieldNames", "1116", 0},
    {231, "vrnGetFieldDefs", "1116", 0},
    {250, "vrnAddField", "1111", 0},
    {253, "vrnDropField", "111", 0},
    {274, "vrnTableExists", "116", 0},
    {275, "vrnFieldExists", "1116", 0},
    {266, "vrnDefineRelationship", "111111", 0},
    {267, "vrnEndRelationship", "111", 0},
    {0, "", "", 2215},
    {216, "vrnShowGrid", "118", 0},
    {217, "vrnHideGrid", "11", 0},
    {218, "vrnSetGridProperties", "111", 0},
    {280, "vrnSetGridBackground", "115", 0},
    {254, "vrnSetFieldProperties", "1111", 0},
    {256, "vrnSetColumnTitles", "111", 0},
    {257, "vrnSetColumnOrder", "111", 0},
    {258, "vrnSetColumnWidths", "111", 0},
    {259, "vrnGetColumnWidths", "116", 0},
    {260, "vrnSetRowHeight", "111", 0},
    {261, "vrnGetRowHeight", "116", 0},
    {281, "vrnGetGridClientInfo", "1166", 0},
    {255, "vrnGetActiveField", "116", 0},
    {268, "vrnDefineValueList", "111111", 0},
    {279, "vrnPopupValueList", "111116", 0},
    {0, "", "", 2216},
    {207, "vrnNext", "11", 0},
    {208, "vrnPrev", "11", 0},
    {209, "vrnFirst", "11", 0},
    {210, "vrnLast", "11", 0},
    {225, "vrnGotoRecord", "113", 0},
    {0, "", "", 2217},
    {232, "vrnAddRecord", "11", 0},
    {233, "vrnDeleteRecord", "11", 0},
    {234, "vrnDeleteAll", "11", 0},
    {235, "vrnEmptyTable", "11", 0},
    {243, "vrnStrReplace", "11111", 0},
    {273, "vrnRefresh", "11", 0},
    {0, "", "", 2218},
    {240, "vrnSetAutoEdit", "111", 0},
    {241, "vrnSaveEdits", "11", 0},
    {242, "vrnCancelEdits", "11", 0},
    {0, "", "", 2219},
    {205, "vrnQuery", "111", 0},
    {206, "vrnShowAll", "11", 0},
    {245, "vrnFind", "11111", 0},
    {246, "vrnFindNext", "11", 0},
    {0, "", "", 2220},
    {204, "vrnExecSQL", "111", 0},
    {0, "", "", 2221},
    {222, "vrnSort", "111", 0},
    {223, "vrnUnSort", "11", 0},
    {220, "vrnGetIndexNames", "1116", 0},
    {221, "vrnCreateIndex", "11111", 0},
    {271, "vrnDropIndex", "111", 0},
    {0, "", "", 2222},
    {262, "vrnListPrint", "111", 0},
    {263, "vrnListAddHeader", "11111", 0},
    {264, "vrnListAddFooter", "11111", 0},
    {265, "vrnListClearHeadersAndFooters", "11", 0},
    {0, "", "", 2223},
    {283, "vrnPrintReport", "151", 0},
    {282, "vrnPreviewReport", "151", 0},
    {284, "vrnSetPreviewHints", "1", 0},
    {0, "", "", 2224},
    {229, "vrnImportFromCSV", "1111", 0},
    {228, "vrnExportToCSV", "1111", 0},
    {226, "vrnExportToHTML", "1111", 0},
    {227, "vrnExportToXML", "1111", 0},
    {244, "vrnExportBlob", "1111", 0},
    {247, "vrnFieldToVar", "11161", 0},
    {248, "vrnRecordToVar", "1161", 0},
    {249, "vrnVarToRecord", "1111", 0},
    {0, "", "", 2225},
    {277, "vrnGetProcedureNames", "116", 0},
    {278, "vrnGetProcedureParameters", "1116", 0},
    {215, "vrnSetParameter", "111", 0},
    {213, "vrnAddParameter", "111111", 0},
    {214, "vrnClearParameters", "11", 0},
    {212, "vrnExecProc", "111", 0},
    {0, "", "", 2226},
    {236, "vrnSum", "1116", 0},
    {237, "vrnMin", "1116", 0},
    {238, "vrnMax", "1116", 0},
    {239, "vrnAvg", "1116", 0},
    {0, "", "", 2227},
    {211, "vrnShowErrors", "1", 0},
    {272, "vrnTranslateHints", "1", 0},
};

// Fixes the entry count at the 15 markers and 85 actions that the header names, so adding or
// removing a row breaks the build until this count is changed.
static_assert(std::size(kCatalogue) == 100);

} // namespace

// A view over the static array, valid for the life of the program.
std::span<const CatalogueEntry> Catalogue() {
    return kCatalogue;
}

const CatalogueEntry* FindAction(int32_t number) {
    // Every marker entry has number 0, so without this check a lookup of 0 would return the first
    // marker.
    if (number == 0) {
        return nullptr;
    }
    // Returns the first entry with the number; a number absent from the array, such as 230, gives
    // nullptr.
    for (const CatalogueEntry& e : kCatalogue) {
        if (e.number == number) {
            return &e;
        }
    }
    return nullptr;
}

// Makes one addAction call per entry in array order, so each marker is announced right before the
// actions of its group.
void RegisterCatalogue(KxAddActionFn addAction) {
    for (const CatalogueEntry& e : kCatalogue) {
        if (e.number == 0) {
            // A group marker: its heading, one kind byte 0 and no parameters.
            const std::string heading = LoadString(e.heading);
            const uint8_t kinds[1] = {KX_KIND_MARKER};
            // The heading text is held in a local string, so its pointer is valid only during this
            // call.
            addAction(0, heading.c_str(), "", kinds, 0, 0);
            continue;
        }
        std::vector<uint8_t> kinds;
        // Each character becomes its digit value, so '6' becomes 6; kinds above 9 cannot be
        // written.
        for (const char* k = e.kinds; *k; ++k) {
            kinds.push_back(static_cast<uint8_t>(*k - '0'));
        }
        const int32_t count = static_cast<int32_t>(kinds.size());
        // The fifth argument is one less than the parameter count, so vrnFieldToVar's "11161"
        // passes 4 and 5.
        addAction(e.number, e.name, "", kinds.data(), count - 1, count);
    }
}

} // namespace kx::plugin
