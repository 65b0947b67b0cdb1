// A record set: the rows of a query, a table or a schema rowset, with a
// current record, bookmarks, sorting and (for a single-table result)
// insert, update and delete written through to the data store.
//
// Positions: BOF is before the first record, EOF after the last; an empty
// record set is both. Record numbers count from 1 in the current sort order.
// Every failing operation throws DataError and leaves the position unchanged.
#pragma once

#include "platform/data/DataType.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::data {

// Client: every row fetched into memory when the set opens (the default).
// Server: rows read from the data store as they are visited.
enum class CursorLocation { Server = 0, Client = 1 };

// Names one row of one record set for as long as the set lives; unaffected
// by sorting, inserts and deletes of other rows. After a requery a bookmark
// names the row at the same place in the fetch order.
struct Bookmark {
    std::int64_t id = -1;
    bool isValid() const { return id >= 0; }
    friend bool operator==(Bookmark, Bookmark) = default;
};

enum class EditMode { None, Editing, Adding };

class RecordSet {
public:
    virtual ~RecordSet();

    virtual CursorLocation cursorLocation() const = 0;
    virtual const QList<Column>& columns() const = 0;
    int columnCount() const { return int(columns().size()); }
    // Index of the column named name (compared without regard to case), or -1.
    int columnIndex(const QString& name) const;

    // Number of records, pending added record excluded.
    virtual int recordCount() const = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    // 1-based number of the current record; 0 at BOF, EOF or when empty.
    virtual int recordNumber() const = 0;
    // Makes record n current (1-based); outside 1..recordCount it moves to
    // BOF (n < 1) or EOF (n > count) and returns false.
    virtual bool moveTo(int n) = 0;
    void moveFirst() { moveTo(1); }
    void moveLast() { moveTo(recordCount()); }
    // Moves by one record; beyond the ends it stops at BOF or EOF.
    void moveNext();
    void movePrevious();

    // The current record's value of column col, including pending edits.
    // Throws DataError without a current record.
    virtual Value value(int col) const = 0;
    Value value(const QString& column) const;
    // The value as read from the data store, before pending edits.
    virtual Value originalValue(int col) const = 0;
    // Puts the current record's value of column col into out as UTF-8 (null
    // reads as empty) and returns true when that value is text; false, with
    // out unspecified, for any other value. Lets wide rows be read without
    // building a Value per column. Throws like value().
    virtual bool textUtf8(int col, std::string& out) const;
    // Like textUtf8, but view shows the bytes where the record set keeps
    // them, valid until the set next moves or changes; false when no such
    // view exists (then ask textUtf8). Throws like value().
    virtual bool textView(int col, std::string_view& view) const;
    // The current record's values in views as textView gives them, one per
    // column, read in one pass: a value that is no text gets a view whose
    // data() is null (null reads as an empty, non-null view). False, with
    // views unspecified, when no such views exist (then ask per column).
    virtual bool rowTextViews(std::vector<std::string_view>& views) const;

    virtual Bookmark bookmark() const = 0;
    // Makes the bookmarked record current; false when it no longer exists.
    virtual bool moveToBookmark(Bookmark b) = 0;

    // Re-runs the source; keeps the sort text and moves to the first record.
    virtual void requery() = 0;
    // Reads the current record again from the data store. Throws
    // messages::rowDeleted when it is gone there.
    virtual void resync() = 0;

    // Sort text such as "[Name] ASC,[City] DESC" (brackets optional, ASC the
    // default). Stable, by the columns' types, nulls first, texts without
    // regard to case. The empty text restores the fetch order. The current
    // record stays current. Throws DataError for an unknown column.
    virtual void setSort(const QString& sortText) = 0;
    virtual QString sort() const = 0;

    // Whether update/addNew/deleteRecord may be used.
    virtual bool canModify() const = 0;
    virtual EditMode editMode() const = 0;
    // Starts a new record after the last one; it becomes current with null
    // values until update() or cancelUpdate().
    virtual void addNew() = 0;
    // Changes a value of the current or new record (starts editing).
    virtual void setValue(int col, const Value& v) = 0;
    void setValue(const QString& column, const Value& v);
    // Writes the pending edit or new record to the data store and reads it
    // back (AutoInc values and defaults show). On failure the edit stays
    // pending.
    virtual void update() = 0;
    // Drops pending edits; a pending new record disappears.
    virtual void cancelUpdate() = 0;
    // Deletes the current record from the data store and the set; the
    // record after it becomes current (EOF when it was the last).
    virtual void deleteRecord() = 0;
};

} // namespace kx::data
