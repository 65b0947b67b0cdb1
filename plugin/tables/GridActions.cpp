/*
 * Implements the scripted actions that read and change a table form's data grid: grid-wide look
 * and behaviour, per-field column settings, column titles, order and widths, row height,
 * background picture and client size, plus the navigator hint texts. Setter actions first call
 * CommitEdits(false), then run their work inside Reported, so a failure is reported instead of
 * escaping the action. Options are read by name from a parameter string opened by an OptionsScope,
 * written into the TableGrid or its fields, and ApplyColumns is called last so the grid shows the
 * new state. Getter actions hand their text to WriteResult under the slot named by a parameter.
 */
#include "plugin/tables/GridActions.h"
#include "plugin/objects/NavigatorHints.h"

#include "plugin/base/BoolWords.h"
#include "plugin/base/Colors.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Fonts.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/controls/KesDBNavigator.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/DatabaseRegistry.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"

#include <QApplication>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Runs the work and stops every std::exception here: AbortError is dropped without a message, any
// other std::exception goes to ReportException. Exceptions not derived from std::exception still
// propagate.
template <class Work> void Reported(Work&& work) {
    try {
        work();
    } catch (const AbortError&) {
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A colour option: the colour, the fallback when it is none, the property's
// start value for "Default".
QColor ColorOption(const std::string& value, ColorRef fallback, const QColor& start) {
    // A "Default" option gives the caller's start value, so a start of QColor() yields an invalid
    // colour. This is how the alternate-row colours are switched back off.
    const ColorRef c = ColorOrDefault(value, fallback);
    return c == kDefaultColor ? start : ToQColor(c);
}

ColorRef Ref(const QColor& c) {
    // An invalid QColor becomes kNoColor, so ParseColorPair sees "no colour" rather than black as
    // the current value.
    return c.isValid() ? FromQColor(c) : kNoColor;
}

// A colour or gradient pair option; a part that names no colour keeps its value.
void ApplyColorPair(const std::string& v, QColor& first, QColor& second) {
    ColorRef a, b;
    ParseColorPair(v, a, b, Ref(first), Ref(second));
    first = ToQColor(a).isValid() ? ToQColor(a) : first;
    second = ToQColor(b).isValid() ? ToQColor(b) : second;
}

// Only "Center" and "Right" are recognised; any other word, including an empty one, gives left
// justification.
Alignment AlignmentWord(const std::string& value) {
    if (SameText(value, "Center")) {
        return taCenter;
    }
    if (SameText(value, "Right")) {
        return taRightJustify;
    }
    return taLeftJustify;
}

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;

// Replaces the visible button set and sets the navigator's width while keeping its height. Callers
// size it at 24 pixels per button, for example 5 buttons by 120.
void SetNavigatorButtons(TADOTableForm& t, uint32_t buttons, int width) {
    KesDBNavigator& nav = t.Window().DBNavigator();
    nav.SetVisibleButtons(buttons);
    nav.resize(width, nav.height());
}

} // namespace

void SetGridPropertiesAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    Reported([&] {
        // The GetOption lookups below read from p[2] while this scope object lives, which is until
        // the lambda returns.
        OptionsScope options(p[2]);
        TableGrid& g = t.DBGrid();
        const QPalette pal = QApplication::palette();
        // Option flags are collected in the copy o and written back only at the end, after all the
        // direct property setters have run.
        GridOptions o = g.Options;
        std::string v;
        // Sets the bit when on is true and clears it otherwise. For example, ShowTitles=False
        // removes dgTitles from o.
        auto flag = [&](uint32_t bit, bool on) { o = on ? (o | bit) : (o & ~bit); };
        // The window's Base and Window palette roles are repainted as well, so the area outside
        // the cells matches the grid colour.
        if (GetOptionTrimmed("Color", v)) {
            g.Color = ColorOption(v, kWhite, pal.color(QPalette::Base));
            QPalette wp = t.Window().palette();
            wp.setColor(QPalette::Base, g.Color);
            wp.setColor(QPalette::Window, g.Color);
            t.Window().setPalette(wp);
        }
        if (GetOptionTrimmed("Font", v)) {
            QFont f = g.font();
            ApplyFontSpec(v, f);
            g.setFont(f);
        }
        if (GetOptionTrimmed("FontColor", v)) {
            g.FontColor = ColorOption(v, kBlack, pal.color(QPalette::Text));
        }
        if (GetOptionTrimmed("AlternateRowColor", v)) {
            g.AlternateRowColor = ColorOption(v, kWhite, QColor());
        }
        if (GetOptionTrimmed("AlternateRowFontColor", v)) {
            g.AlternateRowFontColor = ColorOption(v, kBlack, QColor());
        }
        // Unparsable text keeps the current height, because ParseIntDef falls back to
        // RowsHeight().
        if (GetOptionTrimmed("RowHeight", v)) {
            g.SetRowsHeight(ParseIntDef(v, g.RowsHeight()));
        }
        if (GetOptionTrimmed("TitleColor", v)) {
            ApplyColorPair(v, g.FixedColor, g.FixedColor2);
        }
        if (GetOptionTrimmed("TitleFont", v)) {
            ApplyFontSpec(v, g.TitleFont);
        }
        if (GetOptionTrimmed("TitleFontColor", v)) {
            // Both the fallback and the start value are the palette's button text colour, so
            // "none" and "Default" give the same result.
            g.TitleFontColor = ColorOption(v, FromQColor(pal.color(QPalette::ButtonText)),
                                           pal.color(QPalette::ButtonText));
        }
        if (GetOptionTrimmed("TitleRowHeight", v)) {
            g.SetTitleRowHeight(ParseIntDef(v, g.TitleRowHeight()));
        }
        if (GetOptionTrimmed("HighlightColor", v)) {
            ApplyColorPair(v, g.HighlightColor, g.HighlightColor2);
        }
        if (GetOptionTrimmed("HighlightFontColor", v)) {
            g.HighlightTextColor = ColorOption(v, FromQColor(pal.color(QPalette::HighlightedText)),
                                               pal.color(QPalette::HighlightedText));
        }
        if (GetOptionTrimmed("EditColor", v)) {
            g.EditColor =
                ColorOption(v, FromQColor(pal.color(QPalette::Base)), pal.color(QPalette::Base));
        }
        if (GetOptionTrimmed("EditFontColor", v)) {
            g.EditTextColor =
                ColorOption(v, FromQColor(pal.color(QPalette::Text)), pal.color(QPalette::Text));
        }
        // Boolean options use untrimmed GetOption and are interpreted by IsTrueWord.
        if (GetOption("ShowTitles", v)) {
            flag(dgTitles, IsTrueWord(v));
        }
        if (GetOption("3DTitles", v)) {
            g.Titles3D = IsTrueWord(v);
        }
        if (GetOption("ShowIndicator", v)) {
            flag(dgIndicator, IsTrueWord(v));
        }
        if (GetOption("ShowColumnLines", v)) {
            flag(dgColLines, IsTrueWord(v));
        }
        if (GetOption("ShowRowLines", v)) {
            flag(dgRowLines, IsTrueWord(v));
        }
        if (GetOptionTrimmed("GridLineWidth", v)) {
            g.GridLineWidth = ParseIntDef(v, g.GridLineWidth);
        }
        if (GetOptionTrimmed("GridLineColor", v)) {
            g.GridLineColor = ColorOption(v, FromQColor(pal.color(QPalette::Button)),
                                          pal.color(QPalette::Button));
        }
        if (GetOption("AllowRowResize", v)) {
            g.SetRowResize(IsTrueWord(v));
        }
        if (GetOption("AllowColumnResize", v)) {
            flag(dgColumnResize, IsTrueWord(v));
        }
        if (GetOption("AllowColumnSort", v)) {
            g.TitleButtons = IsTrueWord(v);
        }
        if (GetOption("ConfirmDelete", v)) {
            flag(dgConfirmDelete, IsTrueWord(v));
        }
        // ReadOnly wins: EditOnly is read only when ReadOnly is absent. If neither option is
        // given, editing state and the navigator stay as they are.
        std::string readOnly, editOnly;
        const bool hasReadOnly = GetOption("ReadOnly", readOnly);
        const bool hasEditOnly = !hasReadOnly && GetOption("EditOnly", editOnly);
        // Read-only: editing is off and only the five movement and refresh buttons remain.
        if (hasReadOnly && IsTrueWord(readOnly)) {
            g.ReadOnly = true;
            g.EditOnly = false;
            flag(dgEditing, false);
            SetNavigatorButtons(t,
                                NavBit(nbFirst) | NavBit(nbPrior) | NavBit(nbNext) |
                                    NavBit(nbLast) | NavBit(nbRefresh),
                                120);
        } else if (hasReadOnly || hasEditOnly) {
            g.ReadOnly = false;
            flag(dgEditing, true);
            if (hasEditOnly && IsTrueWord(editOnly)) {
                g.EditOnly = true;
                SetNavigatorButtons(t, kAllNavButtons & ~(NavBit(nbInsert) | NavBit(nbDelete)),
                                    192);
            } else {
                g.EditOnly = false;
                SetNavigatorButtons(t, kAllNavButtons, 240);
            }
        }
        if (GetOption("RowSelect", v)) {
            flag(dgRowSelect, IsTrueWord(v));
        }
        if (GetOption("ShowNavigationBar", v)) {
            // LayoutPanels runs after the visibility change so the other panels take over or give
            // up the navigation bar's space.
            t.Window().NavPanel().setVisible(IsTrueWord(v));
            t.Window().LayoutPanels();
        }
        if (GetOption("ShowGraphics", v)) {
            g.ShowGraphics = IsTrueWord(v);
        }
        if (GetOption("ShowScrollBars", v)) {
            // True gives a horizontal scroll bar only; false removes both bars.
            g.SetScrollBars(IsTrueWord(v) ? ssHorizontal : ssNone);
        }
        if (GetOption("GetDefaultValues", v)) {
            t.SetGetDefaultValues(IsTrueWord(v));
        }
        if (GetOption("OnDoubleClick", v)) {
            t.SetDoubleClickSubroutine(v);
        }
        if (GetOption("OnRightClick", v)) {
            t.SetRightClickSubroutine(v);
        }
        // All flag changes take effect in this one assignment, just before the columns are
        // reapplied.
        g.Options = o;
        g.ApplyColumns();
    });
}

void SetFieldPropertiesAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    Reported([&] {
        TableGrid& g = t.DBGrid();
        // Marks the grid as customised before the field lookup, so an unknown field name still
        // leaves it customised.
        g.SetCustomized(true);
        const QString name = Q(p[2]);
        // A negative column means no column shows this field. An error is reported and nothing is
        // changed.
        const int column = g.ColumnOfField(name);
        if (column < 0) {
            ReportError(LoadString(msInvalidFieldName));
            return;
        }
        OptionsScope options(p[3]);
        // A pointer is used because the element is looked up again after AttachEditControls, and
        // later writes must go through the refreshed address.
        GridColumn* c = &g.Columns()[size_t(column)];
        Field* f = g.ColumnField(column);
        std::string v;
        if (GetOptionTrimmed("Alignment", v)) {
            c->alignment = AlignmentWord(v);
        }
        if (GetOptionTrimmed("TitleAlignment", v)) {
            c->titleAlignment = AlignmentWord(v);
        }
        // An empty Picklist clears the list; otherwise each comma-separated item becomes one
        // entry.
        if (GetOptionTrimmed("Picklist", v)) {
            c->pickList.clear();
            if (!v.empty()) {
                for (const std::string& item : SplitList(v, ',')) {
                    c->pickList << Q(item);
                }
            }
        }
        if (GetOptionTrimmed("DropDownRows", v)) {
            // An unparsable DropDownRows value gives 7 rows, not the previous value.
            c->dropDownRows = ParseIntDef(v, 7);
        }
        // An empty ColumnWidth is ignored; unparsable text keeps the old width.
        if (GetOptionTrimmed("ColumnWidth", v) && !v.empty()) {
            c->width = ParseIntDef(v, c->width);
        }
        if (GetOption("Visible", v)) {
            c->visible = IsTrueWord(v);
        }
        // Field-level properties apply only when the column is bound to a field; unbound columns
        // take only the column settings above.
        if (f) {
            if (GetOptionTrimmed("ValidChars", v)) {
                f->SetValidChars(Q(v));
            }
            if (GetOption("ReadOnly", v)) {
                f->SetReadOnly(IsTrueWord(v));
            }
            if (GetOption("EditMask", v)) {
                f->SetEditMask(Q(v));
            }
            if (GetOption("DefaultValue", v)) {
                t.SetFieldDefault(f->FieldName(), Q(v));
            }
            if (GetOption("DisplayFormat", v)) {
                const FieldKind k = f->DataType();
                // Date and time formats are used unchanged; other non-numeric kinds ignore
                // DisplayFormat but still get edit controls reattached.
                if (IsDateTimeKind(k)) {
                    f->SetDisplayFormat(Q(v));
                } else if (IsNumericKind(k)) {
                    // "|" separates format sections and becomes ";". The edit format keeps only
                    // "#", ".", "0" and the separators. For example, "#,##0.00|-#,##0.00" displays
                    // as "#,##0.00;-#,##0.00" and edits as "###0.00;###0.00".
                    f->SetDisplayFormat(Q(ReplaceAll(v, "|", ";")));
                    std::string edit;
                    for (char ch : v) {
                        if (ch == '#' || ch == '.' || ch == '0' || ch == ';' || ch == '|') {
                            edit += ch;
                        }
                    }
                    f->SetEditFormat(Q(ReplaceAll(edit, "|", ";")));
                }
                t.AttachEditControls();
                c = &g.Columns()[size_t(column)];
            }
        }
        // Stores the column's settings under the field name so the grid can apply them again
        // later.
        g.RememberFieldProperties(name, column);
        g.ApplyColumns();
    });
}

