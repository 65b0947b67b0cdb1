/*
 * Implements the table object: one table or query result of a database, held in a data set behind
 * a data source and shown in its own table window with a grid, a navigator and edit controls. The
 * constructor wires data set, data source and grid events to the status variables and to the
 * script subroutines named for change, double click and right click. Each handler checks closed_,
 * because a closed object can still be alive below a running subroutine. OpenTableObject makes and
 * registers objects, LoadStatementResult swaps in new result sets between detaching and
 * reattaching the edit controls, and CloseTableObject writes back, hides the window and marks the
 * object closed before the database frees it. The window can sit inside a page object of this
 * process or inside a foreign native window.
 */
#include "plugin/objects/DBTable.h"

#include "platform/data/DataError.h"
#include "platform/data/Schema.h"
#include "platform/data/SortText.h"
#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/FieldDataLink.h"
#include "platform/dataset/FormatSettings.h"
#include "platform/host/HostString.h"
#include "platform/host/WindowMessage.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"
#include "plugin/controls/KesDBDateTimePicker.h"
#include "plugin/controls/KesDBMemo.h"
#include "plugin/controls/KesDBNavigator.h"
#include "plugin/objects/BlobFile.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/LookupControls.h"
#include "plugin/objects/Relationship.h"
#include "plugin/objects/TableEditors.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QWindow>
#include <optional>
#include <utility>
#include <vector>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Set while any table object's change subroutine runs.
bool g_changeSubroutineRunning = false;

// The name goes between double quotes in a GoSub statement, which RunScript then runs.
void RunSubroutine(const std::string& name) {
    RunScript("GoSub \"" + name + "\"");
}

// Runs work with flag set, clearing it also when work throws.
template <class Work> void WithFlag(bool& flag, Work&& work) {
    // Serves as a re-entry guard: callers test the flag before calling, and the Clear object
    // resets it on every way out of work.
    flag = true;
    struct Clear {
        bool& f;
        ~Clear() { f = false; }
    } clear{flag};
    work();
}

} // namespace

// ------------------------------------------------------------------ creation

TADOTableForm::TADOTableForm(TADOForm& owner, const std::string& name)
    : owner_(&owner), tableName_(name), databaseId_(owner.ID()), dialect_(owner.Dialect()),
      dataSet_(std::make_unique<DataSet>()),
      dataSource_(std::make_unique<kx::dataset::DataSource>(dataSet_.get())),
      editors_(std::make_unique<TableEditors>()) {
    // The variable names are built once here and reused by every status update.
    recNumVariable_ = VariableName("$RecNum");
    recCountVariable_ = VariableName("$RecCount");
    stateVariable_ = VariableName("$State");
    // The application object has to exist before the table window, which is a widget, is made.
    EnsureApplication();
    window_ = new TableWindow(*this);
    TableGrid& grid = window_->DBGrid();
    grid.SetDataSource(dataSource_.get());

    // A closed object still in use below a subroutine answers no more events.
    dataSource_->OnDataChange = [this](kx::dataset::DataSource&, Field* f) {
        // dataChangeOn_ lets data-change events be switched off on their own; the other events are
        // gated only by closed_.
        if (dataChangeOn_ && !closed_) {
            DataSourceDataChange(f);
        }
    };
    dataSource_->OnStateChange = [this](kx::dataset::DataSource&) {
        if (!closed_) {
            DataSourceStateChange();
        }
    };
    dataSource_->OnUpdateData = [this](kx::dataset::DataSource&) {
        if (!closed_) {
            DataSourceUpdateData();
        }
    };
    dataSet_->AfterOpen = [this](DataSet&) {
        if (!closed_) {
            DataSetAfterOpen();
        }
    };
    dataSet_->BeforeScroll = [this](DataSet&) {
        if (!closed_) {
            DataSetBeforeScroll();
        }
    };
    // AfterScroll is not gated here because it tests closed_ itself.
    dataSet_->AfterScroll = [this](DataSet&) { AfterScroll(); };
    dataSet_->OnNewRecord = [this](DataSet&) {
        if (!closed_) {
            DataSetNewRecord();
        }
    };
    dataSet_->OnPostError = [this](DataSet&, const DatabaseError& e, DataAction& a) {
        if (!closed_) {
            DataSetPostError(e, a);
        }
    };
    // The change subroutine is not run here. A posted message with wParam 1 reaches
    // EndScrollMessage later, from the event loop, once the grid is done; AfterScroll skips the
    // subroutine while a scroll is in progress.
    grid.OnEndScroll = [this] {
        if (closed_) {
            return;
        }
        QCoreApplication::postEvent(
            window_, new kx::host::WindowMessageEvent(kx::host::KX_WM_END_SCROLL, 1, 0));
    };
    grid.OnDblClick = [this] { RunGuarded([&] { GridDoubleClick(); }); };
    grid.OnRightClick = [this] { RunGuarded([&] { GridRightClick(); }); };
    grid.OnTitleClick = [this](int) { RunGuarded([&] { GridTitleClick(); }); };
    // With title buttons on, a title double click does nothing. Otherwise the clicked column's
    // field becomes the selected one and the double-click subroutine runs as it would for a cell.
    grid.OnTitleDblClick = [this](int column) {
        RunGuarded([&] {
            TableGrid& g = DBGrid();
            if (closed_) {
                return;
            }
            if (g.TitleButtons) {
                return;
            }
            if (Field* f = g.ColumnField(column)) {
                g.SelectedField = f->FieldName();
            }
            GridDoubleClick();
        });
    };
}

