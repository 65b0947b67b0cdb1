/*
 * Runs a script's table object. TADOTableForm owns a data set, its data source and a TableWindow
 * with a grid, and mirrors the current record into host variables named by database id, table and
 * field joined by dots, plus $RecNum, $RecCount and $State. Scrolls and data changes export the
 * record; before a scroll, on a commit and after a post error, differing variables are written
 * back into it. Disabled controls, inReport_ and dataChangeOn_ silence this traffic during bulk
 * work and reports. The window can sit inside a host page object, columns get external date, time
 * and memo editors, and BLOB values reach variables as temporary files.
 */
#include "plugin/tables/DBTable.h"

#include "platform/data/Schema.h"
#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/FieldDataLink.h"
#include "platform/dataset/FormatSettings.h"
#include "platform/host/HostString.h"
#include "platform/host/WindowMessage.h"
#include "plugin/controls/KesDBDateTimePicker.h"
#include "plugin/controls/KesDBMemo.h"
#include "plugin/controls/KesDBNavigator.h"
#include "plugin/database/DBForm.h"
#include "plugin/base/Application.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"
#include "plugin/tables/BlobFile.h"
#include "plugin/tables/LookupControls.h"
#include "plugin/tables/Relationship.h"
#include "plugin/tables/TableGrid.h"
#include "plugin/tables/TableWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QWindow>
#include <optional>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Set while any table object's change subroutine runs.
bool g_changeSubroutineRunning = false;

// The text without trailing blanks and control characters.
QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    // Every code unit up to the space counts, so "ab \t\r\n" becomes "ab".
    while (n > 0 && s[n - 1] <= QChar(' ')) {
        --n;
    }
    return s.left(n);
}

// Keeps "-", the digits and the locale's decimal separator, in order.
QString KeepNumericChars(const QString& s) {
    // Thousands separators, signs other than "-" and letters are dropped: with "." as decimal
    // separator, "$ 1,234.50" becomes "1234.50".
    const QChar dec = FormatSettings::Current().decimalSeparator;
    QString out;
    for (QChar c : s) {
        if (c == '-' || (c >= '0' && c <= '9') || c == dec) {
            out += c;
        }
    }
    return out;
}

bool IsEditing(const DataSet& ds) {
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

void RunSubroutine(const std::string& name) {
    // The name goes between the quotes as it is.
    RunScript("GoSub \"" + name + "\"");
}

// Runs work with flag set, clearing it also when work throws.
template <class Work> void WithFlag(bool& flag, Work&& work) {
    // The flag is set before work and cleared by the guard on every exit, including an exception.
    flag = true;
    struct Clear {
        bool& f;
        ~Clear() { f = false; }
    } clear{flag};
    work();
}

// Where a table window goes: a widget of this process, or a foreign window.
struct PageWindow {
    QWidget* widget = nullptr;
    QWindow* foreign = nullptr;
};

PageWindow FindPageWindow(int64_t id) {
    PageWindow w;
    // An id of 0 means the page object has no window.
    if (id == 0) {
        return w;
    }
    // A widget of this process is preferred; only when none has this id is the native window
    // wrapped as a foreign QWindow.
    w.widget = QWidget::find(WId(id));
    if (!w.widget) {
        w.foreign = QWindow::fromWinId(WId(id));
    }
    return w;
}

// An external cell editor component of a table window.
struct EditorComponent {
    enum Kind { ekDate, ekTime, ekMemo } kind;
    QWidget* widget;
    // Left null where editors are created in this file; the editor widgets carry their own field
    // links.
    std::unique_ptr<FieldDataLink> link;
};

} // namespace

// Components of the table window found by name ("_" + field name).
struct TableEditors {
    // Keyed by the "_" + field name that is also the widget's object name, so editors survive
    // detaching and are reused when the same column returns.
    std::map<QString, EditorComponent> byName;
};

// ------------------------------------------------------------------ creation

