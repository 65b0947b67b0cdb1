/*
 * DataSet puts a cursor over a kx::data::RecordSet made by opener_. It tracks the state (inactive,
 * browse, edit, insert), an edit buffer, and a window of rows for grids. Edits go into buffer_ and
 * changed_ and reach the record set only in RunPost, which Post calls. Every move first calls
 * CheckBrowseMode, which posts or cancels a pending edit. Every event passes through
 * DataEventNotify: it clears the row read cache, stays silent while DisableControls is in force,
 * and otherwise tells each registered DataSource. windowTop_ is the record number of the first
 * window row, bufferCount_ is the largest BufferCount of any link, and readRow_ picks the window
 * row that fields read.
 */
#include "platform/dataset/DataSet.h"

#include <atomic>

#include <array>

#include "platform/data/SortText.h"
#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataSource.h"

namespace kx::dataset {

using kx::data::EditMode;

namespace {

// A post error handler that keeps answering retry while the post keeps
// failing would hang the program; after this many tries the error stands.
constexpr int kMaxPostRetries = 16;

// DataSetStateName indexes this by state number; a number outside the table gives an empty string.
const std::array<const char*, 13> kStateNames = {
    "Inactive", "Browse",   "Edit",     "Insert",    "SetKey",       "CalcFields", "Filter",
    "NewValue", "OldValue", "CurValue", "BlockRead", "InternalCalc", "Opening"};

// ";" separates fields as "," does, outside brackets.
QString SortTextFrom(const QString& text) {
    QString out;
    bool bracket = false;
    for (QChar c : text) {
        if (c == QLatin1Char('['))
            bracket = true;
        else if (c == QLatin1Char(']'))
            bracket = false;
        // For example "a;b[x;y]" becomes "a,b[x;y]": a semicolon inside brackets stays as it is.
        out += (!bracket && c == QLatin1Char(';')) ? QLatin1Char(',') : c;
    }
    return out;
}

} // namespace

void DatabaseErrorRaise(const QString& message) {
    throw DatabaseError(message);
}

QString DataSetStateName(int state) {
    if (state < 0 || state >= int(kStateNames.size()))
        return QString();
    return QString::fromLatin1(kStateNames[state]);
}

DataSet::DataSet() = default;

DataSet::~DataSet() {
    // The loop runs over a copy, so it holds even if a source unregisters itself while it is being
    // detached.
    const QList<DataSource*> sources = sources_;
    for (DataSource* s : sources)
        s->SetDataSet(nullptr);
}

// ---------------------------------------------------------------- notifications

void DataSet::SetState(DataSetState state) {
    // The row cache is dropped even when the state is unchanged. modified_ is reset only on a real
    // change of state.
    readCacheRec_ = 0;
    if (state_ == state)
        return;
    state_ = state;
    modified_ = false;
    DataEventNotify(deUpdateState);
}

void DataSet::DataEventNotify(DataEvent event, Field* field, int info) {
    readCacheRec_ = 0;
    if (ControlsDisabled()) {
        // Told once when the controls are enabled again.
        if (event == deLayoutChange)
            enableEvent_ = deLayoutChange;
        return;
    }
    // A copy again, so a source that unregisters during notification does not disturb the loop.
    const QList<DataSource*> sources = sources_;
    for (DataSource* s : sources)
        s->DataEventFromDataSet(event, field, info);
}

void DataSet::DisableControls() {
    // Only the outermost disable records the state to compare against later and resets the pending
    // event.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
    }
    ++disableCount_;
}

void DataSet::EnableControls() {
    if (disableCount_ == 0)
        return;
    // Calls nest: after two DisableControls, only the second EnableControls notifies. A surplus
    // EnableControls is ignored.
    if (--disableCount_ > 0)
        return;
    if (disableState_ != state_)
        DataEventNotify(deUpdateState);
    // The pending data event is sent only when the data set was open both before and after the
    // disabled stretch.
    if (disableState_ != dsInactive && state_ != dsInactive)
        DataEventNotify(enableEvent_);
}

void DataSet::RegisterDataSource(DataSource* source) {
    if (!sources_.contains(source))
        sources_.append(source);
    // The window size depends on the links of every source, so it is worked out again whenever a
    // source joins or leaves.
    UpdateBufferCount();
}