void GetActiveFieldAction(TADOTableForm& t, const ActionParams& p) {
    WriteResult(p[2], QString(t.DBGrid().SelectedField).toStdString());
}

void SetColumnTitlesAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    Reported([&] {
        TableGrid& g = t.DBGrid();
        g.SetCustomized(true);
        OptionsScope options(p[2]);
        std::string v;
        // Titles are keyed by field name and stored trimmed; columns whose name is not among the
        // options keep their title.
        for (int i = 0; i < int(g.Columns().size()); ++i) {
            const QString field = g.Columns()[size_t(i)].fieldName;
            if (GetOption(field.toStdString(), v)) {
                g.Columns()[size_t(i)].title = Q(Trim(v));
                g.RememberFieldProperties(field, i);
            }
        }
        g.ApplyColumns();
    });
}

void SetColumnOrderAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    Reported([&] {
        // The order string is passed to the grid untrimmed.
        t.DBGrid().ApplyColumnOrder(Q(p[2]));
        t.DBGrid().ApplyColumns();
    });
}

void SetColumnWidthsAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    Reported([&] {
        TableGrid& g = t.DBGrid();
        g.SetCustomized(true);
        {
            OptionsScope options(p[2]);
            std::string v;
            for (int i = 0; i < int(g.Columns().size()); ++i) {
                GridColumn& c = g.Columns()[size_t(i)];
                if (GetOption(c.fieldName.toStdString(), v)) {
                    // Unparsable text keeps the column's current width.
                    c.width = ParseIntDef(v, c.width);
                    g.RememberFieldProperties(c.fieldName, i);
                }
            }
        }
        g.ReapplyFieldProperties();
        g.ApplyColumns();
    });
}