TADOTableForm::TADOTableForm(TADOForm& owner, const std::string& name)
    : owner_(&owner), tableName_(name), databaseId_(owner.ID()),
      providerKind_(uint8_t(owner.Kind())), dataSet_(std::make_unique<DataSet>()),
      dataSource_(std::make_unique<kx::dataset::DataSource>(dataSet_.get())),
      editors_(std::make_unique<TableEditors>()) {
    // Built once, for example "db.Orders.$RecNum" for table Orders of database id db.
    recNumVariable_ = VariableName("$RecNum");
    recCountVariable_ = VariableName("$RecCount");
    stateVariable_ = VariableName("$State");
    // The application object must exist before the first widget is created.
    EnsureApplication();
    window_ = new TableWindow(*this);
    TableGrid& grid = window_->DBGrid();
    grid.SetDataSource(dataSource_.get());

    dataSource_->OnDataChange = [this](kx::dataset::DataSource&, Field* f) {
        // Off only inside EnableControlsQuietly, so data changes reported while controls are
        // re-enabled there are not exported.
        if (dataChangeOn_) {
            DataSourceDataChange(f);
        }
    };
    dataSource_->OnStateChange = [this](kx::dataset::DataSource&) { DataSourceStateChange(); };
    dataSource_->OnUpdateData = [this](kx::dataset::DataSource&) { DataSourceUpdateData(); };
    dataSet_->AfterOpen = [this](DataSet&) { DataSetAfterOpen(); };
    dataSet_->BeforeScroll = [this](DataSet&) { DataSetBeforeScroll(); };
    dataSet_->AfterScroll = [this](DataSet&) { AfterScroll(); };
    dataSet_->OnNewRecord = [this](DataSet&) { DataSetNewRecord(); };
    dataSet_->OnPostError = [this](DataSet&, const DatabaseError& e, DataAction& a) {
        DataSetPostError(e, a);
    };
    grid.OnEndScroll = [this] {
        // Posted rather than run at once, so the change subroutine runs later from the event loop,
        // not inside the grid's scroll handling; EndScrollMessage acts only on wParam 1.
        QCoreApplication::postEvent(
            window_, new kx::host::WindowMessageEvent(kx::host::KX_WM_END_SCROLL, 1, 0));
    };
    grid.OnDblClick = [this] { RunGuarded([&] { GridDoubleClick(); }); };
    grid.OnRightClick = [this] { RunGuarded([&] { GridRightClick(); }); };
    grid.OnTitleClick = [this](int) { RunGuarded([&] { GridTitleClick(); }); };
    // With title buttons off, a title double-click first selects the column's field, then runs the
    // double-click subroutine.
    grid.OnTitleDblClick = [this](int column) {
        RunGuarded([&] {
            TableGrid& g = DBGrid();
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
    // Needs the grid, so it runs before the window that owns the grid is deleted.
    DetachEditControls();
    window_->DBGrid().SetDataSource(nullptr);
    // The editor widgets are children of the window and are deleted with it.
    delete window_;
    // Deletes the BLOB temporary files.
    ClearBlobList();
    dataSource_.reset();
    // Closed last, with no handler or source left to react.
    dataSet_->Close();
}

TableGrid& TADOTableForm::DBGrid() const {
    return window_->DBGrid();
}

TADOTableForm* TADOTableForm::OpenTableObject(TADOForm& db, const std::string& name,
                                              const std::string& changeSub, bool openData,
                                              bool resultOnly) {
    // An existing table object of this name is returned. A non-empty changeSub replaces its change
    // subroutine; an empty one leaves it.
    if (TADOTableForm* existing = db.FindTable(name)) {
        if (!changeSub.empty()) {
            existing->changeSub_ = changeSub;
        }
        return existing;
    }
    WaitCursor wait;
    try {
        // Component names are "Table" plus the database's next table number.
        const int32_t number = db.NextTableNumber();
        std::unique_ptr<TADOTableForm> t(new TADOTableForm(db, name));
        t->componentName_ = QStringLiteral("Table%1").arg(number);
        t->window_->setObjectName(t->componentName_);
        t->changeSub_ = changeSub;
        const QString qname = QString::fromStdString(name);
        // A result-only object opens nothing; resultOnly_ is true when no table or view has this
        // name.
        if (resultOnly) {
            bool exists = false;
            for (const std::string& n : db.TableAndViewNames()) {
                exists = exists || SameText(n, name);
            }
            t->resultOnly_ = !exists;
        } else {
            // The command text is the bare name; only Excel sheets are bracketed.
            const QString command = t->providerKind_ == pkJetExcel ? "[" + qname + "]" : qname;
            kx::data::Connection* conn = &db.ADOConnection();
            const kx::data::CursorLocation cursor = db.CursorLocation();
            // The connection and cursor location are captured now; with openData false the data
            // set stays closed with this opener set.
            t->dataSet_->SetOpener([conn, command, cursor] {
                return std::shared_ptr<kx::data::RecordSet>(conn->openTable(command, cursor));
            });
            if (openData) {
                t->dataSet_->Open();
            }
        }
        t->AttachEditControls();
        // Ownership passes to the database form. On an exception before that, the unique_ptr frees
        // the half-built object and the reported error names the table.
        return db.AddTable(std::move(t));
    } catch (...) {
        ReportFormattedError(LoadString(msTableNotOpened), {name});
        return nullptr;
    }
}

// ------------------------------------------------------------------ loading

void TADOTableForm::LoadStatementResult(const std::string& sql) {
    // Variables are cleared and editors detached first because the fields may change with the new
    // result; the editors are attached again at the end.
    ClearFieldVariables();
    DetachEditControls();
    try {
        std::string q = sql;
        if (!q.empty() && q.back() != ';') {
            q += ';';
        }
        std::unique_ptr<kx::data::RecordSet> rs = owner_->ADOConnection().openRecordSet(
            QString::fromStdString(q), owner_->CursorLocation());
        // A statement without rows is no error: the previous data stay.
        if (rs && rs->columnCount() > 0) {
            // The current sort survives only if every sort column is in the new result. "[Name]
            // DESC, Id" checks Name and Id, and if either is missing, both the grid's sort marks
            // and the index are cleared.
            const QString sort = dataSet_->IndexFieldNames();
            if (!sort.isEmpty()) {
                for (const std::string& item : SplitList(sort.toStdString(), ',')) {
                    QString col = QString::fromStdString(Trim(item)).section(' ', 0, 0);
                    col.remove('[').remove(']');
                    if (rs->columnIndex(col) < 0) {
                        DBGrid().ClearSortFields();
                        dataSet_->SetIndexFieldNames(QString());
                        break;
                    }
                }
            }
            dataSet_->OpenWith(std::shared_ptr<kx::data::RecordSet>(std::move(rs)));
        } else {
            // The previous data stay, so their record is exported again.
            ExportRecord();
        }
    } catch (const std::exception& e) {
        // On failure the variables show the data still open, and then the error is reported.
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

void TADOTableForm::ReloadTable() {
    // Both reloads run SELECT * over the bracketed table name; ReloadTable clears the field
    // variables first.
    ClearFieldVariables();
    LoadStatementResult("SELECT * FROM " + BracketTableName(*owner_, tableName_));
}

void TADOTableForm::RequeryAsShowAll() {
    LoadStatementResult("SELECT * FROM " + BracketTableName(*owner_, tableName_));
}

void TADOTableForm::CloseTableObject() {
    // Relationships go first. Pending variables are written back only when autoEdit_ is set, and a
    // failure there is reported without stopping the close.
    ForgetRelationships(*this);
    if (autoEdit_) {
        try {
            WriteBackVariables(false);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
    // A window shown in a page object is hidden and unparented; then the status and field
    // variables are emptied and the BLOB temporary files deleted.
    if (window_->isVisible() || !pageObject_.empty()) {
        HideFromPageObject();
    }
    ClearStatusVariables();
    ClearBlobList();
}

// ------------------------------------------------------------------ variables

std::string TADOTableForm::VariableName(const QString& suffix) const {
    // Database id, table and suffix are joined by dots, with no escaping of dots inside the names.
    return databaseId_ + "." + tableName_ + "." + suffix.toStdString();
}

// Names are cached by field index and rebuilt whenever the data set's FieldsVersion changes or the
// index is out of range, so one string is built per field rather than per export. The reference
// returned stays valid until the next rebuild.
const std::string& TADOTableForm::FieldVariable(const Field& f) {
    const auto i = std::size_t(f.Index());
    if (fieldVariablesVersion_ != dataSet_->FieldsVersion() || i >= fieldVariables_.size()) {
        fieldVariables_.clear();
        for (int n = 0; n < dataSet_->FieldCount(); ++n) {
            fieldVariables_.push_back(VariableName(dataSet_->Fields(n)->FieldName()));
        }
        fieldVariablesVersion_ = dataSet_->FieldsVersion();
        // A field whose index lies past the data set's fields gets its name appended, and the
        // stored version is set to 0.
        if (i >= fieldVariables_.size()) { // a field of no open data set
            fieldVariables_.push_back(VariableName(f.FieldName()));
            fieldVariablesVersion_ = 0;
            return fieldVariables_.back();
        }
    }
    return fieldVariables_[i];
}

// Bytes up to blank are ASCII in UTF-8: the same cut as TrimRight.
static std::size_t TrimmedSize(std::string_view text) {
    std::size_t n = text.size();
    // "abc \r\n" gives 3; every byte of a multi-byte UTF-8 character is above the space and is
    // never cut.
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') {
        --n;
    }
    return n;
}

bool TADOTableForm::ExportedText(const Field& f, const kx::data::RecordSet* rs, std::string& out) {
    // With a record set, only text kinds are read, straight from it as UTF-8; without one, the
    // field's own UTF-8 text is used. False sends the caller to Field::Text.
    if (rs ? !IsTextKind(f.DataType()) || !rs->textUtf8(f.Index(), out) : !f.TextUtf8(out)) {
        return false;
    }
    out.resize(TrimmedSize(out));
    return true;
}

void TADOTableForm::ExportField(Field& f) {
    ExportFieldFrom(f, dataSet_->BrowsedRecordSet(), nullptr);
}

// Text comes from the row view when one is given, else from ExportedText, else from the trimmed
// Text. Numbers and date-times export as displayed, so Differs can compare them with DisplayText.
// Errors are reported and give false.
bool TADOTableForm::ExportFieldFrom(Field& f, const kx::data::RecordSet* rs,
                                    const std::string_view* rowView) {
    try {
        const std::string& var = FieldVariable(f);
        const FieldKind k = f.DataType();
        if (IsTextKind(k)) {
            // A view with no data means the row holds no text for this column.
            if (rowView && rowView->data()) {
                textBuffer_.assign(rowView->substr(0, TrimmedSize(*rowView)));
                SetVariable(var.c_str(), textBuffer_.c_str());
            } else if (ExportedText(f, rs, textBuffer_)) {
                SetVariable(var.c_str(), textBuffer_.c_str());
            } else {
                SetVariable(var, TrimRight(f.Text()).toStdString());
            }
        } else if (IsNumericKind(k) || IsDateTimeKind(k)) {
            SetVariable(var, f.DisplayText().toStdString());
        } else if (IsBlobKind(k)) {
            TBlobRec* entry = BlobEntry(f.FieldName());
            // BLOB fields without an entry, those not shown as grid columns, leave their variable
            // untouched.
            if (!entry) {
                return true;
            }
            const QString old = entry->fileName;
            entry->fileName.clear();
            // The previous temporary file is removed on every exit from this block, after the new
            // one has been made.
            struct RemoveOld {
                QString name;
                ~RemoveOld() {
                    if (!name.isEmpty()) {
                        QFile::remove(name);
                    }
                }
            } removeOld{old};
            if (!f.IsNull()) {
                QString name, error;
                // An empty name makes ExportBlobToFile create a new temporary file; a null BLOB
                // leaves the variable empty.
                if (!ExportBlobToFile(f, name, error)) {
                    // Emptied so the variable does not name the file about to be removed.
                    SetVariable(var, "");
                    throw DatabaseError(error);
                }
                entry->fileName = name;
            }
            SetVariable(var, entry->fileName.toStdString());
        } else {
            SetVariable(var, f.Text().toStdString());
        }
    } catch (const std::exception& e) {
        ReportException(e);
        return false;
    }
    return true;
}

void TADOTableForm::ExportRecord() {
    if (!dataSet_->Active() || dataSet_->IsEmpty()) {
        ClearFieldVariables();
        return;
    }
    const int count = dataSet_->FieldCount();
    const kx::data::RecordSet* rs = nullptr;
    bool row = false;
    // Row views are fetched once per record and used only when there is one per field.
    auto read = [&] {
        rs = dataSet_->BrowsedRecordSet();
        row = rs && rs->rowTextViews(rowViews_) && rowViews_.size() == std::size_t(count);
    };
    read();
    // Also bounded by the current count, since a reported error may change the fields.
    for (int i = 0; i < count && i < dataSet_->FieldCount(); ++i) {
        if (!ExportFieldFrom(*dataSet_->Fields(i), rs,
                             row ? &rowViews_[std::size_t(i)] : nullptr)) {
            read(); // a reported error may have let anything run
        }
    }
}

void TADOTableForm::ClearFieldVariables() {
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        SetVariable(FieldVariable(*dataSet_->Fields(i)).c_str(), "");
    }
}

// AutoInc fields are never assigned by write-back, so after a commit only they are exported, to
// show the values the record now holds.
void TADOTableForm::ExportGeneratedFields() {
    if (!dataSet_->Active() || dataSet_->IsEmpty()) {
        return;
    }
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        Field* f = dataSet_->Fields(i);
        if (f->DataType() == ftAutoInc) {
            ExportField(*f);
        }
    }
}

void TADOTableForm::DataSourceDataChange(Field* field) {
    // Ignored while controls are disabled or a report runs; ReattachViews exports the record when
    // a report ends.
    if (dataSet_->ControlsDisabled() || inReport_) {
        return;
    }
    // Built lazily on the first change, once the grid has its columns.
    if (!blobListBuilt_) {
        BuildBlobList();
    }
    // A null field means the whole record changed.
    if (field) {
        ExportField(*field);
    } else {
        ExportRecord();
    }
}

void TADOTableForm::BuildBlobList() {
    // Set first so that a list with no BLOB columns is not rebuilt on each change.
    blobListBuilt_ = true;
    TableGrid& grid = DBGrid();
    for (int i = 0; i < int(grid.Columns().size()); ++i) {
        Field* f = grid.ColumnField(i);
        if (f && IsBlobKind(f->DataType())) {
            // Only BLOB fields shown as grid columns get an entry, and so a variable.
            blobFiles_.push_back({f->FieldName(), QString()});
        }
    }
}

// The temporary file of every entry is deleted with the list.
void TADOTableForm::ClearBlobList() {
    for (const TBlobRec& r : blobFiles_) {
        if (!r.fileName.isEmpty()) {
            QFile::remove(r.fileName);
        }
    }
    blobFiles_.clear();
}

TBlobRec* TADOTableForm::BlobEntry(const QString& fieldName) {
    for (TBlobRec& r : blobFiles_) {
        // Field names match case-insensitively here, as in SetFieldDefault and FieldDefault.
        if (r.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return &r;
        }
    }
    return nullptr;
}

void TADOTableForm::SetFieldDefault(const QString& field, const QString& value) {
    // An existing name, in any case, is replaced in place; a new one is appended.
    for (auto& [name, v] : fieldDefaults_) {
        if (name.compare(field, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    fieldDefaults_.emplace_back(field, value);
}

QString TADOTableForm::FieldDefault(const QString& field) const {
    for (const auto& [name, v] : fieldDefaults_) {
        if (name.compare(field, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return {};
}

// ------------------------------------------------------------------ write-back

// Whether variable text v differs from the field by the write-back rules.
static bool Differs(Field& f, const QString& v, TBlobRec* entry) {
    // Text ignores trailing blanks, and numbers and date-times compare with their display text, so
    // a variable still holding what ExportFieldFrom wrote never differs. Booleans compare as truth
    // words, with null taken as false. AutoInc never differs, nor does a BLOB without an entry; a
    // BLOB with an entry compares its file name case-insensitively.
    const FieldKind k = f.DataType();
    if (IsTextKind(k)) {
        return v != TrimRight(f.Text());
    }
    if (IsNumericKind(k) || IsDateTimeKind(k)) {
        return v != f.DisplayText();
    }
    if (k == ftBoolean) {
        return IsTrueWord(v.toStdString()) != (!f.IsNull() && f.AsBoolean());
    }
    if (k == ftAutoInc) {
        return false;
    }
    if (IsBlobKind(k)) {
        return entry && v.compare(entry->fileName, Qt::CaseInsensitive) != 0;
    }
    return v != f.Text();
}

void TADOTableForm::AssignBlob(Field& f, const QString& v, TBlobRec& entry, bool explicitCommit) {
    // The old temporary file goes first, whatever the new value is.
    if (!entry.fileName.isEmpty()) {
        QFile::remove(entry.fileName);
        entry.fileName.clear();
    }
    // A variable naming an existing file loads it with its tag; an empty name, a folder or a
    // missing file clears the field.
    if (!v.isEmpty() && QFileInfo(v).isFile()) {
        LoadBlobFromFile(f, v);
    } else {
        f.Clear();
    }
    // On an explicit commit the field is exported again, so the variable names a new temporary
    // file made from the loaded value.
    if (explicitCommit) {
        ExportField(f);
    }
}

// Assigns v to the field by the write-back rules (read-only marks lifted).
void TADOTableForm::AssignVariable(Field& f, const QString& v, bool explicitCommit) {
    // Read-only is lifted for the assignment and put back by Restore on every exit.
    const bool readOnly = f.ReadOnly();
    f.SetReadOnly(false);
    struct Restore {
        Field& f;
        bool ro;
        ~Restore() { f.SetReadOnly(ro); }
    } restore{f, readOnly};
    const FieldKind k = f.DataType();
    if (IsNumericKind(k)) {
        // With "." as decimal separator, "12.5 kg" gives "12.5"; "abc" has no digits and throws;
        // an empty or blank text passes on as empty.
        const QString number = KeepNumericChars(v);
        if (number.isEmpty() && !Trim(v.toStdString()).empty()) {
            // No number at all in the text: the field keeps its value rather
            // than being emptied.
            throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(v));
        }
        f.SetText(number);
    } else if (k == ftBoolean) {
        // Any text that is not a truth word sets false.
        f.SetAsBoolean(IsTrueWord(v.toStdString()));
    } else if (IsBlobKind(k)) {
        if (TBlobRec* entry = BlobEntry(f.FieldName())) {
            AssignBlob(f, v, *entry, explicitCommit);
        }
    } else if (k != ftAutoInc) {
        f.SetText(v);
    }
}

void TADOTableForm::EnableControlsQuietly() {
    // The flag is back on after EnableControls returns or throws, so only data changes reported
    // during that call are skipped.
    dataChangeOn_ = false;
    struct On {
        bool& b;
        ~On() { b = true; }
    } on{dataChangeOn_};
    dataSet_->EnableControls();
}

void TADOTableForm::AssignChangedVariables(bool explicitCommit) {
    DataSet& ds = *dataSet_;
    // Each field stands alone: a missing variable skips it, and a failed conversion leaves it as
    // it was while the others are still assigned.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field* f = ds.Fields(i);
        try {
            const std::optional<std::string> v = FindVariable(FieldVariable(*f));
            if (!v) {
                continue;
            }
            const QString text = QString::fromStdString(*v);
            if (Differs(*f, text, BlobEntry(f->FieldName()))) {
                AssignVariable(*f, text, explicitCommit);
            }
        } catch (const std::exception&) {
            // A value the field cannot take leaves the field as it was.
        }
    }
}

// A new record filled in only through its field variables looks unmodified
// to the data set, which cancels it when the pointer moves, before the
// before-scroll write-back could save it; its variables go into it here.
void TADOTableForm::DataSourceUpdateData() {
    DataSet& ds = *dataSet_;
    if (autoEdit_ && !inReport_ && !ds.ControlsDisabled() && ds.State() == dsInsert &&
        !ds.Modified()) {
        AssignChangedVariables(false);
    }
}

// A read-only pass first looks for any variable that differs from the record and stops at the
// first. Only then is the data set put into edit, so a move over unchanged variables leaves it
// alone.
void TADOTableForm::WriteBackVariables(bool explicitCommit) {
    DataSet& ds = *dataSet_;
    if (!ds.Active()) {
        return;
    }
    const bool inserting = ds.State() == dsInsert;
    // On an empty data set that is not inserting, any non-empty field variable counts as a change.
    const bool empty = !inserting && ds.IsEmpty();
    bool differs = false;
    if (!inserting) {
        try {
            std::string& v = variableBuffer_;
            const kx::data::RecordSet* rs = ds.BrowsedRecordSet();
            const bool row = rs && rs->rowTextViews(rowViews_) &&
                             rowViews_.size() == std::size_t(ds.FieldCount());
            for (int i = 0; i < ds.FieldCount() && !differs; ++i) {
                Field* f = ds.Fields(i);
                const std::string& name = FieldVariable(*f);
                std::string_view view;
                // Text fields go through MatchVariable against the trimmed row view or the
                // exported text; other fields read the variable and use Differs.
                if (!empty && row && IsTextKind(f->DataType()) &&
                    (view = rowViews_[std::size_t(f->Index())]).data()) {
                    view = view.substr(0, TrimmedSize(view));
                    differs = MatchVariable(name, view) == VariableMatch::Different;
                } else if (!empty && ExportedText(*f, rs, textBuffer_)) {
                    differs = MatchVariable(name, textBuffer_) == VariableMatch::Different;
                } else if (ReadVariable(name, v)) {
                    differs =
                        empty ? !v.empty()
                              : Differs(*f, QString::fromStdString(v), BlobEntry(f->FieldName()));
                }
            }
        } catch (const std::exception& e) {
            // Reported only while the error display counter is not negative.
            if (ErrorDisplayCounter() >= 0) {
                ReportException(e);
            }
        }
    }
    if (!inserting && !differs) {
        return; // the common case of a move: the controls hear nothing
    }
    // A table that cannot be modified reports the error and keeps its record.
    if (!ds.CanModify()) {
        ReportError(LoadString(msReadOnlyTable));
        return;
    }
    // Controls stay disabled through edit, assignment and post, and are re-enabled quietly so the
    // data changes reported as they return are not exported.
    ds.DisableControls();
    struct Enable {
        TADOTableForm& t;
        ~Enable() { t.EnableControlsQuietly(); }
    } enable{*this};
    if (!IsEditing(ds)) {
        ds.Edit();
    }
    AssignChangedVariables(explicitCommit);
    try {
        ds.Post();
    } catch (const DatabaseError& e) {
        // A new row left with every column empty cannot be posted; that message alone is not
        // shown, and an AbortError is dropped silently.
        if (e.message() != "Empty row cannot be inserted. Row must have at least one column "
                           "value set" &&
            ErrorDisplayCounter() >= 0) {
            ReportException(e);
        }
    } catch (const AbortError&) {
    } catch (const std::exception& e) {
        if (ErrorDisplayCounter() >= 0) {
            ReportException(e);
        }
    }
}

void TADOTableForm::CommitEdits(bool explicitCommit) {
    // Nothing happens for an implicit commit without autoEdit_, for an inactive source, or during
    // a report.
    if ((!explicitCommit && !autoEdit_) || dataSource_->State() == dsInactive || inReport_) {
        return;
    }
    DataSet& ds = *dataSet_;
    // A record edited in the grid or its editors, either modified or with the cell editor open, is
    // posted as it is; otherwise the variables are written back.
    if (IsEditing(ds) && (ds.Modified() || DBGrid().EditorOpen())) {
        try {
            ds.Post();
        } catch (...) {
            // The post inside a commit reports nothing.
        }
    } else {
        WriteBackVariables(explicitCommit);
    }
    // An explicit commit runs AfterScroll, so the change subroutine and the details hear of it; an
    // implicit one only updates the counters.
    if (explicitCommit) {
        AfterScroll();
    } else {
        UpdateRecordStatus();
    }
    ExportGeneratedFields();
}

void TADOTableForm::DataSetBeforeScroll() {
    // Writes back before the pointer leaves the record, under the same conditions as an implicit
    // commit, and never during bulk work.
    if (autoEdit_ && !dataSet_->ControlsDisabled() && !inReport_ &&
        dataSource_->State() != dsInactive) {
        WriteBackVariables(false);
    }
}

void TADOTableForm::ReturnToBookmark(Bookmark& b) {
    // A pending edit is posted before moving, and errors are reported rather than thrown to the
    // scope guards that call this from destructors. The bookmark is emptied either way so it is
    // not used twice.
    if (b.isValid()) {
        try {
            if (IsEditing(*dataSet_)) {
                dataSet_->Post();
            }
            dataSet_->GotoBookmark(b);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
    b = Bookmark();
}

// ------------------------------------------------------------------ new records, post errors

void TADOTableForm::DataSetNewRecord() {
    // Fills a new record's defaults. Columns of the schema named like this table are matched to
    // fields by name, and a script default set with SetFieldDefault wins over the database's.
    try {
        kx::data::Connection& conn = owner_->ADOConnection();
        std::unique_ptr<kx::data::RecordSet> rows =
            conn.openSchema(kx::data::SchemaKind::Columns,
                            {QVariant(), QVariant(), QVariant(QString::fromStdString(tableName_))});
        if (!rows) {
            return;
        }
        const FormatSettings fs = FormatSettings::Current();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            Field* f = dataSet_->FindField(rows->value("COLUMN_NAME").toString());
            // AutoInc fields and fields that are not transferable are skipped.
            if (!f || !f->IsTransferable() || f->DataType() == ftAutoInc) {
                continue;
            }
            const QString scriptDefault = FieldDefault(f->FieldName());
            if (!scriptDefault.isEmpty()) {
                // A script default of two quote characters means no default for this field, not
                // even the database's.
                if (scriptDefault == "\"\"") {
                    continue;
                }
                try {
                    const QDateTime now = QDateTime::currentDateTime();
                    QString t = scriptDefault.trimmed();
                    // "%DATE% %TIME%" becomes the short date, a space and the long time of one
                    // moment; the text is also trimmed after the date step.
                    t = t.replace("%DATE%", FormatDateTime(fs.shortDateFormat, now, fs)).trimmed();
                    t = t.replace("%TIME%", FormatDateTime(fs.longTimeFormat, now, fs));
                    f->SetText(t);
                } catch (const std::exception& e) {
                    ReportException(e);
                }
                continue;
            }
            // Database defaults apply only when getDefaultValues_ is set and the column has one.
            if (!getDefaultValues_ || !rows->value("COLUMN_HASDEFAULT").toBool()) {
                continue;
            }
            const QString d = rows->value("COLUMN_DEFAULT").toString();
            bool b = false;
            // A boolean default that reads as a boolean word is set directly, without a query.
            if (f->DataType() == ftBoolean && ParseBoolWord(d.toStdString(), b)) {
                f->SetAsBoolean(b);
                continue;
            }
            try {
                // The default is the database's own expression text; the
                // database evaluates it.
                std::unique_ptr<kx::data::RecordSet> r =
                    conn.openRecordSet("SELECT " + d + " AS answer;");
                if (r && r->recordCount() > 0) {
                    // The answer is read through a temporary data set so it gets the same field
                    // conversion as table data.
                    DataSet answer;
                    answer.OpenWith(std::shared_ptr<kx::data::RecordSet>(std::move(r)));
                    Field* a = answer.FieldByName("answer");
                    const QString text = a->Text();
                    if (!text.isEmpty()) {
                        try {
                            f->SetText(text);
                        } catch (const ConvertError&) {
                            // An expression column may come back as text in
                            // the engine's own format rather than the locale's.
                            f->SetValue(a->Value());
                        }
                    }
                }
            } catch (...) {
                // A default the database cannot evaluate is left out.
            }
        }
    } catch (...) {
        // Without the schema there are no defaults to fill.
    }
}

void TADOTableForm::DataSetPostError(const DatabaseError&, DataAction& action) {
    // While focus is inside the table window, the handler changes nothing.
    QWidget* focus = QApplication::focusWidget();
    if (focus && window_->isAncestorOf(focus)) {
        return;
    }
    bool changed = false;
    DataSet& ds = *dataSet_;
    // Unlike Differs, dates and text compare with Text untrimmed; only numbers use DisplayText,
    // and only booleans and BLOBs go through Differs.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field* f = ds.Fields(i);
        const std::optional<std::string> v = FindVariable(FieldVariable(*f));
        if (!v) {
            continue;
        }
        const QString text = QString::fromStdString(*v);
        const FieldKind k = f->DataType();
        try {
            if (k == ftAutoInc) {
                continue;
            }
            bool differs;
            if (IsNumericKind(k)) {
                differs = text != f->DisplayText();
            } else if (k == ftBoolean || IsBlobKind(k)) {
                differs = Differs(*f, text, BlobEntry(f->FieldName()));
            } else {
                differs = text != f->Text();
            }
            if (differs) {
                AssignVariable(*f, text, false);
                changed = true;
            }
        } catch (const std::exception&) {
            // This field cannot take its variable; the others may still help.
        }
    }
    // A retry is asked for only when some field took a new value; otherwise the action stays as
    // the data set set it.
    if (changed) {
        action = daRetry;
    }
}

// ------------------------------------------------------------------ status and events

void TADOTableForm::UpdateRecordStatus() {
    // An inactive source or an empty data set shows 0 for both counters.
    if (dataSource_->State() == dsInactive || dataSet_->IsEmpty()) {
        SetVariable(recNumVariable_.c_str(), "0");
        SetVariable(recCountVariable_.c_str(), "0");
        return;
    }
    SetVariable(recNumVariable_.c_str(), std::to_string(std::abs(dataSet_->RecNo())).c_str());
    SetVariable(recCountVariable_.c_str(), std::to_string(dataSet_->RecordCount()).c_str());
}

void TADOTableForm::ClearStatusVariables() {
    SetVariable(recNumVariable_.c_str(), "");
    SetVariable(recCountVariable_.c_str(), "");
    SetVariable(stateVariable_.c_str(), "");
    ClearFieldVariables();
}

void TADOTableForm::RunChangeSubroutine() {
    // Skipped without a subroutine, while any table's change subroutine runs, or during bulk work,
    // so a subroutine that moves tables does not start itself again.
    if (changeSub_.empty() || g_changeSubroutineRunning || dataSet_->ControlsDisabled()) {
        return;
    }
    WithFlag(g_changeSubroutineRunning, [&] { RunSubroutine(changeSub_); });
}

void TADOTableForm::AfterScroll() {
    // During bulk work nothing happens and during reports only the details are refreshed; while
    // the grid scrolls, the change subroutine waits for the end-scroll message.
    if (dataSet_->ControlsDisabled()) {
        return;
    }
    if (!inReport_) {
        UpdateRecordStatus();
        if (!DBGrid().ScrollInProgress()) {
            RunChangeSubroutine();
        }
    }
    RefreshDetails(*this);
}

void TADOTableForm::DataSourceStateChange() {
    if (!inReport_) {
        // The state's name goes into $State.
        SetVariable(stateVariable_, DataSetStateName(dataSource_->State()).toStdString());
    }
}

void TADOTableForm::DataSetAfterOpen() {
    if (!inReport_) {
        UpdateRecordStatus();
    }
}

void TADOTableForm::EndScrollMessage(intptr_t wParam) {
    if (wParam == 1) {
        RunChangeSubroutine();
    }
}

void TADOTableForm::GridDoubleClick() {
    // Each grid subroutine has its own running flag, so a second click while one runs is ignored.
    if (dblClickSub_.empty() || dblClickRunning_ || dataSet_->ControlsDisabled()) {
        return;
    }
    WithFlag(dblClickRunning_, [&] { RunSubroutine(dblClickSub_); });
}

void TADOTableForm::GridRightClick() {
    if (rightClickSub_.empty() || rightClickRunning_ || dataSet_->ControlsDisabled()) {
        return;
    }
    WithFlag(rightClickRunning_, [&] { RunSubroutine(rightClickSub_); });
}

void TADOTableForm::GridTitleClick() {
    RunChangeSubroutine();
}

// ------------------------------------------------------------------ the window in a page

void TADOTableForm::ShowInPageObject(const std::string& pageObject) {
    // Pending edits are committed before the window moves.
    CommitEdits(false);
    if (!RequireHostVersion()) {
        return;
    }
    const int64_t id = PageObjectWindow(pageObject);
    const PageWindow page = FindPageWindow(id);
    if (!page.widget && !page.foreign) {
        ReportFormattedError(LoadString(msNoSuchObject), {pageObject});
        return;
    }
    // The window takes the page object's full size, and the navigator is centred across that
    // width.
    const QSize size = page.widget ? page.widget->rect().size() : page.foreign->geometry().size();
    window_->CentreNavigator(size.width());
    if (page.widget) {
        // The destroyed connection is made only when the parent changes, so showing twice in the
        // same page object connects once.
        if (window_->parentWidget() != page.widget) {
            // A page object that goes away first must not take the table
            // window with it.
            QObject::connect(page.widget, &QObject::destroyed, window_, [this] {
                window_->hide();
                window_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
                pageObject_.clear();
            });
        }
        window_->setParent(page.widget, Qt::Widget);
    } else {
        // For a foreign window, the table window becomes a frameless top level, winId forces its
        // native window, and that window is parented to the foreign one.
        window_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window_->winId();
        window_->windowHandle()->setParent(page.foreign);
    }
    window_->setGeometry(0, 0, size.width(), size.height());
    window_->show();
    DBGrid().setFocus();
    // Remembered so HideFromPageObject can notify the page object.
    pageObject_ = pageObject;
}

void TADOTableForm::HideFromPageObject() {
    // Edits are committed before hiding.
    CommitEdits(false);
    window_->hide();
    window_->clearMask();
    // Undoes a foreign parenting, recognised as a native parent with no parent widget.
    if (window_->windowHandle() && window_->windowHandle()->parent() && !window_->parentWidget()) {
        window_->windowHandle()->setParent(nullptr);
    }
    window_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    if (!pageObject_.empty()) {
        const PageWindow page = FindPageWindow(PageObjectWindow(pageObject_));
        // Sent synchronously to whichever kind of window the page object has, after the table
        // window has left it.
        kx::host::WindowMessageEvent message(kx::host::KX_WM_TABLE_WINDOW, 0, 0);
        if (page.widget) {
            QCoreApplication::sendEvent(page.widget, &message);
        } else if (page.foreign) {
            QCoreApplication::sendEvent(page.foreign, &message);
        }
    }
    pageObject_.clear();
}

// ------------------------------------------------------------------ external cell editors

void TADOTableForm::AttachEditControls() {
    // Detaching first leaves the grid's list holding only the columns found now.
    DetachEditControls();
    TableEditors& editors = *editors_;
    TableGrid& grid = DBGrid();
    for (int i = 0; i < int(grid.Columns().size()); ++i) {
        Field* f = grid.ColumnField(i);
        if (!f) {
            continue;
        }
        const QString name = "_" + f->FieldName();
        // A lookup combo named "_" + field that is a direct child of the window takes the column,
        // and no other editor is made.
        if (auto* combo = window_->findChild<DBLookupComboBox*>(name, Qt::FindDirectChildrenOnly)) {
            combo->SetDataSource(dataSource_.get());
            grid.EditControls().push_back({name, f->FieldName(), fcCellSize, QSize()});
            continue;
        }
        const FieldKind k = f->DataType();
        std::optional<EditorComponent::Kind> kind;
        if (IsDateTimeKind(k)) {
            if (k == ftDate) {
                kind = EditorComponent::ekDate;
            } else if (k == ftTime) {
                kind = EditorComponent::ekTime;
            } else if (k == ftDateTime && (providerKind_ == pkJet || providerKind_ == pkJetExcel)) {
                // Date-time columns get an editor only for Jet providers, chosen by the letters of
                // the display format. "DD/MM/YYYY" has only date letters and gets a date picker,
                // and "HH:NN" gets a time picker. C counts as both, so a format with C, or with
                // both date and time letters, gets none.
                const QString fmt = f->DisplayFormat().toUpper();
                auto any = [&](const char* letters) {
                    for (const char* c = letters; *c; ++c) {
                        if (fmt.contains(QChar(*c))) {
                            return true;
                        }
                    }
                    return false;
                };
                const bool date = any("CDMY"), time = any("CHNST");
                if (date && !time) {
                    kind = EditorComponent::ekDate;
                } else if (time && !date) {
                    kind = EditorComponent::ekTime;
                }
            }
            if (!kind) {
                continue;
            }
        } else if (k == ftMemo) {
            kind = EditorComponent::ekMemo;
        } else {
            continue;
        }
        auto it = editors.byName.find(name);
        // An existing editor is reused when both are memos or both are pickers; a picker switches
        // between date and time below.
        const bool reuse =
            it != editors.byName.end() &&
            ((*kind == EditorComponent::ekMemo) == (it->second.kind == EditorComponent::ekMemo));
        if (!reuse) {
            if (it != editors.byName.end()) {
                delete it->second.widget;
                editors.byName.erase(it);
            }
            QWidget* w;
            if (*kind == EditorComponent::ekMemo) {
                auto* memo = new KesDBMemo(window_);
                memo->setFrameShape(QFrame::NoFrame);
                memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                w = memo;
            } else {
                w = new KesDBDateTimePicker(window_);
            }
            w->setObjectName(name);
            // Parented to the window and hidden until the grid shows it in a cell.
            w->hide();
            it = editors.byName.emplace(name, EditorComponent{*kind, w, nullptr}).first;
        }
        EditorComponent& c = it->second;
        c.kind = *kind;
        // The editors carry their own field links.
        if (auto* picker = dynamic_cast<KesDBDateTimePicker*>(c.widget)) {
            picker->SetKind(c.kind == EditorComponent::ekDate ? dtkDate : dtkTime);
            picker->SetDataSource(dataSource_.get());
            picker->SetDataField(f->FieldName());
        } else if (auto* memo = dynamic_cast<KesDBMemo*>(c.widget)) {
            memo->SetDataSource(dataSource_.get());
            memo->SetDataField(f->FieldName());
        }
        grid.EditControls().push_back({name, f->FieldName(), fcCellSize, QSize()});
    }
}

void TADOTableForm::DetachEditControls() {
    // Editors lose their data source but stay alive in editors_ for reuse.
    for (const EditControlItem& item : DBGrid().EditControls()) {
        if (auto* combo = window_->findChild<DBLookupComboBox*>(item.controlName,
                                                                Qt::FindDirectChildrenOnly)) {
            combo->SetDataSource(nullptr);
            continue;
        }
        auto it = editors_->byName.find(item.controlName);
        if (it == editors_->byName.end()) {
            continue;
        }
        if (auto* picker = dynamic_cast<KesDBDateTimePicker*>(it->second.widget)) {
            picker->SetDataSource(nullptr);
        } else if (auto* memo = dynamic_cast<KesDBMemo*>(it->second.widget)) {
            memo->SetDataSource(nullptr);
        }
    }
    DBGrid().EditControls().clear();
}

void TADOTableForm::RemoveEditControl(const QString& fieldName) {
    // Removes every grid entry of the field, then deletes its widget: the editors_ entry if there
    // is one, else a direct child with the editor's name, such as a lookup combo.
    std::vector<EditControlItem>& items = DBGrid().EditControls();
    std::erase_if(items, [&](const EditControlItem& item) {
        return item.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    const QString name = "_" + fieldName;
    QWidget* w = window_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    auto it = editors_->byName.find(name);
    if (it != editors_->byName.end()) {
        w = it->second.widget;
        editors_->byName.erase(it);
    }
    // The grid drops the widget first if it is showing it.
    if (w && DBGrid().AttachedControl() == w) {
        DBGrid().DetachControl();
    }
    delete w;
}

// ------------------------------------------------------------------ reports

void TADOTableForm::DetachViews(bool rememberPosition) {
    // The bookmark is optional. inReport_ silences exports, status and the change subroutine while
    // the report walks the data set without the grid.
    if (rememberPosition) {
        reportBookmark_ = dataSet_->GetBookmark();
    }
    inReport_ = true;
    DBGrid().SetDataSource(nullptr);
    window_->DBNavigator().setEnabled(false);
}

void TADOTableForm::ReattachViews(bool restorePosition) {
    // Controls stay disabled while the grid is reattached and the position restored; on failure,
    // inReport_ and the controls are restored before the rethrow.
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
    // Variables, counters and state were silent during the report, so all are exported now.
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

void TADOTableForm::GotoRecord(int32_t number) {
    const int n = dataSet_->RecordCount();
    if (n == 0) {
        return;
    }
    // Clamped to the records there are: 0 goes to 1, and 50 of 20 goes to 20.
    dataSet_->SetRecNo(std::min(std::max(number, 1), n));
}

void TADOTableForm::AddRecord() {
    dataSet_->Append();
}

void TADOTableForm::DeleteRecord() {
    DataSet& ds = *dataSet_;
    DBGrid().CloseEditor();
    // An unsaved new record is cancelled rather than deleted.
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
    // The row number to come back to: deleting the last of 5 records aims at 4, and deleting any
    // other keeps its number.
    int r = ds.RecNo();
    if (r == ds.RecordCount()) {
        --r;
    }
    ds.Delete();
    Bookmark b = ds.GetBookmark();
    ds.DisableControls();
    struct Enable {
        DataSet& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{ds};
    // After the requery, the record current after the delete is sought by bookmark, and then the
    // row number, when in range, takes precedence. Deleting the only record gives 0 and leaves the
    // position to the requery.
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
        // The braces end the guard, so the controls are back on before the variables are cleared
        // and the table reloaded.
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
    ClearFieldVariables();
    RequeryAsShowAll();
}

void TADOTableForm::EmptyTable() {
    // One statement on the connection, not through the data set and its events; the reload then
    // shows the emptied table.
    owner_->ExecuteNoRows("DELETE * FROM " + BracketTableName(*owner_, tableName_));
    ClearFieldVariables();
    RequeryAsShowAll();
}

void TADOTableForm::CancelEdits() {
    if (dataSource_->State() == dsInactive) {
        return;
    }
    DBGrid().CloseEditor();
    dataSet_->DisableControls();
    // On failure the controls are enabled again and the exception passes on without an export.
    try {
        dataSet_->Cancel();
    } catch (...) {
        dataSet_->EnableControls();
        throw;
    }
    dataSet_->EnableControls();
    // The variables show the record as restored by the cancel.
    ExportRecord();
}

void TADOTableForm::Refresh() {
    try {
        CommitEdits(false);
        HostWindowUpdateLock lock;
        TableGrid& grid = DBGrid();
        DataSet& ds = *dataSet_;
        const int recNo = ds.RecNo();
        const int row = grid.DataLink().ActiveRecord() + 1; // 1 for the top data row
        ds.DisableControls();
        struct Enable {
            DataSet& ds;
            ~Enable() { ds.EnableControls(); }
        } enable{ds};
        ds.Requery();
        ds.SetRecNo(recNo);
        // Puts the current record back at the same screen row: after moving up row - 1 records,
        // the move is reversed by the distance MoveBy reports, so record 40 shown at row 3 goes up
        // to 38 and back.
        if (row > 1) {
            const int back = ds.MoveBy(-(row - 1));
            ds.MoveBy(-back);
        }
    } catch (...) {
        // A refresh reports nothing.
    }
}

} // namespace kx::plugin
