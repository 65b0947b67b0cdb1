/*
 * Implements the table search and sort actions. FindInTable either starts a search, splitting the
 * ';' list of names into the grid's SearchFields and storing the flags on the table, or continues
 * one with the stored fields and flags. When nothing is found or an exception escapes, it returns
 * to the bookmark taken before searching. ApplySortText turns "name=order;..." text into sort
 * fields, or clears sorting when the text is blank. FindNext relies on an earlier Find having set
 * the fields and flags.
 */
#include "plugin/tables/SearchActions.h"

#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"

#include <QWindow>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Bit flags kept on the table through SetFindFlags; a set bit means partial match or ignore case.
constexpr uint8_t kPartialMatch = 2;
constexpr uint8_t kIgnoreCase = 1;

// True when the table window has a parent widget or its native window has a parent window; passed
// to the grid search.
bool ShownInPage(const TADOTableForm& t) {
    const TableWindow& w = t.Window();
    return w.parentWidget() || (w.windowHandle() && w.windowHandle()->parent());
}

} // namespace

void FindInTable(TADOTableForm& t, const std::string& fields, const std::string& value,
                 bool firstSearch, uint8_t flags) {
    bool found = false;
    try {
        t.CommitEdits(false);
        DataSet& ds = t.ADODataSet();
        TableGrid& grid = t.DBGrid();
        // EnableControls is paired on both the normal and the rethrow path.
        ds.DisableControls();
        Bookmark b = ds.GetBookmark();
        try {
            if (firstSearch) {
                t.SetFindFlags(flags);
                grid.SearchFields().clear();
                size_t pos = 0;
                std::string name;
                while (NextToken(fields, pos, ';', name, true)) {
                    grid.SearchFields().append(QString::fromStdString(name));
                }
            }
            // With no search fields, found stays false and "no matching records" is reported.
            if (!grid.SearchFields().isEmpty()) {
                const uint8_t f = t.FindFlags();
                const bool whole = !(f & kPartialMatch);
                const bool caseSensitive = !(f & kIgnoreCase);
                int column = 0;
                Field* field = nullptr;
                found = firstSearch
                            ? grid.SearchFirst(QString::fromStdString(value), column, field,
                                               ShownInPage(t), whole, caseSensitive)
                            : grid.SearchNext(column, field, ShownInPage(t), whole, caseSensitive);
                if (found && field) {
                    t.SetFound(field->FieldName(), column);
                }
            }
            if (found) {
                ds.FreeBookmark(b);
            } else {
                t.ReturnToBookmark(b);
            }
        } catch (...) {
            t.ReturnToBookmark(b);
            ds.EnableControls();
            throw;
        }
        ds.EnableControls();
        if (found) {
            t.AfterScroll();
        }
    } catch (const std::exception& e) {
        // An exception is reported alone, without the no-match message.
        ReportException(e);
        return;
    }
    if (!found) {
        ReportError(LoadString(msNoMatchingRecords));
    }
}

// Example: "Name=ASC;\"Age\"=DESC;" gives Name with the ascending flag true and Age with it false;
// the trailing empty item is skipped. A name with no "=" gets an empty order, so its flag is
// false; ASC is matched case-insensitively.
void ApplySortText(TADOTableForm& t, const std::string& text) {
    t.CommitEdits(false);
    TableGrid& grid = t.DBGrid();
    if (Trim(text).empty()) {
        grid.ClearSortFields();
        t.ADODataSet().SetIndexFieldNames(QString());
    } else {
        TSortFields list;
        size_t pos = 0;
        std::string item;
        while (NextToken(text, pos, ';', item)) {
            size_t at = 0;
            std::string name;
            NextToken(item, at, '=', name);
            const std::string order = at < item.size() ? item.substr(at) : std::string();
            // A stray ";" leaves an empty item; it names no field.
            if (Trim(name).empty()) {
                continue;
            }
            list.push_back(
                {QString::fromStdString(Unquote(Trim(name), '"')), SameText(Trim(order), "ASC")});
        }
        grid.SortByFields(list);
    }
    t.AfterScroll();
}

void SortAction(TADOTableForm& t, const ActionParams& p) {
    ApplySortText(t, p[2]);
}

void UnSortAction(TADOTableForm& t, const ActionParams&) {
    ApplySortText(t, std::string());
}

void FindAction(TADOTableForm& t, const ActionParams& p) {
    // p[2] is the ';' field list, p[3] the value and p[4] the options. Searches default to partial
    // and case-insensitive; a true ExactMatch or CaseSensitive clears the matching bit.
    uint8_t flags = kPartialMatch | kIgnoreCase;
    {
        OptionsScope options(p[4]);
        std::string v;
        if (GetOption("ExactMatch", v) && IsTrueWord(v)) {
            flags &= uint8_t(~kPartialMatch);
        }
        if (GetOption("CaseSensitive", v) && IsTrueWord(v)) {
            flags &= uint8_t(~kIgnoreCase);
        }
    }
    FindInTable(t, p[2], p[3], true, flags);
}

void FindNextAction(TADOTableForm& t, const ActionParams&) {
    // The empty fields and value are ignored because firstSearch is false.
    FindInTable(t, std::string(), std::string(), false, t.FindFlags());
}

} // namespace kx::plugin