void GetColumnWidthsAction(TADOTableForm& t, const ActionParams& p) {
    std::string result;
    TableGrid& g = t.DBGrid();
    for (int i = 0; i < int(g.Columns().size()); ++i) {
        // Columns without a bound field are left out. The output looks like "Name=120;Price=80".
        if (!g.ColumnField(i)) {
            continue;
        }
        if (!result.empty()) {
            result += ';';
        }
        const GridColumn& c = g.Columns()[size_t(i)];
        result += c.fieldName.toStdString() + "=" + std::to_string(c.width);
    }
    WriteResult(p[2], result);
}

void SetRowHeightAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    TableGrid& g = t.DBGrid();
    // The height is at least 2: "0" gives 2, and unparsable text keeps the current height.
    g.SetRowsHeight(std::max(2, ParseIntDef(p[2], g.RowsHeight())));
}

void GetRowHeightAction(TADOTableForm& t, const ActionParams& p) {
    WriteResult(p[2], std::to_string(t.DBGrid().RowsHeight()));
}

void TranslateHintsAction(const ActionParams& p) {
    Reported([&] {
        std::vector<std::string> items = SplitList(NavigatorHintText(), ',');
        // At least ten hint entries are needed. With fewer, the thrown error carries the count and
        // Reported shows it.
        if (items.size() < 10) {
            throw std::runtime_error("List index out of bounds (" + std::to_string(items.size()) +
                                     ")");
        }
        OptionsScope options(p[0]);
        // The array order matches the hint positions 0 to 9; entries beyond the tenth are kept
        // unchanged.
        static const char* const kNames[10] = {"First",  "Previous", "Next", "Last",   "Add",
                                               "Delete", "Edit",     "Save", "Cancel", "Refresh"};
        std::string v;
        for (int i = 0; i < 10; ++i) {
            if (GetOptionTrimmed(kNames[i], v)) {
                items[size_t(i)] = v;
            }
        }
        if (GetOption("DeletePrompt", v)) {
            KesDBNavigator::DeletePrompt() = Q(v);
        }
        if (GetOption("DeleteTitle", v)) {
            KesDBNavigator::DeleteTitle() = Q(v);
        }
        std::string text;
        for (const std::string& item : items) {
            if (!text.empty()) {
                text += ',';
            }
            // Items containing a space or comma are wrapped in quotes so that splitting the text
            // again keeps them whole.
            const bool quote = item.find_first_of(" ,") != std::string::npos;
            text += quote ? "\"" + item + "\"" : item;
        }
        // The new text replaces the shared hint text, and the re-parsed list is pushed into the
        // navigator of each table of every registered database.
        NavigatorHintText() = text;
        const QStringList hints = NavigatorHintList();
        for (TADOForm* db : Databases().Databases()) {
            for (const auto& table : db->Tables()) {
                table->Window().DBNavigator().SetHints(hints);
            }
        }
    });
}

void SetGridBackgroundAction(TADOTableForm& t, const ActionParams& p) {
    t.CommitEdits(false);
    // The picture name is trimmed before it is passed on.
    t.DBGrid().SetBackgroundPicture(Q(Trim(p[2])));
}

void GetGridClientInfoAction(TADOTableForm& t, const ActionParams& p) {
    TableGrid& g = t.DBGrid();
    int width = g.viewport()->width();
    // When the indicator column is shown, its width (grid line width plus 11) is subtracted. For
    // example, a 400-pixel viewport with GridLineWidth 1 reports 388.
    if (g.Options & dgIndicator) {
        width -= g.GridLineWidth + 11;
    }
    WriteResult(p[2], std::to_string(width));
    WriteResult(p[3], std::to_string(g.viewport()->height()));
}

} // namespace kx::plugin