void DataSet::UnregisterDataSource(DataSource* source) {
    sources_.removeAll(source);
    UpdateBufferCount();
}

// ---------------------------------------------------------------- opening

void DataSet::SetOpener(std::function<std::shared_ptr<kx::data::RecordSet>()> opener) {
    opener_ = std::move(opener);
}

void DataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

void DataSet::Open() {
    if (Active())
        return;
    if (!opener_)
        DatabaseErrorRaise(QStringLiteral("The data set has no command or record set to open."));
    Raise(BeforeOpen);
    std::shared_ptr<kx::data::RecordSet> rs = opener_();
    if (!rs)
        DatabaseErrorRaise(QStringLiteral("The command did not return a record set."));
    rs_ = std::move(rs);
    // If sorting fails, the new record set is dropped before the error goes on, so the data set
    // does not stay half open.
    try {
        if (!indexFieldNames_.isEmpty())
            rs_->setSort(SortTextFrom(indexFieldNames_));
    } catch (...) {
        rs_.reset();
        throw;
    }
    CreateFields();
    // The record set starts on record 1 when there is one. The window starts at the top, and
    // fields read the current record (readRow_ -1).
    if (rs_->recordCount() > 0)
        rs_->moveTo(1);
    bof_ = true;
    eof_ = rs_->recordCount() == 0;
    windowTop_ = 1;
    readRow_ = -1;
    // The state changes before deLayoutChange, so links already count as active when they rebuild
    // their layout.
    SetState(dsBrowse);
    DataEventNotify(deLayoutChange);
    Raise(AfterOpen);
    if (!IsEmpty())
        Raise(AfterScroll);
}

void DataSet::OpenWith(std::shared_ptr<kx::data::RecordSet> recordSet) {
    Close();
    if (!recordSet)
        DatabaseErrorRaise(QStringLiteral("The command did not return a record set."));
    // The given record set is served through a temporary opener. The previous opener comes back
    // whether Open succeeds or throws.
    auto previous = std::move(opener_);
    opener_ = [recordSet] { return recordSet; };
    try {
        Open();
    } catch (...) {
        opener_ = std::move(previous);
        throw;
    }
    opener_ = std::move(previous);
}

void DataSet::Close() {
    if (!Active())
        return;
    Raise(BeforeClose);
    buffer_.clear();
    changed_.clear();
    // Links hear of the inactive state while the fields still exist; the fields are cleared only
    // afterwards.
    SetState(dsInactive);
    fields_.clear();
    lookupFields_.clear();
    // A new fields version marks that the earlier Field objects are gone.
    NewFieldsVersion();
    rs_.reset();
    bof_ = eof_ = true;
    readRow_ = -1;
    Raise(AfterClose);
}

void DataSet::CreateFields() {
    fields_.clear();
    const QList<kx::data::Column>& cols = rs_->columns();
    for (int i = 0; i < cols.size(); ++i)
        fields_.push_back(std::make_unique<Field>(this, i, cols[i]));
    lookupFields_.clear();
    // Lookup fields are rebuilt from the stored definitions on every open, including any added
    // while the data set was closed.
    for (const auto& [name, def] : lookupDefs_)
        lookupFields_.push_back(std::make_unique<Field>(this, name, def));
    NewFieldsVersion();
}

Field* DataSet::AddLookupField(const QString& name, const LookupDefinition& lookup) {
    // The duplicate check is case-insensitive and covers both data and lookup fields.
    if (FindField(name))
        DatabaseErrorRaise(QStringLiteral("Field '%1' already exists").arg(name));
    lookupDefs_.emplace_back(name, lookup);
    // While the data set is closed only the definition is kept and nullptr is returned; the field
    // appears at the next Open.
    if (!Active())
        return nullptr;
    lookupFields_.push_back(std::make_unique<Field>(this, name, lookup));
    DataEventNotify(deLayoutChange);
    return lookupFields_.back().get();
}

Field* DataSet::LookupFields(int index) const {
    if (index < 0 || index >= LookupFieldCount())
        DatabaseErrorRaise(QStringLiteral("Field index out of range"));
    return lookupFields_[std::size_t(index)].get();
}

