/*
 * Implements the table actions that the routing table calls. Each action takes a table object, or
 * the database form when opening one, and mostly forwards to that table form. The transfer actions
 * wrap their work in Reported, so a thrown error becomes a report instead of ending the action.
 * They read their options inside a short OptionsScope, and hold ControlsOff while they walk or
 * edit records. FieldToVarAction visits every record and then returns to a saved bookmark.
 * RecordToVarAction and VarToRecordAction turn the grid's columns into delimited text and back.
 */
#include "plugin/tables/TableActions.h"

#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/ModalRun.h"
#include "plugin/base/Options.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/BlobFile.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/objects/TableGrid.h"

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Runs work and reports what it throws; the action itself goes on to its end.
template <class Work> void Reported(Work&& work) {
    // AbortError is dropped without a report and any other std::exception is reported, so the
    // caller goes on in both cases; exceptions of other types still propagate.
    try {
        work();
    } catch (const AbortError&) {
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// A present option wins even when its value is empty; only a missing option yields fallback.
std::string OptionOr(std::string_view name, std::string fallback) {
    std::string value;
    return GetOption(name, value) ? value : fallback;
}

// A missing option counts as no, as does any value IsTrueWord rejects.
bool OptionYes(std::string_view name) {
    std::string value;
    return GetOption(name, value) && IsTrueWord(value);
}

// Enables the data set's controls when the scope ends.
struct ControlsOff {
    // The reference ties the guard to the data set, so EnableControls runs even when the scope is
    // left by an exception.
    DataSet& ds;
    explicit ControlsOff(DataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

} // namespace

void OpenTableAction(TADOForm& db, const ActionParams& p) {
    // p[1] is the table name and p[2] the change subroutine.
    TADOTableForm::OpenTableObject(db, p[1], p[2], true, false);
}

void CloseTableAction(TADOTableForm& t, const ActionParams& p) {
    if (RefusedDuringModalRun(p.Name())) {
        return; // the running report reads its data set
    }
    TADOForm& db = t.Owner();
    // RemoveTable detaches t from its owner and its result goes to ReleaseTable, so t is not
    // touched after this line.
    db.ReleaseTable(db.RemoveTable(&t));
}

void ShowGridAction(TADOTableForm& t, const ActionParams& p) {
    Reported([&] {
        // A different table of the same owner that already shows in page object p[2] is hidden
        // first, so one page object shows one grid; t itself is skipped because it is shown again
        // next.
        TADOTableForm* other = t.Owner().FindTableByObject(p[2]);
        if (other && other != &t) {
            other->HideFromPageObject();
        }
        t.ShowInPageObject(p[2]);
    });
}

void HideGridAction(TADOTableForm& t, const ActionParams&) {
    t.HideFromPageObject();
}

void NextAction(TADOTableForm& t, const ActionParams&) {
    t.Next();
}
void PrevAction(TADOTableForm& t, const ActionParams&) {
    t.Prior();
}
void FirstAction(TADOTableForm& t, const ActionParams&) {
    t.First();
}
void LastAction(TADOTableForm& t, const ActionParams&) {
    t.Last();
}
void GotoRecordAction(TADOTableForm& t, const ActionParams& p) {
    t.GotoRecord(RecordNumberParam(p[2]));
}
void AddRecordAction(TADOTableForm& t, const ActionParams&) {
    t.AddRecord();
}
void DeleteRecordAction(TADOTableForm& t, const ActionParams&) {
    t.DeleteRecord();
}
void DeleteAllAction(TADOTableForm& t, const ActionParams&) {
    t.DeleteAll();
}
void EmptyTableAction(TADOTableForm& t, const ActionParams&) {
    t.EmptyTable();
}
void SetAutoEditAction(TADOTableForm& t, const ActionParams& p) {
    t.SetAutoEdit(IsTrueWord(p[2]));
}
void SaveEditsAction(TADOTableForm& t, const ActionParams&) {
    t.CommitEdits(true);
}
void CancelEditsAction(TADOTableForm& t, const ActionParams&) {
    t.CancelEdits();
}
void RefreshAction(TADOTableForm& t, const ActionParams&) {
    t.Refresh();
}

void FieldToVarAction(TADOTableForm& t, const ActionParams& p) {
    // The result is written by Write's destructor, so variable p[3] is set on every way out: empty
    // after an error report, the joined text on success. Write is declared after result and so is
    // destroyed first, while result is still alive.
    QString result;
    struct Write {
        const std::string& var;
        QString& value;
        ~Write() {
            try {
                WriteResult(var, value.toStdString());
            } catch (...) {
                // A failing host callback while unwinding has nowhere to go.
            }
        }
    } write{p[3], result};
    Reported([&] {
        DataSet& ds = t.ADODataSet();
        // An empty data set is reported and leaves the variable empty.
        if (ds.IsEmpty()) {
            ReportError(LoadString(msDatabaseEmpty));
            return;
        }
        WaitCursor wait;
        std::string delimiter;
        bool skipBlanks, noDuplicates;
        {
            // The options in p[4] are in force only inside these braces, just long enough to read
            // the three settings.
            OptionsScope options(p[4]);
            delimiter = OptionOr("Delimiter", ",");
            skipBlanks = OptionYes("SkipBlanks");
            noDuplicates = OptionYes("NoDuplicates");
        }
        Field* f = ds.FindField(QString::fromStdString(p[2]));
        if (!f) {
            ReportError(LoadString(msInvalidFieldName));
            return;
        }
        // Pending edits are committed before the walk moves the cursor off the current record.
        t.CommitEdits(false);
        QStringList values;
        {
            ControlsOff off(ds);
            // The saved bookmark is restored on both the normal and the throwing path. ControlsOff
            // ends after that, in the enclosing braces, so controls come back at the original
            // record.
            Bookmark b = ds.GetBookmark();
            try {
                for (ds.First(); !ds.Eof(); ds.Next()) {
                    const QString text = f->Text();
                    if ((skipBlanks && text.isEmpty()) ||
                        (noDuplicates && values.contains(text, Qt::CaseInsensitive))) {
                        continue;
                    }
                    values.append(text);
                }
            } catch (...) {
                t.ReturnToBookmark(b);
                throw;
            }
            t.ReturnToBookmark(b);
        }
        QString text;
        for (const QString& v : values) {
            // Every value, the last included, is followed by "\r\n", and the replacement below
            // then turns each of these into the delimiter. With values a and b and delimiter ","
            // the result is "a,b,". A line break inside a value is replaced as well.
            text += v + "\r\n";
        }
        if (delimiter != "\r\n") {
            text = QString::fromStdString(ReplaceAll(text.toStdString(), "\r\n", delimiter));
        }
        result = text;
    });
}

// Only columns with a transferable field are used, in grid order; hidden columns are skipped
// unless IncludeHidden is set. A value is quoted when ForceQuotes is set or it holds the
// delimiter, a quote or a line break, and inner quotes are doubled: He said "hi" becomes "He said
// ""hi""". The values are joined without a trailing delimiter.
void RecordToVarAction(TADOTableForm& t, const ActionParams& p) {
    Reported([&] {
        std::string delimiter;
        bool includeHidden, forceQuotes;
        {
            OptionsScope options(p[3]);
            delimiter = OptionOr("Delimiter", ",");
            includeHidden = OptionYes("IncludeHidden");
            forceQuotes = OptionYes("ForceQuotes");
        }
        const QString delim = QString::fromStdString(delimiter);
        TableGrid& grid = t.DBGrid();
        QStringList texts;
        for (int i = 0; i < int(grid.Columns().size()); ++i) {
            Field* f = grid.ColumnField(i);
            if (!f || !f->IsTransferable() || (!includeHidden && !grid.Columns()[i].visible)) {
                continue;
            }
            QString text = f->Text();
            if (forceQuotes || (!delim.isEmpty() && text.contains(delim)) || text.contains('"') ||
                text.contains('\r') || text.contains('\n')) {
                text = '"' + QString(text).replace("\"", "\"\"") + '"';
            }
            texts.append(text);
        }
        WriteResult(p[2], texts.join(delim).toStdString());
    });
}

void VarToRecordAction(TADOTableForm& t, const ActionParams& p) {
    Reported([&] {
        DataSet& ds = t.ADODataSet();
        // Controls stay off for the whole edit, from ds.Edit through ExportRecord.
        ControlsOff off(ds);
        std::string delimiter;
        bool includeHidden;
        {
            OptionsScope options(p[3]);
            delimiter = OptionOr("Delimiter", ",");
            includeHidden = OptionYes("IncludeHidden");
        }
        ds.Edit();
        std::string text = p[2];
        // A one-character delimiter is split on directly. A longer one is first rewritten to
        // '\x01' outside double quotes and the text is then split on '\x01'. With "||",
        // a||"b||c"||d gives three items: a, "b||c" and d.
        char split = delimiter.size() == 1 ? delimiter[0] : '\x01';
        if (delimiter.size() > 1) {
            // Only the delimiters outside double quotes split.
            std::string out;
            bool quoted = false;
            for (size_t i = 0; i < text.size();) {
                if (text[i] == '"') {
                    quoted = !quoted;
                }
                if (!quoted && text.compare(i, delimiter.size(), delimiter) == 0) {
                    out += '\x01';
                    i += delimiter.size();
                } else {
                    out += text[i++];
                }
            }
            text = out;
        }
        std::vector<std::string> items;
        // With no delimiter the whole text is the single item for column 0.
        if (delimiter.empty()) {
            items.push_back(text);
        } else {
            size_t pos = 0;
            std::string token;
            while (NextToken(text, pos, split, token)) {
                items.push_back(token);
            }
        }
        TableGrid& grid = t.DBGrid();
        // Items are matched to columns by position, so a skipped column consumes its item and that
        // item is dropped. Extra items are ignored, and missing ones leave the remaining fields
        // unchanged.
        for (size_t k = 0; k < items.size() && k < grid.Columns().size(); ++k) {
            Field* f = grid.ColumnField(int(k));
            if (!f || !f->IsTransferable() || (!includeHidden && !grid.Columns()[k].visible)) {
                continue;
            }
            // Each item is trimmed, then Unquote removes its surrounding double quotes.
            f->SetText(QString::fromStdString(Unquote(Trim(items[k]), '"')));
        }
        t.ExportRecord();
    });
}

void ExportBlobAction(TADOTableForm& t, const ActionParams& p) {
    Reported([&] {
        DataSet& ds = t.ADODataSet();
        // The checks run in order: file name given, table not empty, field found, field of a blob
        // kind, value not null. The first failure is reported and nothing is written.
        if (p[3].empty()) {
            ReportError(LoadString(msInvalidFieldName));
            return;
        }
        if (ds.IsEmpty()) {
            ReportError(LoadString(msTableEmpty));
            return;
        }
        Field* f = ds.FindField(QString::fromStdString(p[2]));
        if (!f) {
            ReportFormattedError(LoadString(msInvalidFieldName) + " (%s)", {p[2]});
            return;
        }
        if (!IsBlobKind(f->DataType())) {
            ReportFormattedError(LoadString(msNotABlobField), {p[2]});
            return;
        }
        if (f->IsNull()) {
            ReportError(LoadString(msBlobEmpty));
            return;
        }
        QString name = QString::fromStdString(p[3]);
        QString error;
        // On failure the message comes from ExportBlobToFile through error.
        if (!ExportBlobToFile(*f, name, error)) {
            ReportError(error.toStdString());
        }
    });
}

} // namespace kx::plugin