namespace {

// What a table leaves to the process at exit; reachable, so that a leak
// checker does not count it.
std::vector<void*>& LeftToTheProcess() {
    static auto* kept = new std::vector<void*>;
    return *kept;
}

} // namespace

TADOTableForm::~TADOTableForm() {
    // No handler may run into a half-destroyed object.
    dataSet_->AfterOpen = nullptr;
    dataSet_->BeforeScroll = nullptr;
    dataSet_->AfterScroll = nullptr;
    dataSet_->OnNewRecord = nullptr;
    dataSet_->OnPostError = nullptr;
    dataSource_->OnDataChange = nullptr;
    dataSource_->OnStateChange = nullptr;
    dataSource_->OnUpdateData = nullptr;
    if (WidgetsLeftAlone()) {
        // Process exit: the window and its links to the data go with the
        // process; the data below is still closed. The grid's link must not
        // see the data source go.
        LeftToTheProcess().push_back(dataSource_.release());
        LeftToTheProcess().push_back(std::exchange(window_, nullptr));
    } else {
        // A destructor reports nothing: a report runs host callbacks.
        try {
            // The edit controls and the grid let go of the data source before the window is
            // deleted, so no link is left pointing at freed objects.
            DetachEditControls();
            window_->DBGrid().SetDataSource(nullptr);
        } catch (...) {
        }
        // Without this disconnect, the page's destroyed signal could call into this object after
        // it is gone. The foreign wrapper is released before the window is deleted, so it does not
        // take the window's native handle with it.
        QObject::disconnect(pageDestroyed_);
        ReleaseForeignPage();
        delete window_;
    }
    // The data source goes before the data set is closed, so closing sends no events through it; a
    // failing close is swallowed like the errors above.
    ClearBlobList();
    dataSource_.reset();
    try {
        dataSet_->Close();
    } catch (...) {
    }
}

TableGrid& TADOTableForm::DBGrid() const {
    return window_->DBGrid();
}

// An open table of that name is reused, and its change subroutine is replaced only when a new one
// is given.
TADOTableForm* TADOTableForm::OpenTableObject(TADOForm& db, const std::string& name,
                                              const std::string& changeSub, bool openData,
                                              bool resultOnly) {
    if (TADOTableForm* existing = db.FindTable(name)) {
        if (!changeSub.empty()) {
            existing->changeSub_ = changeSub;
        }
        return existing;
    }
    if (!RequireWidgets()) {
        return nullptr; // a table object is a window
    }
    WaitCursor wait;
    try {
        // The number is taken before the table is built, so a failed open still uses one up: after
        // Table1 and one failure, the next window is Table3.
        const int32_t number = db.NextTableNumber();
        std::unique_ptr<TADOTableForm> t(new TADOTableForm(db, name));
        t->componentName_ = QStringLiteral("Table%1").arg(number);
        t->window_->setObjectName(t->componentName_);
        t->changeSub_ = changeSub;
        // resultOnly_ becomes true only when the name is not a table or view of the connection; in
        // that case no data set opener is set.
        if (resultOnly) {
            bool exists = false;
            for (const std::string& n : db.TableAndViewNames()) {
                exists = exists || SameText(n, name);
            }
            t->resultOnly_ = !exists;
        } else {
            // The command text is the bare name; only Excel sheets are bracketed.
            const QString command = QString::fromStdString(t->dialect_.TableCommand(name));
            kx::data::Connection* conn = &db.ADOConnection();
            const kx::data::CursorLocation cursor = db.CursorLocation();
            // The opener captures the connection pointer, the command and the cursor by value, so
            // the data set can open or reopen after this function returns. With openData false the
            // table is set up but stays inactive.
            t->dataSet_->SetOpener([conn, command, cursor] {
                return std::shared_ptr<kx::data::RecordSet>(conn->openTable(command, cursor));
            });
            if (openData) {
                t->dataSet_->Open();
            }
        }
        t->AttachEditControls();
        return db.AddTable(std::move(t));
    } catch (...) {
        ReportFormattedError(LoadString(msTableNotOpened), {name});
        return nullptr;
    }
}