void DataSet::NewFieldsVersion() {
    // The counter is static and shared by all data sets, so no two field sets ever get the same
    // version.
    static std::atomic<std::uint64_t> last{0};
    fieldsVersion_ = ++last;
}

void DataSet::CheckActive() const {
    if (!Active())
        DatabaseErrorRaise(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---------------------------------------------------------------- fields

Field* DataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        DatabaseErrorRaise(QStringLiteral("Field index out of range"));
    return fields_[std::size_t(index)].get();
}

Field* DataSet::FindField(const QString& name) const {
    // Data columns are searched before lookup fields, ignoring case; the first match wins.
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    for (const auto& f : lookupFields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const {
    Field* f = FindField(name);
    if (!f)
        DatabaseErrorRaise(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

QVariant DataSet::FieldData(const Field& field) const {
    if (!Active())
        return QVariant();
    const int col = field.Index();
    // This branch handles reading a window row other than the current record. For example,
    // windowTop_ 5 and readRow_ 2 give record 7.
    if (readRow_ >= 0 && readRow_ != ActiveRow()) {
        const int recNo = windowTop_ + readRow_;
        // A pending insert sits one past the last record, so its row is served from the edit
        // buffer.
        if (state_ == dsInsert && recNo == RecordCount() + 1)
            return buffer_.value(col);
        if (recNo < 1 || recNo > RecordCount())
            return QVariant();
        if (readCacheRec_ != recNo) {
            // A row of another record is read for all its fields at once: a
            // server cursor fetches the record again on every visit.
            const int current = rs_->recordNumber();
            rs_->moveTo(recNo);
            readCache_.resize(rs_->columnCount());
            for (int c = 0; c < readCache_.size(); ++c)
                readCache_[c] = rs_->value(c);
            // The record set goes back to the record that was current, if there was one, so the
            // cursor itself does not move.
            if (current > 0)
                rs_->moveTo(current);
            readCacheRec_ = recNo;
        }
        return readCache_.value(col);
    }
    // The current record in Edit or Insert state shows the edited values, not the stored ones.
    if (state_ == dsEdit || state_ == dsInsert)
        return buffer_.value(col);
    if (RecordCount() == 0 || rs_->recordNumber() == 0)
        return QVariant();
    return rs_->value(col);
}

const kx::data::RecordSet* DataSet::BrowsedRecordSet() const {
    // A record set is returned only when fields would read straight from its current record.
    // Otherwise callers must go through FieldData.
    if (state_ != dsEdit && state_ != dsInsert && Active() &&
        (readRow_ < 0 || readRow_ == ActiveRow()) && rs_->recordNumber() > 0)
        return rs_.get();
    return nullptr;
}

bool DataSet::FieldTextUtf8(const Field& field, std::string& out) const {
    if (const kx::data::RecordSet* rs = BrowsedRecordSet())
        return rs->textUtf8(field.Index(), out);
    const QVariant v = FieldData(field);
    // A null value yields empty text and true. A value that is not a string yields false, and the
    // caller handles it another way.
    if (v.isNull()) {
        out.clear();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    const QByteArray bytes = v.toString().toUtf8();
    out.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

void DataSet::SetFieldData(Field& field, const QVariant& value) {
    if (state_ != dsEdit && state_ != dsInsert)
        DatabaseErrorRaise(QStringLiteral("Dataset not in edit or insert mode"));
    if (field.ReadOnly())
        DatabaseErrorRaise(
            QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
    // The value is converted to the column's type before it is stored. changed_ records which
    // columns RunPost must write.
    const QVariant typed = kx::data::coerceValue(value, field.Column().type);
    buffer_[field.Index()] = typed;
    changed_[field.Index()] = true;
    modified_ = true;
    DataEventNotify(deFieldChange, &field);
}

// ---------------------------------------------------------------- position

bool DataSet::IsEmpty() const {
    // A pending insert counts as a record, so a data set with zero stored records is not empty
    // during Insert.
    return RecordCount() == 0 && state_ != dsInsert;
}

int DataSet::RecordCount() const {
    return Active() ? rs_->recordCount() : 0;
}

int DataSet::RecNo() const {
    if (!Active())
        return 0;
    if (state_ == dsInsert)
        return RecordCount() + 1;
    return RecordCount() == 0 ? 0 : rs_->recordNumber();
}

// If the record set has no current record, it moves to the last record when past the end and to
// the first otherwise. Zero records sets both flags.
void DataSet::SyncFlags() {
    if (RecordCount() == 0) {
        bof_ = eof_ = true;
        return;
    }
    if (rs_->recordNumber() == 0)
        rs_->moveTo(rs_->eof() ? RecordCount() : 1);
}

int DataSet::TotalRows() const {
    return RecordCount() + (state_ == dsInsert ? 1 : 0);
}

// This keeps the current record inside the window. For example, with 20 rows, a window of 10 at
// top 1 and current record 15, top becomes 6. maxTop stops the window from running past the last
// row: with 8 rows it clamps top to 1.
void DataSet::AdjustWindow() {
    const int current = RecNo() < 1 ? 1 : RecNo();
    if (current < windowTop_)
        windowTop_ = current;
    if (current >= windowTop_ + bufferCount_)
        windowTop_ = current - bufferCount_ + 1;
    const int maxTop = qMax(1, TotalRows() - bufferCount_ + 1);
    if (windowTop_ > maxTop)
        windowTop_ = maxTop;
    if (windowTop_ < 1)
        windowTop_ = 1;
}

void DataSet::UpdateBufferCount() {
    int count = 1;
    for (DataSource* s : sources_)
        for (DataLink* l : s->Links())
            count = qMax(count, l->BufferCount());
    bufferCount_ = count;
    if (Active())
        AdjustWindow();
}

int DataSet::WindowRowCount() const {
    if (!Active())
        return 0;
    // For example, 12 rows with top 6 and a window of 10 gives 7 filled rows.
    return qBound(0, TotalRows() - windowTop_ + 1, bufferCount_);
}

int DataSet::ActiveRow() const {
    const int current = RecNo();
    // With no current record this gives 0. Otherwise, for current record 15 and top 6, it gives
    // window row 9.
    return current < 1 ? 0 : current - windowTop_;
}

void DataSet::AfterMove(int oldTop, DataEvent event) {
    AdjustWindow();
    // info carries how many rows the window shifted.
    DataEventNotify(event, nullptr, windowTop_ - oldTop);
    Raise(AfterScroll);
}

void DataSet::CheckBrowseModeForMove() {
    CheckBrowseMode();
}

void DataSet::First() {
    CheckBrowseModeForMove();
    Raise(BeforeScroll);
    const int oldTop = windowTop_;
    if (RecordCount() > 0)
        rs_->moveTo(1);
    bof_ = true;
    eof_ = RecordCount() == 0;
    AfterMove(oldTop, deDataSetChange);
}

void DataSet::Last() {
    CheckBrowseModeForMove();
    Raise(BeforeScroll);
    const int oldTop = windowTop_;
    if (RecordCount() > 0)
        rs_->moveTo(RecordCount());
    eof_ = true;
    bof_ = RecordCount() == 0;
    AfterMove(oldTop, deDataSetChange);
}

void DataSet::Next() {
    MoveBy(1);
}

void DataSet::Prior() {
    MoveBy(-1);
}

int DataSet::MoveBy(int distance) {
    CheckBrowseModeForMove();
    Raise(BeforeScroll);
    // At the end in the direction of travel nothing moves and 0 is returned. BeforeScroll has
    // already been raised, but AfterScroll is not.
    if (!((distance > 0 && !eof_) || (distance < 0 && !bof_)))
        return 0;
    bof_ = eof_ = false;
    const int count = RecordCount();
    const int current = rs_->recordNumber();
    int target = current + distance;
    // The target is clamped to the records. For example, 10 records, current 8 and distance 5 give
    // target 10, set eof_ and return 2.
    if (target > count) {
        target = count;
        eof_ = true;
    }
    if (target < 1) {
        target = 1;
        bof_ = true;
    }
    const int oldTop = windowTop_;
    // If the target is the current record, no event is sent, but AfterScroll is still raised.
    if (target != current) {
        rs_->moveTo(target);
        AdjustWindow();
        DataEventNotify(deDataSetScroll, nullptr, windowTop_ - oldTop);
    }
    Raise(AfterScroll);
    return target - current;
}

void DataSet::SetRecNo(int n) {
    CheckBrowseModeForMove();
    const int count = RecordCount();
    if (count == 0)
        return;
    // The number is clamped to 1..count. The current record itself raises no events.
    n = qBound(1, n, count);
    if (n == rs_->recordNumber())
        return;
    Raise(BeforeScroll);
    const int oldTop = windowTop_;
    rs_->moveTo(n);
    bof_ = eof_ = false;
    AfterMove(oldTop, deDataSetChange);
}

// ---------------------------------------------------------------- bookmarks

Bookmark DataSet::GetBookmark() const {
    // There is no bookmark for a pending insert or an empty data set.
    if (!Active() || state_ == dsInsert || RecordCount() == 0)
        return Bookmark();
    return rs_->bookmark();
}

void DataSet::GotoBookmark(Bookmark bookmark) {
    CheckBrowseModeForMove();
    Raise(BeforeScroll);
    const int oldTop = windowTop_;
    if (!rs_->moveToBookmark(bookmark))
        DatabaseErrorRaise(QStringLiteral("Record not found"));
    bof_ = eof_ = false;
    AfterMove(oldTop, deDataSetChange);
}

bool DataSet::BookmarkValid(Bookmark bookmark) const {
    if (!Active() || !bookmark.isValid())
        return false;
    // The record set is moved to test the bookmark, then moved back to the bookmark that was
    // current.
    const Bookmark current = rs_->bookmark();
    const bool ok = rs_->moveToBookmark(bookmark);
    if (ok && current.isValid())
        rs_->moveToBookmark(current);
    return ok;
}

int DataSet::CompareBookmarks(Bookmark a, Bookmark b) const {
    if (!Active())
        return 0;
    const Bookmark current = rs_->bookmark();
    // Order is decided by record number. A bookmark that is invalid or not found counts as 0 and
    // so sorts before any found one. For example, a found at record 3 and b not found give 1.
    auto position = [&](Bookmark x) {
        return x.isValid() && rs_->moveToBookmark(x) ? rs_->recordNumber() : 0;
    };
    const int pa = position(a), pb = position(b);
    if (current.isValid())
        rs_->moveToBookmark(current);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// ---------------------------------------------------------------- editing

bool DataSet::CanModify() const {
    return Active() && rs_->canModify();
}

void DataSet::CheckCanModify() const {
    if (!CanModify())
        DatabaseErrorRaise(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::BeginInsertAppend() {
    // Any pending edit is posted or cancelled before the new record starts.
    CheckBrowseMode();
    CheckCanModify();
    Raise(BeforeInsert);
    Raise(BeforeScroll);
}

void DataSet::EndInsertAppend() {
    const int oldTop = windowTop_;
    // The buffer starts empty, with every column unchanged.
    buffer_ = QVector<QVariant>(FieldCount());
    changed_ = QVector<bool>(FieldCount(), false);
    bof_ = eof_ = false;
    SetState(dsInsert);
    try {
        // If the OnNewRecord handler throws, the insert is undone: the data set goes back to
        // browse at a valid record and links are told, then the error goes on.
        Raise(OnNewRecord);
    } catch (...) {
        buffer_.clear();
        changed_.clear();
        SetState(dsBrowse);
        SyncFlags();
        AdjustWindow();
        DataEventNotify(deDataSetChange);
        throw;
    }
    // Defaults filled by the handler are no change of the user's.
    modified_ = false;
    AdjustWindow();
    DataEventNotify(deDataSetChange, nullptr, windowTop_ - oldTop);
    Raise(AfterInsert);
    Raise(AfterScroll);
}

void DataSet::Append() {
    BeginInsertAppend();
    EndInsertAppend();
}

void DataSet::Insert() {
    // The record sets add records at the end only; a new record always goes last.
    Append();
}

void DataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    CheckActive();
    // Editing an empty data set starts an insert instead.
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    Raise(BeforeEdit);
    buffer_ = QVector<QVariant>(FieldCount());
    // The buffer starts as a copy of the current record.
    for (int i = 0; i < FieldCount(); ++i)
        buffer_[i] = rs_->value(i);
    changed_ = QVector<bool>(FieldCount(), false);
    SetState(dsEdit);
    DataEventNotify(deRecordChange);
    Raise(AfterEdit);
}

void DataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert)
        DatabaseErrorRaise(QStringLiteral("Dataset not in edit or insert mode"));
    // Links write their controls' pending values into the buffer from this event.
    DataEventNotify(deUpdateRecord);
}

void DataSet::RunPost() {
    // Each try rebuilds the whole write. A failed try is undone by cancelUpdate before OnPostError
    // decides what happens next.
    for (int tries = 1;; ++tries) {
        try {
            // A new record nobody changed after its defaults goes to the store
            // without values, which refuses an empty row: defaults alone are
            // no record.
            const bool blank = state_ == dsInsert && !modified_;
            for (const auto& f : fields_)
                if (!blank && f->Required() && buffer_.value(f->Index()).isNull())
                    DatabaseErrorRaise(
                        QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
            if (state_ == dsInsert) {
                rs_->addNew();
                // A new record writes the values that are set, plus any the user explicitly set to
                // null.
                for (int i = 0; i < FieldCount() && !blank; ++i)
                    if (!buffer_[i].isNull() || changed_[i])
                        rs_->setValue(i, buffer_[i]);
            } else {
                // An edit writes only the columns that were changed.
                for (int i = 0; i < FieldCount(); ++i)
                    if (changed_[i])
                        rs_->setValue(i, buffer_[i]);
            }
            rs_->update();
            return;
        } catch (const DatabaseError& e) {
            if (rs_->editMode() != EditMode::None)
                rs_->cancelUpdate();
            DataAction action = daFail;
            if (OnPostError)
                OnPostError(*this, e, action);
            // daFail, the default, rethrows and daAbort throws AbortError. Any other action
            // retries, up to kMaxPostRetries: the 16th failure rethrows.
            if (action == daAbort)
                throw AbortError();
            if (action == daFail || tries >= kMaxPostRetries)
                throw;
        }
    }
}

void DataSet::Post() {
    // Links write their values before the checks, so BeforePost and the required-field test see
    // them. If RunPost throws, the state and buffer stay as they were.
    UpdateRecord();
    DataEventNotify(deCheckBrowseMode);
    Raise(BeforePost);
    RunPost();
    const int oldTop = windowTop_;
    buffer_.clear();
    changed_.clear();
    SetState(dsBrowse);
    bof_ = eof_ = false;
    // SyncFlags puts the record set on a valid record after the write.
    SyncFlags();
    AdjustWindow();
    DataEventNotify(deDataSetChange, nullptr, windowTop_ - oldTop);
    Raise(AfterPost);
}

void DataSet::Cancel() {
    // Outside Edit and Insert this does nothing.
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DataEventNotify(deCheckBrowseMode);
    Raise(BeforeCancel);
    const int oldTop = windowTop_;
    buffer_.clear();
    changed_.clear();
    SetState(dsBrowse);
    SyncFlags();
    AdjustWindow();
    DataEventNotify(deDataSetChange, nullptr, windowTop_ - oldTop);
    Raise(AfterCancel);
}

void DataSet::Delete() {
    CheckActive();
    // Delete during Edit or Insert only cancels; no stored record is removed.
    if (state_ == dsInsert || state_ == dsEdit) {
        // Deleting a pending record drops the pending change only.
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        DatabaseErrorRaise(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    DataEventNotify(deCheckBrowseMode);
    Raise(BeforeDelete);
    Raise(BeforeScroll);
    const int oldTop = windowTop_;
    // After the delete, SyncFlags finds a valid record if the record set was left without one.
    rs_->deleteRecord();
    bof_ = eof_ = false;
    SyncFlags();
    AdjustWindow();
    DataEventNotify(deDataSetChange, nullptr, windowTop_ - oldTop);
    Raise(AfterDelete);
    Raise(AfterScroll);
}

void DataSet::CheckBrowseMode() {
    CheckActive();
    DataEventNotify(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert) {
        UpdateRecord();
        // An insert holding only the handler's defaults has modified_ false, so here it is
        // cancelled rather than posted.
        if (modified_)
            Post();
        else
            Cancel();
    }
}

// ---------------------------------------------------------------- re-reading

void DataSet::Requery() {
    CheckBrowseMode();
    Raise(BeforeScroll);
    // After requery the data set is back at record 1 with the window at the top, as after Open.
    rs_->requery();
    if (RecordCount() > 0)
        rs_->moveTo(1);
    bof_ = true;
    eof_ = RecordCount() == 0;
    windowTop_ = 1;
    AfterMove(1, deDataSetChange);
}

void DataSet::Resync() {
    CheckBrowseMode();
    // The record set may have been moved directly (a silent return to a
    // bookmark); take its position as the current record.
    bof_ = eof_ = false;
    SyncFlags();
    if (RecordCount() > 0) {
        try {
            rs_->resync();
        } catch (...) {
            // If resync fails, flags and window are still set again and links told before the
            // error goes on.
            SyncFlags();
            AdjustWindow();
            DataEventNotify(deDataSetChange);
            throw;
        }
    }
    AdjustWindow();
    DataEventNotify(deDataSetChange);
}

// ---------------------------------------------------------------- searching and sorting

bool DataSet::Matches(const QVariant& value, const QVariant& key, const Field& field,
                      LocateOptions options) const {
    // A null key matches only a null value. A null value matches no other key.
    if (key.isNull())
        return value.isNull();
    if (value.isNull())
        return false;
    const Qt::CaseSensitivity cs =
        (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (value.typeId() == QMetaType::QString) {
        const QString v = value.toString(), k = key.toString();
        // Text is compared under the options. With loPartialKey, key "Smi" matches "Smith".
        return (options & loPartialKey) ? v.startsWith(k, cs) : v.compare(k, cs) == 0;
    }
    QVariant typed;
    try {
        // Other values are compared after converting the key to the field's column type.
        typed = kx::data::coerceValue(key, field.Column().type);
    } catch (const DatabaseError&) {
        return false; // a key of another type matches nothing
    }
    return kx::data::compareValues(value, typed) == 0;
}

bool DataSet::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options) {
    CheckBrowseMode();
    QList<Field*> fields;
    // Names are split at ';' and trimmed. An unknown name throws through FieldByName.
    for (const QString& name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << FieldByName(name.trimmed());
    if (fields.isEmpty())
        DatabaseErrorRaise(QStringLiteral("No key fields given"));
    QVariantList keys;
    // With one field, a one-element list key is unwrapped. With several fields, the key must be a
    // list of the same length.
    if (fields.size() == 1)
        keys << (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1
                     ? keyValues.toList().first()
                     : keyValues);
    else
        keys = keyValues.toList();
    if (keys.size() != fields.size())
        DatabaseErrorRaise(
            QStringLiteral("The number of key values does not match the key fields"));

    Raise(BeforeScroll);
    const Bookmark start = rs_->bookmark();
    const int count = RecordCount();
    // Records are scanned in order from record 1, and the first full match becomes current.
    for (int n = 1; n <= count; ++n) {
        rs_->moveTo(n);
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i)
            all = Matches(rs_->value(fields[i]->Index()), keys[i], *fields[i], options);
        if (all) {
            const int oldTop = windowTop_;
            bof_ = eof_ = false;
            AfterMove(oldTop, deDataSetChange);
            return true;
        }
    }
    // With no match the record set goes back to where it started, and no AfterScroll is raised.
    if (start.isValid())
        rs_->moveToBookmark(start);
    return false;
}

void DataSet::SetIndexFieldNames(const QString& text) {
    if (Active()) {
        CheckBrowseMode();
        // The new text is stored only after the sort has succeeded. While the data set is closed,
        // it is stored and applied at the next Open.
        rs_->setSort(SortTextFrom(text));
        indexFieldNames_ = text;
        AdjustWindow();
        DataEventNotify(deDataSetChange);
    } else {
        indexFieldNames_ = text;
    }
}

} // namespace kx::dataset
