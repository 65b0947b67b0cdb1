// The ODBC provider's server-side cursor, for data stores that can keep one
// open (PostgreSQL): the query runs as a scrollable cursor on a connection of
// the record set's own, in a transaction of its own, and rows are fetched a
// page at a time as they are visited. Only the current page and the rows
// changed through the set are held, so a table of any size opens in
// near-constant time and memory.
//
// Edits go through a RowStore on the main connection; the cursor reads a
// snapshot taken when it was declared, so changed, deleted and added rows are
// kept beside it and shown in its place. Sorting needs a client cursor.
#pragma once

#include "platform/data/Parameter.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RowStore.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kx::data {

namespace odbc {
class LinkPool;
}

class OdbcServerRecordSet : public RecordSet {
public:
    // Describes the result on the main connection and makes the store that
    // writes changes back there.
    using WriterFactory = std::function<std::unique_ptr<RowStore>()>;

    // Takes a connection from links, declares a cursor for sql with inputs
    // bound to its markers and reads the first page; makeWriter runs
    // meanwhile, on this thread. Throws DataError with the driver's text.
    OdbcServerRecordSet(std::shared_ptr<odbc::LinkPool> links, const QString& sql,
                        QList<Parameter> inputs, const WriterFactory& makeWriter);
    // Rolls back the cursor's transaction and gives the connection back.
    ~OdbcServerRecordSet() override;

    // Whether sql is one query a cursor can be declared for (SELECT, WITH,
    // VALUES or TABLE, without a second statement).
    static bool declarable(const QString& sql);

    CursorLocation cursorLocation() const override { return CursorLocation::Server; }
    const QList<Column>& columns() const override { return columns_; }
    int recordCount() const override;
    bool bof() const override;
    bool eof() const override;
    int recordNumber() const override;
    bool moveTo(int n) override;
    Value value(int col) const override;
    Value originalValue(int col) const override;
    Bookmark bookmark() const override;
    bool moveToBookmark(Bookmark b) override;
    void requery() override;
    void resync() override;
    void setSort(const QString& sortText) override;
    QString sort() const override { return {}; }
    bool canModify() const override;
    EditMode editMode() const override { return mode_; }
    void addNew() override;
    void setValue(int col, const Value& v) override;
    void update() override;
    void cancelUpdate() override;
    void deleteRecord() override;
    using RecordSet::setValue;
    using RecordSet::value;

private:
    struct Cursor;
    // Where record n lives: a cursor position (1-based) or an added row.
    struct Slot {
        qint64 position = 0; // 0 for an added row
        int added = -1;
    };

    bool locate(qint64 n, Slot& slot) const;
    bool exists(qint64 position) const;
    qint64 total() const;
    qint64 visibleCursorRows() const { return total() - qint64(deleted_.size()); }
    // The row at s, valid until the set next reads or changes rows.
    const QVector<Value>& rowAt(const Slot& s) const;
    const QVector<Value>& current() const;
    Slot currentSlot() const;
    bool onRecord() const;
    void checkColumn(int col) const;
    void declare(Cursor& cursor) const;

    QString sql_;
    QList<Parameter> inputs_;
    std::unique_ptr<Cursor> cursor_;
    std::unique_ptr<RowStore> writer_;
    QList<Column> columns_;

    std::map<qint64, QVector<Value>> changed_; // rows as written or re-read, by position
    std::set<qint64> deleted_;                 // positions deleted through the set
    std::vector<QVector<Value>> added_;        // rows added through the set
    std::vector<bool> addedGone_;              // added rows deleted again

    qint64 cur_ = 1; // record number; 0 is BOF, beyond the last is EOF
    EditMode mode_ = EditMode::None;
    QVector<Value> buffer_;
    qint64 saved_ = 0;
};

} // namespace kx::data
