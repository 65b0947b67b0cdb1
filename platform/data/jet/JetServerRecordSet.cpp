/*
 * Server-side cursor over a SqliteQueryStore that keeps only rowids in memory. A scan statement
 * selects the store's kx_rowid column from its SQL and is stepped lazily by ensure, only as far as
 * a position, count or bookmark lookup needs; the current row is then read by rowid on demand and
 * kept in row_ while loaded_ equals cur_. Edits and new rows collect in buffer_ and reach the
 * store only on update, and moving while an edit is pending commits it first.
 */
#include "platform/data/jet/JetServerRecordSet.h"

#include "platform/data/DataError.h"
#include "platform/data/jet/RowidRuns.h"
#include "platform/data/jet/SqliteEngine.h"
#include "platform/data/jet/SqliteQueryStore.h"

#include <climits>

namespace kx::data {

namespace {

// The rowids seen so far, and the current row read again by its rowid.
class ServerRecordSet : public RecordSet {
public:
    explicit ServerRecordSet(std::unique_ptr<SqliteQueryStore> store)
        : store_(std::move(store)), columns_(store_->columns()) {
        // Callers never see the rowid column, but buffers for new rows keep a slot for it.
        columns_.removeLast(); // the hidden rowid
        restart();
    }

    CursorLocation cursorLocation() const override { return CursorLocation::Server; }
    const QList<Column>& columns() const override { return columns_; }

    // Counting steps the scan to its end, so a large result is read in full here.
    int recordCount() const override {
        // Reading every rowid to the end also ends the read, so that other
        // connections may write while the rows are looked at.
        ensure(INT_MAX);
        return int(keys_.size());
    }
    bool bof() const override {
        if (mode_ == EditMode::Adding)
            return false;
        // ensure(1) reads one rowid just to learn whether the result is empty.
        return cur_ < 0 || (ensure(1), keys_.empty());
    }
    bool eof() const override {
        if (mode_ == EditMode::Adding)
            return false;
        // Reads rowids up to the current position, at least one, to tell whether cur_ is past the
        // last row.
        ensure(std::size_t(std::max(cur_, 0)) + 1);
        return cur_ >= int(keys_.size()) || keys_.empty();
    }
    int recordNumber() const override { return onRecord() ? cur_ + 1 : 0; }

    bool moveTo(int n) override {
        if (mode_ != EditMode::None)
            update();
        // Out-of-range positions leave cur_ before the first row or one past the last, so bof or
        // eof turns true; with 3 rows, moveTo(5) sets cur_ to 3.
        if (n < 1) {
            cur_ = -1;
            return false;
        }
        ensure(std::size_t(n));
        if (n > int(keys_.size())) {
            cur_ = int(keys_.size());
            return false;
        }
        cur_ = n - 1;
        return true;
    }

    Value value(int col) const override {
        checkColumn(col);
        // While editing or adding, the buffer is read, so pending values show.
        if (mode_ != EditMode::None)
            return buffer_[col];
        return current()[col];
    }
    Value originalValue(int col) const override {
        checkColumn(col);
        if (mode_ == EditMode::Adding)
            return {};
        return current()[col];
    }

    Bookmark bookmark() const override {
        return onRecord() && mode_ != EditMode::Adding ? Bookmark{keys_[std::size_t(cur_)]}
                                                       : Bookmark{};
    }
    bool moveToBookmark(Bookmark b) override {
        if (!b.isValid())
            return false;
        for (;;) {
            // When the rowid is not known yet, 4096 more are read and the search repeats until the
            // scan ends.
            if (const auto at = keys_.find(b.id)) {
                // A pending edit is committed only once the bookmark is found; a failed lookup
                // leaves it pending.
                if (mode_ != EditMode::None)
                    update();
                cur_ = int(*at);
                return true;
            }
            if (done_)
                return false;
            ensure(keys_.size() + 4096);
        }
    }

    void requery() override {
        // A pending edit is dropped, not saved, before the scan starts over.
        cancelUpdate();
        restart();
    }
    void resync() override {
        if (!onRecord())
            throw DataError(QString::fromUtf8(messages::noCurrentRecord));
        // Clearing loaded_ makes the next read fetch the row again; if it is gone, its rowid is
        // dropped so the position moves on to the following row.
        loaded_ = -1;
        QVector<Value> row;
        if (!store_->readByRowid(keys_[std::size_t(cur_)], row)) {
            keys_.erase(std::size_t(cur_));
            throw DataError(QString::fromUtf8(messages::rowDeleted));
        }
    }

    void setSort(const QString& sortText) override {
        // Only an empty sort is accepted.
        if (!sortText.trimmed().isEmpty())
            throw DataError(
                QStringLiteral("Sorting needs a client-side cursor (CursorLocation=Client)."));
    }
    QString sort() const override { return {}; }

    bool canModify() const override { return store_->canModify(); }
    EditMode editMode() const override { return mode_; }

