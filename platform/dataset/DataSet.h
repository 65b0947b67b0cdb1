// The data set: a current record over a record set, with states, edit
// buffer, bookmarks, sorting, locating, events and the data sources that
// show it. See docs/data-sets.md for which operations raise which events.
//
//   DataSet ds;
//   ds.AfterScroll = [&](DataSet&) { ... };
//   ds.OpenWith(connection.openTable("Clients"));
//   for (ds.First(); !ds.Eof(); ds.Next()) use(ds.FieldByName("Name")->AsString());
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/data/RecordSet.h"
#include "platform/dataset/DataSetError.h"
#include "platform/dataset/Field.h"

namespace kx::dataset {

class DataSource;

// Data-set states, numbered; DataSetStateName gives their names.
enum DataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening,
};

// "Inactive", "Browse", "Edit", ... "Opening"; empty for a number outside them.
QString DataSetStateName(int state);

// What a post error handler decides: raise the error, end silently, or post again.
enum DataAction { daFail, daAbort, daRetry };

// Locate options.
enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = int;

using Bookmark = kx::data::Bookmark;

// What reaches the data sources, and through them the data links.
enum DataEvent {
    deFieldChange,     // one field's value changed (info: the field)
    deRecordChange,    // the current record's values changed
    deDataSetChange,   // the whole data set changed (open, requery, sort, post, cancel)
    deDataSetScroll,   // the current record moved (info: rows the window scrolled)
    deLayoutChange,    // the fields changed
    deUpdateRecord,    // controls must write their pending edits to the fields
    deUpdateState,     // the state changed
    deCheckBrowseMode, // a pending edit is about to be posted or cancelled
};

class DataSet {
public:
    using Event = std::function<void(DataSet&)>;
    using PostErrorEvent = std::function<void(DataSet&, const DatabaseError&, DataAction&)>;

    DataSet();
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // Events, in the order docs/data-sets.md lists them per operation.
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event OnNewRecord;
    // Raised when posting fails; the action starts as daFail.
    PostErrorEvent OnPostError;

    // --- opening and closing
    // Where Open() gets its record set from (a table or a statement).
    void SetOpener(std::function<std::shared_ptr<kx::data::RecordSet>()> opener);
    // Opens through the opener; nothing when already open.
    void Open();
    // Takes over a record set: closes, then opens on it.
    void OpenWith(std::shared_ptr<kx::data::RecordSet> recordSet);
    // Discards a pending edit and closes.
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    DataSetState State() const { return state_; }
    // The record set underneath; null while closed.
    kx::data::RecordSet* RecordSet() const { return rs_.get(); }

