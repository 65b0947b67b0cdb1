/*
 * Supplies the fuzzer's action table and its subroutine names. Each action pairs a plug-in action
 * name with one value list per parameter, drawn mostly from the shared lists below. The decoder
 * takes one input byte per parameter and uses it modulo that list's size to pick the value. A
 * value repeated in a list is picked more often: "DB" fills three of kDb's five slots, so a byte
 * taken modulo 5 names the open database three times in five. Values starting with '@' are turned
 * into paths inside the run folder before the call. Other values reach the plug-in as they are.
 */
#include "tests/fuzz/ActionVocabulary.h"

namespace kx::fuzz {

namespace {

using List = std::vector<const char*>;

// Values shared by many actions. The seed database holds Items (ID, Name,
// Price, Born, Pic, Flag) and Detail (ID, ItemID, Note); R1 is a result table.
const List kDb = {"DB", "DB", "DB", "DB2", "nope"};
// Real tables, the result table, a wrong-case name, a missing name and a name with an unmatched
// bracket, so each lookup and quoting path gets reached.
const List kTable = {"Items", "Detail", "R1", "items", "Nope", "Items]"};
// The fields of both seed tables, plus a wrong-case name, a missing name and an empty name.
const List kField = {"Name",   "Price", "ID",   "Born", "Pic", "Flag",
                     "ItemID", "Note",  "name", "Nope", ""};
// Single fields, lists joined with ';' or ',', a missing field and an empty list.
const List kFields = {"Name", "Name;Price", "Price,ID", "Note", "Nope", ""};
// Variable names the plug-in writes into the host's variable map. "[vrnError]" is the one
// CreateTemplate reads to detect a failed seed statement.
const List kVar = {"V1", "V2", "DB.Items.Name", "[vrnError]"};
// Empty means no handler. The other names match Subroutines(), so the host runs the matching input
// body when the plug-in sends GoSub.
const List kSub = {"", "S0", "S1", "S2", "Varnel_OnError"};
// Three separators and an empty one, used where the plug-in returns a name list in a variable.
const List kDelim = {",", "|", "", ";"};
// Two spellings of true, one of false and a value that is neither.
const List kBool = {"True", "False", "Yes", "maybe"};
// Zero, small counts, a negative, a large number, a non-number and an empty value, for record
// positions, heights and sizes.
const List kNumber = {"0", "1", "2", "3", "-1", "100000", "x", ""};
// An empty string, plain words, an embedded quote, a LIKE wildcard, text shaped like SQL, and a
// non-ASCII UTF-8 string.
const List kText = {
    "", "abc", "a\"b", "Widget", "%", "'; DROP TABLE Items; --", "\xC3\xA9t\xC3\xA9"};
// Reads, writes, schema changes and bad statements. DROP and ALTER change the tables that later
// steps in the same input still name, so those steps then meet a changed or missing schema.
const List kSql = {"SELECT * FROM Items",
                   "SELECT Name, Price FROM Items WHERE Price > 1",
                   "UPDATE Items SET Price = Price + 1",
                   "DELETE FROM Items WHERE ID = 2",
                   "INSERT INTO Items (Name, Price) VALUES ('new', 9)",
                   "DELETE FROM Detail",
                   "ALTER TABLE Items ADD COLUMN Extra TEXT(10)",
                   "DROP TABLE Detail",
                   "CREATE TABLE Extra (ID COUNTER PRIMARY KEY, V TEXT(5))",
                   "SELECT * FROM Items; SELECT * FROM Detail",
                   "SELECT * FROM Nope",
                   "SELEKT garbage",
                   ""};
// Filters for vrnQuery: none, valid ones, a missing field and an unbalanced parenthesis.
const List kCondition = {"", "Price > 2", "Name LIKE 'b*'", "ID = 1", "Nope = 1", "("};
// Grid options are Name=Value pairs joined by ';'. The lists include zero and negative sizes and
// event handlers set to S0..S2, so grid clicks run input bodies re-entrantly.
const List kGridOptions = {
    "",
    "RowHeight=0;ShowRowLines=No",
    "GridLineWidth=0;ShowRowLines=No",
    "GridLineWidth=-3",
    "OnDoubleClick=S0;OnRightClick=S1",
    "OnDoubleClick=S2;OnRightClick=S2",
    "ShowNavigationBar=Yes;ShowIndicator=Yes;ShowTitles=No",
    "RowSelect=Yes;EditOnly=Yes",
    "Color=255,0,0;TitleFont=Arial,12,Bold;AlternateRowColor=clYellow",
    "AllowColumnSort=Yes;AllowColumnResize=Yes;ShowScrollBars=No",
    "ConfirmDelete=Yes;DeletePrompt=Sure?;GetDefaultValues=No",
    "TitleRowHeight=0;RowHeight=-5",
};
// Per-field options: hidden, read-only, pick lists including an empty one, masks, formats, a zero
// column width and fonts.
const List kFieldOptions = {
    "",
    "Visible=No",
    "ReadOnly=Yes",
    "Picklist=One,Two",
    "EditMask=!(999) 000-0000;1;_",
    "DisplayFormat=#,##0.00",
    "DisplayFormat=dd/mm/yyyy hh:nn",
    "ValidChars=0123456789",
    "DefaultValue=7;ColumnWidth=0",
    "Alignment=Right;Font=Tahoma,9,Italic;Color=clRed",
    "DropDownRows=0;Picklist=",
};
// Column lists with each separator, a missing column and none.
const List kColumns = {"", "Name,Price", "Price;Name;ID", "Nope", "ID", "Name|Price"};
// Widths that are valid, zero, negative, non-numeric and very large.
const List kWidths = {"", "10,20,30", "0,0,0", "-5", "x,y", "100000"};
// CSV options, including a Delimiter whose value is the ';' pair separator itself and an unknown
// encoding.
const List kCsvOptions = {
    "",
    "ContainsFieldNames=Yes",
    "MatchFieldNames=Yes;Delimiter=;",
    "IncludeFieldNames=Yes;ForceQuotes=Yes;BOM=Yes",
    "Encoding=UTF-16LE",
    "Encoding=nope",
    "Append=Yes;IncludeHidden=Yes;UseColumnTitles=Yes",
};
// Markup options whose values hold characters that HTML and XML must escape, plus row ranges.
const List kMarkupOptions = {"", "IncludeFieldNames=Yes;Title=T<&>",
                             "HTMLHeader=<b>;HTMLFooter=</b>", "IncludeHidden=Yes;Range=Current",
                             "Range=1-2"};
// Report options with a reversed page range, a PDF path in a missing folder, and zero copies.
// PrintDialog=Yes opens a modal window that the host's timer answers.
const List kReportOptions = {"PdfFile=@report.pdf",
                             "PdfFile=@report.pdf;StartPage=2;EndPage=1",
                             "PdfFile=@missing/report.pdf",
                             "DisplayMode=1;InitialPage=9;Copies=0",
                             "PrintDialog=Yes",
                             ""};
// List-print options. Every non-empty one sends output to a PDF in the run folder.
const List kListOptions = {"PdfFile=@list.pdf", "PdfFile=@list.pdf;Orientation=Landscape",
                           "PdfFile=@list.pdf;Font=Arial,4;Alignment=Center", ""};
// Search flags for vrnFind, alone and together.
const List kFindOptions = {"", "CaseSensitive=Yes", "ExactMatch=Yes",
                           "CaseSensitive=No;ExactMatch=No"};
// Options for copying fields or records into a variable.
const List kVarOptions = {"", "Delimiter=|", "ForceQuotes=Yes;IncludeHidden=Yes", "SkipBlanks=Yes",
                          "NoDuplicates=Yes"};
// Table definitions: valid ones, an empty one, a broken type and a repeated column name.
const List kFieldDefs = {"ID COUNTER PRIMARY KEY;V TEXT(10)", "A INTEGER;B DOUBLE", "", "X NOPE(",
                         "Name TEXT(5);Name TEXT(5)"};
// Column types for vrnAddField, including NOT NULL, an unknown type and an empty one.
const List kFieldType = {"TEXT(20)", "INTEGER", "DOUBLE NOT NULL", "DATETIME", "NOPE", ""};
// Index flags, alone and together.
const List kIndexOptions = {"", "Unique=Yes", "PrimaryIndex=Yes", "Unique=Yes;PrimaryIndex=Yes"};
// Sort keys with directions, several keys, a missing field and a bracketed name.
const List kSort = {"", "Name", "Price DESC", "Name ASC;Price DESC", "Nope", "[My Col]"};
// Record text for vrnVarToRecord: empty, too few and too many fields, and a quoted field with a
// doubled quote.
const List kRecordText = {"", "a,1", "x|2|3|4|5|6|7|8", "\"q,\"\"uoted\",1.5"};
// Files PrepareFolder creates (in.csv, pic.png, report.vrn), outputs the run writes, a path in a
// missing folder and an empty name.
const List kFile = {"@in.csv",  "@out.csv",          "@out.html",   "@out.xml", "@blob.bin",
                    "@pic.png", "@missing/none.csv", "@report.vrn", ""};
// Report files: the prepared one, a missing one, a file of the wrong kind and none.
const List kReportFile = {"@report.vrn", "@missing.vrn", "@in.csv", ""};
// A real picture, a non-picture, a missing file and none.
const List kPicture = {"@pic.png", "@in.csv", "@missing.png", ""};
// Host page names. Page1 appears twice to weight it, Page2 is the second host page, and the rest
// are unknown to the host.
const List kPageObject = {"Page1", "Page1", "Page2", "Nope", ""};
// db.mdb and copy.mdb are deleted, and db.mdb recopied, before each run, so every input starts
// from the same files.
const List kDbFile = {"@db.mdb", "@copy.mdb", "@missing/db.mdb", ""};
const List kDbOptions = {"", "Password=pw", "Encrypted=Yes;Password=pw"};
// Header and footer line numbers, including zero, negative and non-numeric ones.
const List kLine = {"1", "2", "0", "-1", "x"};
// Hint lists for the preview and navigator texts, including an empty value and text without pairs.
const List kHints = {"", "First=Erste;Next=Weiter", "Delete=", "nonsense"};
const List kProc = {"", "Nope", "Items"};
const List kParamType = {"Integer", "String", "Nope"};
const List kDirection = {"Input", "Output", "x"};

} // namespace

// Built once on first call as a function-local static. The position of each entry is its op code:
// Step takes one byte modulo (size + 4), so inserting or reordering entries changes how every
// saved input decodes. Each inner list must be non-empty, since Step divides by its size. Each
// name must be one the plug-in registers, or LoadPlugin aborts.
const std::vector<ActionVocabulary>& Actions() {
    static const std::vector<ActionVocabulary> actions = {
        {"vrnOpenDatabase", {kDb, kDbFile}},
        {"vrnOpenAccessDatabase", {kDb, kDbFile, {"", "pw"}}},
        {"vrnCreateAccessDatabase", {{"@copy.mdb", "@db.mdb", "@missing/x.mdb"}, kDbOptions}},
        {"vrnCompactAccessDatabase", {kDbFile, kDbOptions}},
        {"vrnCloseDatabase", {kDb}},
        {"vrnOpenTable", {kDb, kTable, kSub}},
        {"vrnCreateTable", {kDb, {"New", "Items", "Detail"}, kFieldDefs}},
        {"vrnCreateView", {kDb, kTable, {"V1", "Items", ""}}},
        {"vrnDropTable", {kDb, kTable}},
        {"vrnCloseTable", {kDb, kTable}},
        {"vrnGetTableNames", {kDb, kDelim, kVar}},
        {"vrnGetFieldNames", {kDb, kTable, kDelim, kVar}},
        {"vrnGetFieldDefs", {kDb, kTable, kDelim, kVar}},
        {"vrnAddField", {kDb, kTable, {"Extra", "Name", ""}, kFieldType}},
        {"vrnDropField", {kDb, kTable, kField}},
        {"vrnTableExists", {kDb, kTable, kVar}},
        {"vrnFieldExists", {kDb, kTable, kField, kVar}},
        {"vrnDefineRelationship", {kDb, kTable, kField, kTable, kField, {"", "*", "Note"}}},
        {"vrnEndRelationship", {kDb, kTable, kTable}},
        {"vrnShowGrid", {kDb, kTable, kPageObject}},
        {"vrnHideGrid", {kDb, kTable}},
        {"vrnSetGridProperties", {kDb, kTable, kGridOptions}},
        {"vrnSetGridBackground", {kDb, kTable, kPicture}},
        {"vrnSetFieldProperties", {kDb, kTable, kField, kFieldOptions}},
        {"vrnSetColumnTitles", {kDb, kTable, kColumns}},
        {"vrnSetColumnOrder", {kDb, kTable, kColumns}},
        {"vrnSetColumnWidths", {kDb, kTable, kWidths}},
        {"vrnGetColumnWidths", {kDb, kTable, kVar}},
        {"vrnSetRowHeight", {kDb, kTable, kNumber}},
        {"vrnGetRowHeight", {kDb, kTable, kVar}},
        {"vrnGetGridClientInfo", {kDb, kTable, kVar, kVar}},
        {"vrnGetActiveField", {kDb, kTable, kVar}},
        {"vrnDefineValueList", {kDb, kTable, kField, kTable, kField, kField}},
        // vrnPopupValueList runs a modal list; the host closes it.
        {"vrnPopupValueList", {kDb, kTable, kField, kField, {"", "Left=5;Top=5;Width=0"}, kVar}},
        {"vrnNext", {kDb, kTable}},
        {"vrnPrev", {kDb, kTable}},
        {"vrnFirst", {kDb, kTable}},
        {"vrnLast", {kDb, kTable}},
        {"vrnGotoRecord", {kDb, kTable, kNumber}},
        {"vrnAddRecord", {kDb, kTable}},
        {"vrnDeleteRecord", {kDb, kTable}},
        {"vrnDeleteAll", {kDb, kTable}},
        {"vrnEmptyTable", {kDb, kTable}},
        {"vrnStrReplace", {kDb, kTable, kField, kText, kText}},
        {"vrnRefresh", {kDb, kTable}},
        {"vrnSetAutoEdit", {kDb, kTable, kBool}},
        {"vrnSaveEdits", {kDb, kTable}},
        {"vrnCancelEdits", {kDb, kTable}},
        {"vrnQuery", {kDb, kTable, kCondition}},
        {"vrnShowAll", {kDb, kTable}},
        {"vrnFind", {kDb, kTable, kFields, kText, kFindOptions}},
        {"vrnFindNext", {kDb, kTable}},
        {"vrnExecSQL", {kDb, kSql, {"", "R1", "Items"}}},
        {"vrnSort", {kDb, kTable, kSort}},
        {"vrnUnSort", {kDb, kTable}},
        {"vrnGetIndexNames", {kDb, kTable, kDelim, kVar}},
        {"vrnCreateIndex", {kDb, kTable, kFields, {"IX1", "PrimaryKey", ""}, kIndexOptions}},
        {"vrnDropIndex", {kDb, kTable, {"IX1", "PrimaryKey", "Nope"}}},
        {"vrnListPrint", {kDb, kTable, kListOptions}},
        {"vrnListAddHeader", {kDb, kTable, kLine, kText, kListOptions}},
        {"vrnListAddFooter", {kDb, kTable, kLine, kText, kListOptions}},
        {"vrnListClearHeadersAndFooters", {kDb, kTable}},
        {"vrnPrintReport", {{"DB", "", "nope"}, kReportFile, kReportOptions}},
        {"vrnPreviewReport", {{"DB", "", "nope"}, kReportFile, kReportOptions}},
        {"vrnSetPreviewHints", {kHints}},
        {"vrnImportFromCSV", {kDb, kTable, kFile, kCsvOptions}},
        {"vrnExportToCSV", {kDb, kTable, kFile, kCsvOptions}},
        {"vrnExportToHTML", {kDb, kTable, kFile, kMarkupOptions}},
        {"vrnExportToXML", {kDb, kTable, kFile, kMarkupOptions}},
        {"vrnExportBlob", {kDb, kTable, kField, kFile}},
        {"vrnFieldToVar", {kDb, kTable, kField, kVar, kVarOptions}},
        {"vrnRecordToVar", {kDb, kTable, kVar, kVarOptions}},
        {"vrnVarToRecord", {kDb, kTable, kRecordText, kVarOptions}},
        {"vrnGetProcedureNames", {kDb, kDelim, kVar}},
        {"vrnGetProcedureParameters", {kDb, kProc, kDelim, kVar}},
        {"vrnSetParameter", {kDb, {"P1", ""}, kText}},
        {"vrnAddParameter", {kDb, {"P1", ""}, kParamType, kDirection, kNumber, kText}},
        {"vrnClearParameters", {kDb, kBool}},
        {"vrnExecProc", {kDb, kProc, {"", "R1"}}},
        {"vrnSum", {kDb, kTable, kField, kVar}},
        {"vrnMin", {kDb, kTable, kField, kVar}},
        {"vrnMax", {kDb, kTable, kField, kVar}},
        {"vrnAvg", {kDb, kTable, kField, kVar}},
        // Shown errors go to the host (request 9), never to a message box.
        {"vrnShowErrors", {kBool}},
        {"vrnTranslateHints", {kHints}},
    };
    // A reference to the static table, valid for the whole process.
    return actions;
}

// The position of a name is the index of its input body: Decode sizes the bodies to this count,
// and ScriptProcessor runs bodies[i] for a GoSub naming entry i. The same list answers the
// plug-in's request for subroutines.
const std::vector<std::string>& Subroutines() {
    static const std::vector<std::string> names = {"S0", "S1", "S2", "Varnel_OnError"};
    return names;
}

} // namespace kx::fuzz