// ------------------------------------------------------------------ loading

void TADOTableForm::LoadStatementResult(const std::string& sql) {
    // The edit controls are detached for the swap and reattached at the end, whether the statement
    // worked or not.
    ClearFieldVariables();
    DetachEditControls();
    try {
        std::string q = sql;
        // A missing ';' is appended, so "SELECT 1" runs as "SELECT 1;".
        if (!q.empty() && q.back() != ';') {
            q += ';';
        }
        std::unique_ptr<kx::data::RecordSet> rs = owner_->ADOConnection().openRecordSet(
            QString::fromStdString(q), owner_->CursorLocation());
        // A statement without rows is no error: the previous data stay.
        if (rs && rs->columnCount() > 0) {
            // The sort stays while the new result has its columns; names may
            // hold blanks inside their brackets.
            const QString sort = dataSet_->IndexFieldNames();
            if (!sort.isEmpty()) {
                try {
                    // parseSortText throws when the sort names a column the new result lacks. The
                    // sort is then dropped on both the grid and the data set before the new rows
                    // arrive.
                    kx::data::parseSortText(sort, rs->columns());
                } catch (const kx::data::DataError&) {
                    DBGrid().ClearSortFields();
                    dataSet_->SetIndexFieldNames(QString());
                }
            }
            dataSet_->OpenWith(std::shared_ptr<kx::data::RecordSet>(std::move(rs)));
        } else {
            // When there are no columns, the current record is exported again so the variables
            // match the data that stays.
            ExportRecord();
        }
    } catch (const std::exception& e) {
        // On failure the previous data also stay; they are exported before the error is reported.
        ExportRecord();
        ReportException(e);
    }
    // An empty result makes no scroll event; the status and the change
    // subroutine still have to hear of it.
    if (dataSet_->IsEmpty()) {
        AfterScroll();
    }
    AttachEditControls();
}

// Both reloads read the whole table under its dialect-bracketed name.
void TADOTableForm::ReloadTable() {
    ClearFieldVariables();
    LoadStatementResult("SELECT * FROM " + BracketTableName(*owner_, tableName_));
}

void TADOTableForm::RequeryAsShowAll() {
    LoadStatementResult("SELECT * FROM " + BracketTableName(*owner_, tableName_));
}