    // --- fields
    int FieldCount() const { return int(fields_.size()); }
    // Changes whenever the fields are made anew (open, close); never the same
    // for two different sets of fields, of this or any other data set.
    std::uint64_t FieldsVersion() const { return fieldsVersion_; }
    Field* Fields(int index) const;
    // Lookup fields (Field::IsLookup) come after the data fields and are not
    // among Fields(i): they have no column of the record set. Added once,
    // they are made again at every opening. Returns the field while open,
    // else null. Throws DatabaseError when the name is taken.
    Field* AddLookupField(const QString& name, const LookupDefinition& lookup);
    int LookupFieldCount() const { return int(lookupFields_.size()); }
    Field* LookupFields(int index) const;
    // The field with the name (without regard to case), lookup fields too, or null.
    Field* FindField(const QString& name) const;
    // The field with the name; throws DatabaseError "Field 'x' not found".
    Field* FieldByName(const QString& name) const;
    // The value of the named field of the current record.
    QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }

    // --- position
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by up to `distance` records; returns how many it moved.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    // Records of the record set; a pending new record is not counted.
    int RecordCount() const;
    // 1-based number of the current record; 0 when empty; RecordCount() + 1 for a new record.
    int RecNo() const;
    // Goes to record n (clamped to 1..RecordCount); nothing on an empty set.
    void SetRecNo(int n);

    // --- bookmarks (they name a record across sorting and other records' changes)
    Bookmark GetBookmark() const;
    void GotoBookmark(Bookmark bookmark);
    bool BookmarkValid(Bookmark bookmark) const;
    void FreeBookmark(Bookmark& bookmark) { bookmark = Bookmark(); }
    // <0, 0 or >0 by position in the current order; invalid bookmarks first.
    int CompareBookmarks(Bookmark a, Bookmark b) const;

    // --- editing
    bool CanModify() const;
    // True when a field changed since Edit, Insert or Append (defaults excluded).
    bool Modified() const { return modified_; }
    void Append();
    void Insert();
    // Starts editing the current record; on an empty data set, Insert.
    void Edit();
    void Post();
    void Cancel();
    // Deletes the current record; in Insert or Edit state only the pending change is dropped.
    void Delete();
    // Posts a modified pending record, cancels an unmodified one.
    void CheckBrowseMode();
    // Asks the controls to write their pending edits to the fields.
    void UpdateRecord();

    // --- re-reading
    // Runs the source again and goes to the first record.
    void Requery();
    // Reads the current record again from the data store. When the record set
    // underneath was moved directly, its record becomes the current one.
    void Resync();

    // --- searching and sorting
    // Finds the first record whose key fields ("A;B") equal the values (one
    // value, or a list with one per field) and makes it current.
    bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = 0);
    // Sort text handed to the record set: "[Name] ASC,[City] DESC"; ";" may
    // separate fields too. Empty restores the natural order. Keeps the record.
    void SetIndexFieldNames(const QString& text);
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetSort(const QString& text) { SetIndexFieldNames(text); }
    QString Sort() const { return indexFieldNames_; }

    // --- controls
    // Nesting; while disabled, data sources hear nothing. Enabling the last
    // level tells them of a state change and of a data set change.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- for fields, data sources and data links
    QVariant FieldData(const Field& field) const;
    // FieldData as UTF-8 when it is text (null reads as empty); false, out
    // unspecified, for any other value.
    bool FieldTextUtf8(const Field& field, std::string& out) const;
    // The record set while the current record is read from it as stored
    // (browsing, on a record, no other row being read); else null. Column
    // Fields(i)->Index() of it is the field's value. For reading a whole
    // row without asking per field.
    const kx::data::RecordSet* BrowsedRecordSet() const;
    void SetFieldData(Field& field, const QVariant& value);
    void RegisterDataSource(DataSource* source);
    void UnregisterDataSource(DataSource* source);
    // Rows kept for the links (the largest BufferCount of any link).
    void UpdateBufferCount();
    int BufferCount() const { return bufferCount_; }
    // Rows of the window now filled (records, plus a new record).
    int WindowRowCount() const;
    // Index of the current record in the window.
    int ActiveRow() const;
    // Reads come from window row `row` until reset with -1.
    void SetReadRow(int row) {
        readRow_ = row;
        readCacheRec_ = 0;
    }
    int ReadRow() const { return readRow_; }

private:
    void SetState(DataSetState state);
    void DataEventNotify(DataEvent event, Field* field = nullptr, int info = 0);
    void CheckActive() const;
    void CheckBrowseModeForMove();
    void CreateFields();
    void FreeFields();
    void SyncFlags();
    void RunPost();
    void BeginInsertAppend();
    void EndInsertAppend();
    void AdjustWindow();
    int TotalRows() const;
    void Raise(const Event& event) {
        if (event)
            event(*this);
    }
    void CheckCanModify() const;
    void AfterMove(int oldTop, DataEvent event);
    bool Matches(const QVariant& value, const QVariant& key, const Field& field,
                 LocateOptions options) const;

    std::shared_ptr<kx::data::RecordSet> rs_;
    std::function<std::shared_ptr<kx::data::RecordSet>()> opener_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::pair<QString, LookupDefinition>> lookupDefs_;
    std::vector<std::unique_ptr<Field>> lookupFields_;
    std::uint64_t fieldsVersion_ = 0;
    void NewFieldsVersion();
    DataSetState state_ = dsInactive;
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    QVector<QVariant> buffer_; // edit buffer in Edit and Insert state
    QVector<bool> changed_;    // columns assigned since Edit or Insert
    QString indexFieldNames_;
    int disableCount_ = 0;
    DataSetState disableState_ = dsInactive;
    DataEvent enableEvent_ = deDataSetChange;
    QList<DataSource*> sources_;
    int bufferCount_ = 1;
    int windowTop_ = 1; // record number of window row 0
    int readRow_ = -1;
    // The values of the read row's record, fetched once for all its fields;
    // record number 0 when none. Dropped whenever the read row or any data changes.
    mutable int readCacheRec_ = 0;
    mutable QVector<QVariant> readCache_;
    bool inPost_ = false;
};

} // namespace kx::dataset
