// The variable mirror of a table object: the field variables the host sees,
// and writing changed variables back into the record.
#include "plugin/objects/DBTable.h"

#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/FormatSettings.h"
#include "plugin/base/BoolWords.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/HostLink.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/BlobFile.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/TableGrid.h"
#include "plugin/objects/TableWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// The text without trailing blanks and control characters.
QString TrimRight(const QString& s) {
    // Every trailing character up to and including ' ' is dropped, so "ab \t\n" becomes "ab".
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] <= QChar(' ')) {
        --n;
    }
    return s.left(n);
}

// Keeps "-", the digits and the locale's decimal separator, in order.
QString KeepNumericChars(const QString& s) {
    // The separator is read on each call. With '.' as separator, "$-12.5" gives "-12.5" and "12
    // kg" gives "12"; "-" is kept wherever it stands.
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

} // namespace

// ------------------------------------------------------------------ variables

std::string TADOTableForm::VariableName(const QString& suffix) const {
    // The name is databaseId_.tableName_.suffix, with the suffix in the case it is given.
    return databaseId_ + "." + tableName_ + "." + suffix.toStdString();
}

const std::string& TADOTableForm::FieldVariable(const Field& f) {
    const auto i = std::size_t(f.Index());
    // The cache of names by field index is rebuilt whenever the data set's fields version changes
    // or the index falls outside it.
    if (fieldVariablesVersion_ != dataSet_->FieldsVersion() || i >= fieldVariables_.size()) {
        fieldVariables_.clear();
        for (int n = 0; n < dataSet_->FieldCount(); ++n) {
            fieldVariables_.push_back(VariableName(dataSet_->Fields(n)->FieldName()));
        }
        fieldVariablesVersion_ = dataSet_->FieldsVersion();
        if (i >= fieldVariables_.size()) { // a field of no open data set
            // A field outside the open data set gets its name appended and the version reset to 0,
            // so the next call rebuilds the cache. References returned earlier become invalid on
            // any rebuild.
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
    // UTF-8 bytes of multibyte characters are all 0x80 or above, so only ASCII blanks and controls
    // are cut.
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') {
        --n;
    }
    return n;
}

bool TADOTableForm::ExportedText(const Field& f, const kx::data::RecordSet* rs, std::string& out) {
    // With a record set, only text kinds are read from it directly; without one, the field's own
    // UTF-8 text is used. False tells the caller to fall back to another path.
    if (rs ? !IsTextKind(f.DataType()) || !rs->textUtf8(f.Index(), out) : !f.TextUtf8(out)) {
        return false;
    }
    out.resize(TrimmedSize(out));
    return true;
}

void TADOTableForm::ExportField(Field& f) {
    // A single field is exported from the browsed record set without a row view.
    ExportFieldFrom(f, dataSet_->BrowsedRecordSet(), nullptr);
}

bool TADOTableForm::ExportFieldFrom(Field& f, const kx::data::RecordSet* rs,
                                    const std::string_view* rowView) {
    try {
        const std::string& var = FieldVariable(f);
        const FieldKind k = f.DataType();
        if (IsTextKind(k)) {
            // A view with null data means this field has no direct row text, and the next path is
            // tried.
            if (rowView && rowView->data()) {
                // textBuffer_ is a member reused across fields, so the C-string overload of
                // SetVariable can be used.
                textBuffer_.assign(rowView->substr(0, TrimmedSize(*rowView)));
                SetVariable(var.c_str(), textBuffer_.c_str());
            } else if (ExportedText(f, rs, textBuffer_)) {
                SetVariable(var.c_str(), textBuffer_.c_str());
            } else {
                // The last text path goes through QString and trims with TrimRight, the same cut
                // as the byte paths.
                SetVariable(var, TrimRight(f.Text()).toStdString());
            }
        } else if (IsNumericKind(k) || IsDateTimeKind(k)) {
            // Numbers and dates are exported as display text, so they follow the field's display
            // format.
            SetVariable(var, f.DisplayText().toStdString());
        } else if (IsBlobKind(k)) {
            TBlobRec* entry = BlobEntry(f.FieldName());
            if (!entry) {
                // A blob field with no entry, meaning no grid column when the list was built,
                // leaves its variable untouched.
                return true;
            }
            const QString old = entry->fileName;
            // The name is cleared first, so a failed export leaves the entry without a file.
            entry->fileName.clear();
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
                if (!ExportBlobToFile(f, name, error)) {
                    // The variable is emptied before the error is raised, so it never names the
                    // removed old file.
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
        // Errors are reported here and turned into false, so ExportRecord can carry on with the
        // next field.
        ReportException(e);
        return false;
    }
    return true;
}

void TADOTableForm::ExportRecord() {
    if (closed_) {
        return;
    }
    // An inactive or empty data set empties every field variable instead of exporting.
    if (!dataSet_->Active() || dataSet_->IsEmpty()) {
        ClearFieldVariables();
        return;
    }
    const int count = dataSet_->FieldCount();
    const kx::data::RecordSet* rs = nullptr;
    bool row = false;
    auto read = [&] {
        rs = dataSet_->BrowsedRecordSet();
        // Row views are used only when there is one per field, as the indexing below needs.
        row = rs && rs->rowTextViews(rowViews_) && rowViews_.size() == std::size_t(count);
    };
    read();
    // FieldCount is checked again on each turn because a reported error may run script that
    // changes the data set.
    for (int i = 0; i < count && i < dataSet_->FieldCount(); ++i) {
        if (!ExportFieldFrom(*dataSet_->Fields(i), rs,
                             row ? &rowViews_[std::size_t(i)] : nullptr)) {
            if (closed_) {
                return; // the error subroutine closed this table
            }
            // The record set and row views are read again after a failure, since earlier ones may
            // no longer be current.
            read(); // a reported error may have let anything run
        }
    }
}

void TADOTableForm::ClearFieldVariables() {
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        SetVariable(FieldVariable(*dataSet_->Fields(i)).c_str(), "");
    }
}

void TADOTableForm::ExportGeneratedFields() {
    // Only ftAutoInc fields are exported, after a commit, so their variables pick up values the
    // database assigned.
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
    // Changes raised while controls are disabled or during a report update no variables.
    if (dataSet_->ControlsDisabled() || inReport_) {
        return;
    }
    // The blob list is built before the first export, so blob fields have entries to write their
    // temporary files into.
    if (!blobListBuilt_) {
        BuildBlobList();
    }
    if (field) {
        ExportField(*field);
    } else {
        ExportRecord();
    }
}

void TADOTableForm::BuildBlobList() {
    // The flag is set even when no blob column is found, so the list is built only once until it
    // is reset elsewhere.
    blobListBuilt_ = true;
    TableGrid& grid = DBGrid();
    for (int i = 0; i < int(grid.Columns().size()); ++i) {
        Field* f = grid.ColumnField(i);
        if (f && IsBlobKind(f->DataType())) {
            blobFiles_.push_back({f->FieldName(), QString()});
        }
    }
}

void TADOTableForm::ClearBlobList() {
    for (const TBlobRec& r : blobFiles_) {
        if (!r.fileName.isEmpty()) {
            // Temporary blob files are deleted from disk before their records are dropped.
            QFile::remove(r.fileName);
        }
    }
    blobFiles_.clear();
}

TBlobRec* TADOTableForm::BlobEntry(const QString& fieldName) {
    for (TBlobRec& r : blobFiles_) {
        if (r.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return &r;
        }
    }
    return nullptr;
}

void TADOTableForm::SetFieldDefault(const QString& field, const QString& value) {
    // The match ignores case; an existing entry keeps its first spelling and takes the new value.
    for (auto& [name, v] : fieldDefaults_) {
        if (name.compare(field, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    fieldDefaults_.emplace_back(field, value);
}

bool TADOTableForm::HasFieldDefaults() const {
    for (const auto& entry : fieldDefaults_) {
        // A default set to an empty text counts as no default.
        if (!entry.second.isEmpty()) {
            return true;
        }
    }
    return false;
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
    // Text compares with the trimmed field text, matching what was exported, so field "abc  " and
    // variable "abc" do not differ. A null boolean counts as false, ftAutoInc never differs, and a
    // blob with no entry never differs.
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
    // The previous temporary file is removed whatever the new value is.
    if (!entry.fileName.isEmpty()) {
        QFile::remove(entry.fileName);
        entry.fileName.clear();
    }
    // An empty value, or one that names no existing file, clears the blob field.
    if (!v.isEmpty() && QFileInfo(v).isFile()) {
        LoadBlobFromFile(f, v);
    } else {
        f.Clear();
    }
    // An explicit commit exports the field again, so the variable names the new temporary file.
    if (explicitCommit) {
        ExportField(f);
    }
}

// Assigns v to the field by the write-back rules (read-only marks lifted).
void TADOTableForm::AssignVariable(Field& f, const QString& v, bool explicitCommit) {
    const bool readOnly = f.ReadOnly();
    // The read-only mark is lifted only for the assignment; Restore puts the old mark back even
    // when the assignment throws.
    f.SetReadOnly(false);
    struct Restore {
        Field& f;
        bool ro;
        ~Restore() { f.SetReadOnly(ro); }
    } restore{f, readOnly};
    const FieldKind k = f.DataType();
    if (IsNumericKind(k)) {
        // "12 kg" is stored as 12. "abc" throws, since no number remains from non-blank text. An
        // empty or all-blank value sets an empty text.
        const QString number = KeepNumericChars(v);
        if (number.isEmpty() && !Trim(v.toStdString()).empty()) {
            // No number at all in the text: the field keeps its value rather
            // than being emptied.
            throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(v));
        }
        f.SetText(number);
    } else if (k == ftBoolean) {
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
    // dataChangeOn_ is false while EnableControls runs and is set to true afterwards, even on a
    // throw, whatever it held before.
    dataChangeOn_ = false;
    struct On {
        bool& b;
        ~On() { b = true; }
    } on{dataChangeOn_};
    dataSet_->EnableControls();
}

void TADOTableForm::AssignChangedVariables(bool explicitCommit) {
    DataSet& ds = *dataSet_;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field* f = ds.Fields(i);
        try {
            // A field whose variable does not exist is skipped and keeps its value.
            const std::optional<std::string> v = FindVariable(FieldVariable(*f));
            if (!v) {
                continue;
            }
            const QString text = QString::fromStdString(*v);
            // Only fields whose variable differs by Differs are assigned, so unchanged fields are
            // not touched.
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
    // The fill runs only for an insert the data set still sees as unmodified, with auto edit on
    // and no report or disabled controls.
    if (autoEdit_ && !inReport_ && !ds.ControlsDisabled() && ds.State() == dsInsert &&
        !ds.Modified()) {
        AssignChangedVariables(false);
    }
}

void TADOTableForm::WriteBackVariables(bool explicitCommit) {
    DataSet& ds = *dataSet_;
    if (!ds.Active()) {
        return;
    }
    // An insert is always written back; for a browsed record, the loop below looks for the first
    // variable that differs.
    const bool inserting = ds.State() == dsInsert;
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
                // Text fields compare raw UTF-8 row bytes, trimmed the same way as on export,
                // against the variable without building a QString.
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
            // Errors are reported only while ErrorDisplayCounter is not negative.
            if (ErrorDisplayCounter() >= 0) {
                ReportException(e);
            }
        }
    }
    if (!inserting && !differs) {
        return; // the common case of a move: the controls hear nothing
    }
    // A change to a table that cannot be modified is reported, and nothing is assigned.
    if (!ds.CanModify()) {
        ReportError(LoadString(msReadOnlyTable));
        return;
    }
    // Controls are disabled around edit, assign and post; the Enable guard enables them again on
    // every path.
    ds.DisableControls();
    struct Enable {
        TADOTableForm& t;
        ~Enable() { t.EnableControlsQuietly(); }
    } enable{*this};
    // Edit is called only when the data set is not already editing or inserting.
    if (!IsEditing(ds)) {
        ds.Edit();
    }
    AssignChangedVariables(explicitCommit);
    try {
        ds.Post();
    } catch (const DatabaseError& e) {
        // A post refused as an empty row is not reported.
        if (e.message() != QLatin1String(kx::data::messages::emptyRow) &&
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
    // Nothing is done after closing, when the data source is inactive, during a report, or for an
    // automatic commit with auto edit off.
    if (closed_ || (!explicitCommit && !autoEdit_) || dataSource_->State() == dsInactive ||
        inReport_) {
        return;
    }
    DataSet& ds = *dataSet_;
    // Edits already made in the data set or an open grid editor are posted directly; otherwise the
    // variables are compared and written back.
    if (IsEditing(ds) && (ds.Modified() || DBGrid().EditorOpen())) {
        try {
            ds.Post();
        } catch (...) {
            // The post inside a commit reports nothing.
        }
    } else {
        WriteBackVariables(explicitCommit);
    }
    if (explicitCommit) {
        // An explicit commit runs AfterScroll; an automatic one only updates the record status.
        AfterScroll();
    } else {
        UpdateRecordStatus();
    }
    if (closed_) {
        return; // closed by a subroutine the commit ran
    }
    ExportGeneratedFields();
}

void TADOTableForm::DataSetBeforeScroll() {
    // Variables are written back before the pointer leaves the record, while it is still on that
    // record.
    if (autoEdit_ && !dataSet_->ControlsDisabled() && !inReport_ &&
        dataSource_->State() != dsInactive) {
        WriteBackVariables(false);
    }
}

void TADOTableForm::ReturnToBookmark(Bookmark& b) {
    if (b.isValid()) {
        try {
            // A pending edit is posted first so that going to the bookmark does not lose it.
            if (IsEditing(*dataSet_)) {
                dataSet_->Post();
            }
            dataSet_->GotoBookmark(b);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    }
    // The bookmark is always reset, even when it was invalid or going to it failed.
    b = Bookmark();
}

// ------------------------------------------------------------------ new records, post errors

void TADOTableForm::DataSetNewRecord() {
    try {
        kx::data::Connection& conn = owner_->ADOConnection();
        // The column schema is looked up by table name only, with no catalog or schema given.
        std::unique_ptr<kx::data::RecordSet> rows =
            conn.openSchema(kx::data::SchemaKind::Columns,
                            {QVariant(), QVariant(), QVariant(QString::fromStdString(tableName_))});
        if (!rows) {
            return;
        }
        const FormatSettings fs = FormatSettings::Current();
        for (rows->moveFirst(); !rows->eof(); rows->moveNext()) {
            Field* f = dataSet_->FindField(rows->value("COLUMN_NAME").toString());
            // Fields that are missing, not transferable or ftAutoInc get no default.
            if (!f || !f->IsTransferable() || f->DataType() == ftAutoInc) {
                continue;
            }
            const QString scriptDefault = FieldDefault(f->FieldName());
            // A script default takes precedence over the database's own default.
            if (!scriptDefault.isEmpty()) {
                // A default of two double quotes, "", leaves the field empty.
                if (scriptDefault == "\"\"") {
                    continue;
                }
                try {
                    const QDateTime now = QDateTime::currentDateTime();
                    QString t = scriptDefault.trimmed();
                    // %DATE% becomes today's date in the locale's short date format, and %TIME%
                    // the current time in its long time format.
                    t = t.replace("%DATE%", FormatDateTime(fs.shortDateFormat, now, fs)).trimmed();
                    t = t.replace("%TIME%", FormatDateTime(fs.longTimeFormat, now, fs));
                    f->SetText(t);
                } catch (const std::exception& e) {
                    ReportException(e);
                }
                continue;
            }
            // The database default is used only when getDefaultValues_ is set and the schema says
            // the column has one.
            if (!getDefaultValues_ || !rows->value("COLUMN_HASDEFAULT").toBool()) {
                continue;
            }
            const QString d = rows->value("COLUMN_DEFAULT").toString();
            bool b = false;
            // A boolean default that parses as a boolean word is set directly, without querying
            // the database.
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
                    DataSet answer;
                    answer.OpenWith(std::shared_ptr<kx::data::RecordSet>(std::move(r)));
                    Field* a = answer.FieldByName("answer");
                    const QString text = a->Text();
                    if (!text.isEmpty()) {
                        try {
                            // A failed text conversion falls back to the raw value of the answer
                            // column.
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
    QWidget* focus = QApplication::focusWidget();
    // When focus is inside this table's window, the action is left as given.
    if (focus && window_->isAncestorOf(focus)) {
        return;
    }
    bool changed = false;
    DataSet& ds = *dataSet_;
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
            // Numbers compare with display text, booleans and blobs use Differs, and every other
            // kind compares with the untrimmed field text.
            if (IsNumericKind(k)) {
                differs = text != f->DisplayText();
            } else if (k == ftBoolean || IsBlobKind(k)) {
                differs = Differs(*f, text, BlobEntry(f->FieldName()));
            } else {
                differs = text != f->Text();
            }
            if (differs) {
                // Each differing field is assigned without an explicit commit; a field that throws
                // is left as it was.
                AssignVariable(*f, text, false);
                changed = true;
            }
        } catch (const std::exception&) {
            // This field cannot take its variable; the others may still help.
        }
    }
    // Retry is asked for only when at least one field took a new value; otherwise the action stays
    // as given.
    if (changed) {
        action = daRetry;
    }
}

} // namespace kx::plugin