void TADOTableForm::CloseTableObject() {
    ForgetRelationships(*this);
    // Edits cannot reach a database whose connection was lost; they were
    // reported as not saved when that was found.
    if (autoEdit_ && !owner_->ConnectionLost()) {
        // Write-back happens only in automatic edit mode; a failure is reported and closing goes
        // on.
        try {
            WriteBackVariables(false);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
    // The window is hidden only when widgets are in use and the window is visible or still placed
    // in a page object.
    if (!WidgetsLeftAlone() && (window_->isVisible() || !pageObject_.empty())) {
        HideFromPageObject();
    }
    ClearStatusVariables();
    ClearBlobList();
    // closed_ is set last, so events raised by the write-back and the hiding are still handled;
    // from here on every guarded handler returns at once.
    closed_ = true;
}

// ------------------------------------------------------------------ status and events

void TADOTableForm::UpdateRecordStatus() {
    if (closed_) {
        return;
    }
    // An inactive or empty data set shows "0" for both variables.
    if (dataSource_->State() == dsInactive || dataSet_->IsEmpty()) {
        SetVariable(recNumVariable_.c_str(), "0");
        SetVariable(recCountVariable_.c_str(), "0");
        return;
    }
    // The sign of RecNo is dropped before it is shown.
    SetVariable(recNumVariable_.c_str(), std::to_string(std::abs(dataSet_->RecNo())).c_str());
    SetVariable(recCountVariable_.c_str(), std::to_string(dataSet_->RecordCount()).c_str());
}

void TADOTableForm::ClearStatusVariables() {
    // Empty strings are written here, unlike the "0" written for an empty data set.
    SetVariable(recNumVariable_.c_str(), "");
    SetVariable(recCountVariable_.c_str(), "");
    SetVariable(stateVariable_.c_str(), "");
    ClearFieldVariables();
}

void TADOTableForm::RunChangeSubroutine() {
    // The running flag is one for all tables, so a change subroutine that moves another table
    // starts no nested one. While controls are disabled, batch moves run none either.
    if (closed_ || changeSub_.empty() || g_changeSubroutineRunning ||
        dataSet_->ControlsDisabled()) {
        return;
    }
    WithFlag(g_changeSubroutineRunning, [&] { RunSubroutine(changeSub_); });
}

void TADOTableForm::AfterScroll() {
    if (closed_ || dataSet_->ControlsDisabled()) {
        return;
    }
    // During a report neither the status nor the change subroutine runs, but detail tables are
    // still refreshed. While the grid scrolls, the subroutine waits for the end-scroll message.
    if (!inReport_) {
        UpdateRecordStatus();
        if (!DBGrid().ScrollInProgress()) {
            RunChangeSubroutine();
        }
    }
    if (closed_) {
        return; // the change subroutine closed this table
    }
    RefreshDetails(*this);
}

void TADOTableForm::DataSourceStateChange() {
    if (!inReport_) {
        // During a report the state variable is left alone, and ReattachViews brings it up to
        // date.
        SetVariable(stateVariable_, DataSetStateName(dataSource_->State()).toStdString());
    }
}

void TADOTableForm::DataSetAfterOpen() {
    if (!inReport_) {
        UpdateRecordStatus();
    }
}

void TADOTableForm::EndScrollMessage(intptr_t wParam) {
    // Only wParam 1, the value that OnEndScroll posts, runs the subroutine.
    if (wParam == 1) {
        RunChangeSubroutine();
    }
}

void TADOTableForm::GridDoubleClick() {
    // Each grid event has its own re-entry flag, so a double click during the right-click
    // subroutine still runs its own subroutine.
    if (closed_ || dblClickSub_.empty() || dblClickRunning_ || dataSet_->ControlsDisabled()) {
        return;
    }
    WithFlag(dblClickRunning_, [&] { RunSubroutine(dblClickSub_); });
}

void TADOTableForm::GridRightClick() {
    if (closed_ || rightClickSub_.empty() || rightClickRunning_ || dataSet_->ControlsDisabled()) {
        return;
    }
    WithFlag(rightClickRunning_, [&] { RunSubroutine(rightClickSub_); });
}

void TADOTableForm::GridTitleClick() {
    // A title click runs the change subroutine, not a subroutine of its own.
    RunChangeSubroutine();
}

// ------------------------------------------------------------------ the window in a page

void TADOTableForm::ShowInPageObject(const std::string& pageObject) {
    // Pending edits are committed before the window moves.
    CommitEdits(false);
    if (!RequireHostVersion()) {
        return;
    }
    // An id that is a window of this process is used as a widget parent, and any other nonzero id
    // is wrapped as a foreign QWindow; id 0 finds neither and is reported.
    const int64_t id = PageObjectWindow(pageObject);
    QWidget* widget = id != 0 ? QWidget::find(WId(id)) : nullptr;
    QWindow* foreign = id != 0 && !widget ? ForeignPage(id) : nullptr;
    if (!widget && !foreign) {
        ReportFormattedError(LoadString(msNoSuchObject), {pageObject});
        return;
    }
    const QSize size = widget ? widget->rect().size() : foreign->geometry().size();
    // The navigator is centred for the page object's width before the window is sized to it.
    window_->CentreNavigator(size.width());
    if (widget) {
        ReleaseForeignPage();
        // A page object that goes away first must not take the table
        // window with it.
        QObject::disconnect(pageDestroyed_);
        pageDestroyed_ = QObject::connect(widget, &QObject::destroyed, window_, [this] {
            window_->hide();
            window_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
            pageObject_.clear();
        });
        window_->setParent(widget, Qt::Widget);
    } else {
        QObject::disconnect(pageDestroyed_);
        window_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        // winId() forces a native handle, so windowHandle() exists and can be reparented into the
        // foreign window.
        window_->winId();
        window_->windowHandle()->setParent(foreign);
    }
    // The window fills the page object from its top-left corner.
    window_->setGeometry(0, 0, size.width(), size.height());
    window_->show();
    DBGrid().setFocus();
    // pageObject_ is set only on success; every early return leaves the earlier value.
    pageObject_ = pageObject;
}

void TADOTableForm::HideFromPageObject() {
    CommitEdits(false);
    // The page remembers the grid as the widget to focus when it is next
    // activated, even while it is not active; that memory must not outlive
    // the table window's place in the page.
    if (QWidget* focus = window_->window()->focusWidget(); focus && window_->isAncestorOf(focus))
        focus->clearFocus();
    window_->hide();
    window_->clearMask();
    // A native handle that sits in a foreign window, with no parent widget, is unhooked before the
    // widget becomes top-level again.
    if (window_->windowHandle() && window_->windowHandle()->parent() && !window_->parentWidget()) {
        window_->windowHandle()->setParent(nullptr);
    }
    window_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QObject::disconnect(pageDestroyed_);
    // The page object's window is sent KX_WM_TABLE_WINDOW synchronously; a page object that no
    // longer has a window gets nothing.
    if (!pageObject_.empty()) {
        const int64_t id = PageObjectWindow(pageObject_);
        kx::host::WindowMessageEvent message(kx::host::KX_WM_TABLE_WINDOW, 0, 0);
        if (QWidget* widget = id != 0 ? QWidget::find(WId(id)) : nullptr) {
            QCoreApplication::sendEvent(widget, &message);
        } else if (QWindow* foreign = id != 0 ? ForeignPage(id) : nullptr) {
            QCoreApplication::sendEvent(foreign, &message);
        }
    }
    ReleaseForeignPage();
    pageObject_.clear();
}

QWindow* TADOTableForm::ForeignPage(int64_t id) {
    // The wrapper is reused while it wraps the same id; a different id releases it first.
    if (foreignPage_ && foreignPage_->winId() == WId(id)) {
        return foreignPage_.get();
    }
    ReleaseForeignPage();
    foreignPage_.reset(QWindow::fromWinId(WId(id)));
    return foreignPage_.get();
}

void TADOTableForm::ReleaseForeignPage() {
    if (!foreignPage_) {
        return;
    }
    // The wrapper would take its child windows with it.
    QWindow* handle = window_->windowHandle();
    // Only a table window whose native handle sits in this wrapper is unhooked.
    if (handle && handle->parent() == foreignPage_.get()) {
        handle->setParent(nullptr);
    }
    foreignPage_.reset();
}

// ------------------------------------------------------------------ reports

void TADOTableForm::DetachViews(bool rememberPosition) {
    // Without rememberPosition, the bookmark from an earlier report stays.
    if (rememberPosition) {
        reportBookmark_ = dataSet_->GetBookmark();
    }
    // inReport_ keeps AfterScroll, state changes and AfterOpen from writing variables or running
    // the change subroutine while the report moves the data set.
    inReport_ = true;
    DBGrid().SetDataSource(nullptr);
    window_->DBNavigator().setEnabled(false);
}

void TADOTableForm::ReattachViews(bool restorePosition) {
    // Controls stay disabled while the grid reconnects and the position returns, so these moves
    // trigger no scroll handling. On failure, inReport_ and the controls are restored before the
    // error goes on.
    dataSet_->DisableControls();
    try {
        DBGrid().SetDataSource(dataSource_.get());
        window_->DBNavigator().setEnabled(true);
        if (restorePosition) {
            ReturnToBookmark(reportBookmark_);
        }
    } catch (...) {
        inReport_ = false;
        EnableControlsQuietly();
        throw;
    }
    inReport_ = false;
    EnableControlsQuietly();
    // The record, status and state that were skipped during the report are written now.
    ExportRecord();
    UpdateRecordStatus();
    DataSourceStateChange();
}

// ------------------------------------------------------------------ navigation and editing

void TADOTableForm::Next() {
    dataSet_->Next();
}

void TADOTableForm::Prior() {
    dataSet_->Prior();
}

void TADOTableForm::First() {
    dataSet_->First();
}

void TADOTableForm::Last() {
    dataSet_->Last();
}

// The number is clamped into 1 to count: 0 goes to 1, and 50 in a 20-record set goes to 20. An
// empty set does nothing.
void TADOTableForm::GotoRecord(int32_t number) {
    const int n = dataSet_->RecordCount();
    if (n == 0) {
        return;
    }
    dataSet_->SetRecNo(std::min(std::max(number, 1), n));
}

void TADOTableForm::AddRecord() {
    dataSet_->Append();
}

void TADOTableForm::DeleteRecord() {
    DataSet& ds = *dataSet_;
    DBGrid().CloseEditor();
    // A record being inserted is cancelled instead of deleted, with controls held off during the
    // cancel.
    if (dataSource_->State() == dsInsert) {
        ds.DisableControls();
        try {
            ds.Cancel();
        } catch (...) {
            ds.EnableControls();
            throw;
        }
        ds.EnableControls();
        UpdateRecordStatus();
        return;
    }
    if (ds.IsEmpty()) {
        ClearFieldVariables();
        return;
    }
    // r is the position to return to. Deleting record 2 of 5 keeps 2, which is now the record that
    // followed; deleting 5 of 5 gives 4, the new last record; deleting the only record gives 0,
    // which the range check at the end skips.
    int r = ds.RecNo();
    if (r == ds.RecordCount()) {
        --r;
    }
    ds.Delete();
    // The bookmark is taken after the delete, while controls still run. It is tried after the
    // requery, and r then overrides it when r is in range.
    Bookmark b = ds.GetBookmark();
    ds.DisableControls();
    // Enable re-enables controls on every way out, including a failing requery.
    struct Enable {
        DataSet& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{ds};
    ds.Requery();
    if (ds.BookmarkValid(b)) {
        ds.GotoBookmark(b);
    }
    if (r > 0 && r <= ds.RecordCount()) {
        ds.SetRecNo(r);
    }
}

void TADOTableForm::DeleteAll() {
    DataSet& ds = *dataSet_;
    {
        ds.DisableControls();
        struct Enable {
            DataSet& ds;
            ~Enable() { ds.EnableControls(); }
        } enable{ds};
        DBGrid().CloseEditor();
        if (ds.State() == dsInsert) {
            ds.Cancel();
        }
        if (!ds.IsEmpty()) {
            ds.First();
            // Each delete makes the next record current; the last one leaves none.
            for (int left = ds.RecordCount(); left > 0 && !ds.IsEmpty(); --left) {
                ds.Delete();
            }
            ds.Requery();
        }
    }
    // The table is then reloaded in full with SELECT *, replacing any earlier statement result.
    ClearFieldVariables();
    RequeryAsShowAll();
}

void TADOTableForm::EmptyTable() {
    // The statement runs on the connection, bypassing the data set, which is then reloaded.
    owner_->ExecuteNoRows(
        owner_->Dialect().DeleteAllStatement(BracketTableName(*owner_, tableName_)));
    ClearFieldVariables();
    RequeryAsShowAll();
}

void TADOTableForm::CancelEdits() {
    // There is nothing to cancel on an inactive data set.
    if (dataSource_->State() == dsInactive) {
        return;
    }
    DBGrid().CloseEditor();
    dataSet_->DisableControls();
    try {
        dataSet_->Cancel();
    } catch (...) {
        dataSet_->EnableControls();
        throw;
    }
    dataSet_->EnableControls();
    // The variables are refreshed from whichever record is current after the cancel.
    ExportRecord();
}

void TADOTableForm::Refresh() {
    try {
        CommitEdits(false);
        // The host window's drawing is frozen for the requery and the repositioning.
        HostWindowUpdateLock lock;
        TableGrid& grid = DBGrid();
        DataSet& ds = *dataSet_;
        // Both the record number and its grid row (1 for the top data row) are kept.
        const int recNo = ds.RecNo();
        const int row = grid.DataLink().ActiveRecord() + 1; // 1 for the top data row
        ds.DisableControls();
        struct Enable {
            DataSet& ds;
            ~Enable() { ds.EnableControls(); }
        } enable{ds};
        ds.Requery();
        ds.SetRecNo(recNo);
        // After the requery and the return to recNo, moving back row-1 records and then undoing
        // what MoveBy reports it moved brings the record back near its old row. At row 3 that
        // means a move back of two records and a return by the amount actually moved.
        if (row > 1) {
            const int back = ds.MoveBy(-(row - 1));
            ds.MoveBy(-back);
        }
    } catch (...) {
        // A refresh reports nothing.
    }
}

} // namespace kx::plugin
