/*
 * Runs report files for preview or printing against a database object, and answers the engine's
 * requests for data sets and values by name. RunReport reads the options first, routes engine
 * messages to ReportError and detaches the database's table windows for the run. During
 * preparation the engine calls CreateReportDataset for each named data set and ReportGetValue for
 * each name it cannot resolve. Data sets live in a process-wide map keyed by database until
 * EndReportDatasets frees them with the cached table-name list; the detaching guard's destructor
 * calls it. Print then chooses PDF export, the printer dialog or a direct print.
 */
#include "plugin/output/ReportActions.h"

#include "platform/dataset/DateTimeFormat.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMessages.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTexts.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/FileNames.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/ModalRun.h"
#include "plugin/base/Numbers.h"
#include "plugin/base/Options.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"
#include "plugin/output/TableReportDataSet.h"

#include <QApplication>
#include <QPrinter>

#include <map>
#include <memory>
#include <vector>

namespace kx::plugin {

namespace {

QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The report data sets of the running report of each database, by table object.
using RunDataSets = std::vector<std::pair<TADOTableForm*, std::unique_ptr<TableReportDataSet>>>;
// A function-local static, built on first use; each data set is owned by its unique_ptr, and a
// database's entries stay until EndReportDatasets erases them.
std::map<TADOForm*, RunDataSets>& ReportDataSets() {
    static std::map<TADOForm*, RunDataSets> sets;
    return sets;
}

// Table names a report may use: the connection's tables (read once per run)
// and the open objects that hold statement results.
const std::vector<std::string>& ReportTableNames(TADOForm& db) {
    // The cache is filled on the first call and kept until EndReportDatasets resets it, so tables
    // created later in the same run are not seen; result-only objects come after the connection's
    // table and view names.
    std::optional<std::vector<std::string>>& cached = db.CachedTableNames();
    if (!cached) {
        std::vector<std::string> names = db.TableAndViewNames();
        for (const auto& t : db.Tables()) {
            if (t->ResultOnly()) {
                names.push_back(t->TableName());
            }
        }
        cached = std::move(names);
    }
    return *cached;
}

// Defaults apply when an option is absent: the dialog is shown, start and end 0 mean all pages
// (see PageRange), one copy, no PDF file, and preview starts on page 1.
struct RunOptions {
    bool printDialog = true;
    int startPage = 0;
    int endPage = 0;
    int copies = 1;
    QString pdfFile;
    kx::report::PreviewZoom zoom;
    int initialPage = 1;
};

// Reads every option before anything else can parse another list.
RunOptions ReadRunOptions(std::string_view text, bool preview) {
    OptionsScope scope(text);
    RunOptions o;
    std::string v;
    // Preview reads only the zoom and the first page shown; every print option keeps its default.
    if (preview) {
        if (GetOptionTrimmed("DisplayMode", v)) {
            kx::report::parsePreviewZoom(ToQ(v), &o.zoom);
        }
        if (GetOptionTrimmed("InitialPage", v)) {
            // An unparsable InitialPage gives 0, not the default 1.
            o.initialPage = ParseIntDef(v, 0);
        }
        return o;
    }
    if (GetOptionTrimmed("PrintDialog", v)) {
        o.printDialog = IsTrueWord(v);
    }
    if (GetOptionTrimmed("StartPage", v)) {
        o.startPage = ParseIntDef(v, 0);
    }
    if (GetOptionTrimmed("EndPage", v)) {
        o.endPage = ParseIntDef(v, 0);
    }
    if (GetOptionTrimmed("Copies", v)) {
        o.copies = ParseIntDef(v, 1);
    }
    // An unparsable, zero or negative Copies value ends as 1; for example "0" or "-3" gives 1.
    o.copies = std::max(o.copies, 1);
    // An empty PdfFile value is ignored, so output goes to the dialog or the printer.
    if (GetOptionTrimmed("PdfFile", v) && !v.empty()) {
        o.pdfFile = ToQ(ResolveFileName(v));
    }
    return o;
}

// The pages printed without a dialog: all ("") when start + end is 0 or
// less, else start (at least 1) to end (-1: the last page; at least start).
QString PageRange(int start, int end, int pageCount) {
    // Examples: start 0, end 0 gives "" (all pages); start 0, end 3 gives "1-3"; start 2, end -1
    // with 10 pages gives "2-10"; start 5, end 2 gives "5-5".
    if (start + end <= 0) {
        return {};
    }
    start = std::max(start, 1);
    if (end == -1) {
        end = pageCount;
    }
    end = std::max(end, start);
    return QStringLiteral("%1-%2").arg(start).arg(end);
}

// Routes the engine's messages to ReportError while it lives.
class MessageRoute {
public:
    MessageRoute() {
        // The previous handler is kept in old_ and put back by the destructor; each message
        // reaches ReportError inside RunGuarded.
        old_ = kx::report::setMessageHandler(
            [](const QString& text) { RunGuarded([&] { ReportError(text.toStdString()); }); });
    }
    ~MessageRoute() { kx::report::setMessageHandler(std::move(old_)); }
    MessageRoute(const MessageRoute&) = delete;
    MessageRoute& operator=(const MessageRoute&) = delete;

private:
    kx::report::MessageHandler old_;
};

// Takes the table windows of a database off their data for a run and puts
// them back, each on its record, when it ends.
class TableViewsDetached {
public:
    explicit TableViewsDetached(TADOForm* db) : db_(db) {
        if (db_) {
            // Every table's pending edit is committed before any window is detached.
            db_->CommitAllTables();
            try {
                db_->DetachTableViews(true);
            } catch (...) {
                // The windows detached so far must not stay off their data.
                RunGuarded([&] { db_->ReattachTableViews(true); });
                throw;
            }
        }
    }
    ~TableViewsDetached() {
        if (db_) {
            // Frees the run's data sets and cached names first, then reattaches the windows inside
            // RunGuarded.
            EndReportDatasets(*db_);
            RunGuarded([&] { db_->ReattachTableViews(true); });
        }
    }
    TableViewsDetached(const TableViewsDetached&) = delete;
    TableViewsDetached& operator=(const TableViewsDetached&) = delete;

private:
    TADOForm* db_;
};

void Print(kx::report::ReportEngine& engine, const RunOptions& o) {
    const int count = engine.preparedPageCount();
    // A report that prepared no pages opens no dialog and writes no PDF.
    if (count == 0) {
        return; // an empty report prints nothing
    }
    QString error;
    // A PdfFile option takes precedence; the dialog is used only when it is asked for and
    // CanShowDialogs allows it; otherwise the page range goes to a default high-resolution
    // printer.
    if (!o.pdfFile.isEmpty()) {
        engine.exportPdf(o.pdfFile, PageRange(o.startPage, o.endPage, count), o.copies, &error);
    } else if (o.printDialog && CanShowDialogs()) {
        engine.printWithDialog(QApplication::activeWindow(), o.startPage, o.endPage, o.copies,
                               &error);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        engine.print(printer, PageRange(o.startPage, o.endPage, count), o.copies, &error);
    }
    // All three paths put their failure text in one string, which is reported once.
    if (!error.isEmpty()) {
        ReportError(error.toStdString());
    }
}

} // namespace

void RunReport(TADOForm* db, std::string_view file, std::string_view options, bool preview) {
    // The modal-run refusal and the host version check both come before any state changes.
    if (RefusedDuringModalRun(preview ? "vrnPreviewReport" : "vrnPrintReport") ||
        !RequireHostVersion()) {
        return;
    }
    // Before anything that may pump events: the progress window does.
    ModalRun run;
    const RunOptions o = ReadRunOptions(options, preview);
    const QString path = ToQ(ResolveFileName(file));
    // Returning here needs no undo, because nothing has been detached or rerouted yet.
    if (!RequireWidgets()) {
        return;
    }
    MessageRoute route;
    // From here on, the destructors of views and route undo the detaching and the message routing
    // on every return, including a failed load and a cancelled preparation.
    TableViewsDetached views(db);
    // Declared after the views, so that it is gone before they come back.
    kx::report::ReportEngine engine;
    if (preview) {
        engine.setInitialZoom(o.zoom);
        engine.setInitialPage(o.initialPage);
    }
    QString error;
    if (!engine.loadFromFile(path, &error)) {
        ReportError(error.toStdString());
        return;
    }
    // With db nullptr no data set is ever found; otherwise set stays nullptr unless
    // CreateReportDataset, run inside RunGuarded, returns one.
    engine.setDataSetLookup([db](const QString& name) -> kx::report::ReportDataSet* {
        kx::report::ReportDataSet* set = nullptr;
        if (db) {
            RunGuarded([&] { set = CreateReportDataset(*db, name.toStdString()); });
        }
        return set;
    });
    // Exceptions from ReportGetValue are caught, so a bad name gives no value instead of ending
    // the run; preparedAt gives every date name the same moment.
    engine.setValueLookup([&engine](const QString& name, QVariant* value) {
        bool found = false;
        try {
            found = ReportGetValue(name.toStdString(), engine.preparedAt(), value);
        } catch (...) {
            // a value that cannot be had prints nothing
        }
        return found;
    });
    {
        WaitCursor wait;
        // The wait cursor covers preparation only, so the preview and the print dialog show the
        // normal cursor.
        if (!engine.prepare()) {
            return; // cancelled
        }
    }
    if (preview) {
        // When dialogs cannot be shown, the report is prepared but no preview appears.
        if (CanShowDialogs()) {
            engine.showPreview(QApplication::activeWindow());
        }
        return;
    }
    Print(engine, o);
}

void SetPreviewHints(std::string_view options) {
    static const char* const kNames[] = {"Title",
                                         "Print",
                                         "Zoom",
                                         "First",
                                         "Previous",
                                         "Next",
                                         "Last",
                                         "Close",
                                         "FitPage",
                                         "FitWidth",
                                         "FacingPages",
                                         "Page",
                                         "PreparingReport",
                                         "Cancel",
                                         "PerformingFirstPass",
                                         "PerformingFinalPass",
                                         "PageXOfY",
                                         "PrintingReport"};
    OptionsScope scope(options);
    std::string value;
    for (const char* name : kNames) {
        if (GetOption(name, value)) {
            // Each option is looked up under the name as spelled in kNames and stored under the
            // same key.
            kx::report::reportTexts().set(QString::fromLatin1(name), ToQ(value));
        }
    }
}

kx::report::ReportDataSet* CreateReportDataset(TADOForm& db, std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    const QString qname = ToQ(name);
    bool known = false;
    // The comparison ignores letter case, so "orders" matches "Orders"; the loop runs through all
    // names even after a match.
    for (const std::string& n : ReportTableNames(db)) {
        known = known || SameName(ToQ(n), qname);
    }
    if (!known) {
        return nullptr;
    }
    TADOTableForm* table = db.FindTable(name);
    if (table == nullptr) {
        // Opened hidden; it stays open after the run.
        table = TADOTableForm::OpenTableObject(db, std::string(name), "", true, false);
        if (table == nullptr) {
            return nullptr;
        }
    }
    if (!table->InReport()) {
        table->DetachViews(true); // opened during this run
    }
    RunDataSets& sets = ReportDataSets()[&db];
    // A table asked for again gets the data set made the first time, not a second one on the same
    // table.
    for (auto& [t, set] : sets) {
        if (t == table) {
            return set.get();
        }
    }
    // The map owns the data set; the engine gets a raw pointer that stays valid until
    // EndReportDatasets.
    sets.emplace_back(table, std::make_unique<TableReportDataSet>(
                                 QString::fromStdString(table->TableName()), table->ADODataSet()));
    return sets.back().second.get();
}

void EndReportDatasets(TADOForm& db) {
    // Erasing the entry destroys every data set of this database; the reset makes the next run
    // read the table names again.
    ReportDataSets().erase(&db);
    db.CachedTableNames().reset();
}

bool ReportGetValue(std::string_view name, const QDateTime& preparedAt, QVariant* value) {
    static const struct {
        const char* name;
        const char* pattern;
    } kSpecial[] = {
        {"DateShort", "ddddd"}, {"DateLong", "dddddd"}, {"Time", "h:nn:ss ampm"},
        {"Time24", "h:nn:ss"},  {"Hour", "h"},          {"Minute", "nn"},
        {"Second", "ss"},       {"Month", "mmmm"},      {"MonthNum", "m"},
        {"Day", "dddd"},        {"DayNum", "d"},        {"Year", "yyyy"},
    };
    const QString qname = ToQ(name);
    // Special names are matched, ignoring case, before host variables, so a host variable named
    // Year is never reached.
    for (const auto& s : kSpecial) {
        if (SameName(qname, QString::fromLatin1(s.name))) {
            *value = kx::dataset::FormatDateTime(QString::fromLatin1(s.pattern), preparedAt);
            return true;
        }
    }
    const std::string text = GetVariable(name);
    // An empty host text counts as not found, and value is left unchanged.
    if (text.empty()) {
        return false;
    }
    *value = ToQ(text);
    return true;
}

} // namespace kx::plugin