    void addNew() override {
        if (mode_ != EditMode::None)
            update();
        if (!canModify())
            store_->insertRow(buffer_); // throws the read-only message
        // The position is kept so that cancelling the add can return to it.
        saved_ = cur_;
        // One slot more than the visible columns, holding the rowid that insertRow fills in.
        buffer_ = QVector<Value>(columns_.size() + 1);
        mode_ = EditMode::Adding;
    }
    void setValue(int col, const Value& v) override {
        checkColumn(col);
        if (!columns_[col].writable)
            throw DataError(
                QStringLiteral("Field '%1' cannot be updated.").arg(columns_[col].name));
        Value typed = coerceValue(v, columns_[col].type);
        // The first change copies the current row into the buffer and starts an edit.
        if (mode_ == EditMode::None) {
            buffer_ = current();
            mode_ = EditMode::Editing;
        }
        buffer_[col] = typed;
    }
    void update() override {
        if (mode_ == EditMode::None)
            return;
        QVector<Value> row = buffer_;
        if (mode_ == EditMode::Adding) {
            ensure(INT_MAX); // the new row must not turn up in the scan as well
            store_->insertRow(row);
            // The new rowid from the buffer's last slot is appended, so the new row becomes the
            // last position.
            keys_.push_back(row.back().toLongLong());
            cur_ = int(keys_.size()) - 1;
        } else {
            // The store gets both the row as read and the edited one.
            store_->updateRow(current(), row);
        }
        // The row is read again from the store on its next use.
        loaded_ = -1;
        mode_ = EditMode::None;
        buffer_.clear();
    }
    void cancelUpdate() override {
        // Cancelling an add returns to where addNew was called.
        if (mode_ == EditMode::Adding)
            cur_ = saved_;
        mode_ = EditMode::None;
        buffer_.clear();
    }
    void deleteRecord() override {
        if (mode_ == EditMode::Adding) {
            cancelUpdate();
            return;
        }
        store_->deleteRow(current());
        mode_ = EditMode::None;
        // Removing the rowid moves the following row into the current position.
        keys_.erase(std::size_t(cur_));
        loaded_ = -1;
    }

private:
    std::unique_ptr<SqliteQueryStore> store_;
    QList<Column> columns_;
    mutable std::unique_ptr<SqliteStmt> scan_;
    // Rowids in scan order; a row's index here is its position.
    mutable RowidRuns keys_;
    mutable bool done_ = false;
    int cur_ = -1;
    // Position whose row is in row_, or -1 when none is.
    mutable int loaded_ = -1;
    mutable QVector<Value> row_;
    EditMode mode_ = EditMode::None;
    QVector<Value> buffer_;
    // Position to return to when an add is cancelled.
    int saved_ = -1;

    void restart() {
        // Only the rowids are stepped through; the engine then leaves the
        // other columns undecoded.
        scan_ = std::make_unique<SqliteStmt>(
            store_->db(), QStringLiteral("SELECT \"kx_rowid\" FROM (%1)").arg(store_->sql()));
        bindTo(*scan_);
        keys_.clear();
        done_ = false;
        loaded_ = -1;
        // A fresh scan starts on the first position, before anything is read.
        cur_ = 0;
    }
    void bindTo(SqliteStmt& stmt) const {
        // Binds stop at whichever runs out first, the stored values or the statement's
        // placeholders.
        for (int i = 0; i < store_->binds().size() && i < stmt.parameterCount(); ++i)
            stmt.bind(i + 1, store_->binds()[i]);
    }
    // Reads rowids until n are known or the result ends.
    void ensure(std::size_t n) const {
        while (!done_ && keys_.size() < n) {
            if (scan_->step()) {
                keys_.push_back(scan_->int64(0));
            } else {
                done_ = true;
                scan_.reset(); // ends the read
            }
        }
    }
    bool onRecord() const {
        // Reads just enough rowids to know whether the current position exists.
        return cur_ >= 0 && (ensure(std::size_t(cur_) + 1), cur_ < int(keys_.size()));
    }
    void checkColumn(int col) const {
        if (col < 0 || col >= columns_.size())
            throw DataError(QStringLiteral("Column %1 does not exist.").arg(col));
    }
    const QVector<Value>& current() const {
        if (!onRecord())
            throw DataError(QString::fromUtf8(messages::noCurrentRecord));
        // The row is read by rowid only when the position changed or the cache was cleared.
        if (loaded_ != cur_) {
            if (!store_->readByRowid(keys_[std::size_t(cur_)], row_))
                throw DataError(QString::fromUtf8(messages::rowDeleted));
            loaded_ = cur_;
        }
        return row_;
    }
};

} // namespace

std::unique_ptr<RecordSet> openJetServerRecordSet(std::unique_ptr<SqliteQueryStore> store) {
    return std::make_unique<ServerRecordSet>(std::move(store));
}

} // namespace kx::data
