#include "platform/data/odbc/OdbcServerRecordSet.h"

#include "platform/data/DataError.h"
#include "platform/data/odbc/OdbcRowReader.h"
#include "platform/data/odbc/OdbcSupport.h"

#include <climits>
#include <future>

namespace kx::data {

using namespace odbc;

namespace {

constexpr qint64 kPage = 200;
constexpr qint64 kMaxPage = 12800; // a multiple of kPage
// Bookmarks of added rows start here; below it a bookmark is a cursor position.
constexpr qint64 kAddedBookmarks = qint64(1) << 48;

const char* const kReadOnly =
    "Current Recordset does not support updating. This may be a limitation of the provider, or "
    "of the selected locktype.";

} // namespace

// The cursor's connection, its transaction and the page of rows read last.
struct OdbcServerRecordSet::Cursor {
    explicit Cursor(std::shared_ptr<LinkPool> pool) : links(std::move(pool)), link(links->take()) {
        // Without autocommit the driver opens a transaction, which the
        // cursor lives in.
        SQLRETURN rc = SQLSetConnectAttrW(link->dbc(), SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc)) {
            DataError e = diagnostics(SQL_HANDLE_DBC, link->dbc(),
                                      QStringLiteral("Starting the cursor's transaction failed."));
            links->give(std::move(link), false);
            throw e;
        }
    }
    ~Cursor() {
        settle();
        // The rollback closes the cursor; a connection that cannot roll back
        // is not reused.
        const bool clean = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, link->dbc(), SQL_ROLLBACK));
        links->give(std::move(link), clean);
    }

    // Runs a cursor command; returns the statement for its result.
    std::unique_ptr<Stmt> exec(const QString& sql, const char* what) {
        settle();
        return run(*link, sql, what);
    }
    static std::unique_ptr<Stmt> run(Link& link, const QString& sql, const char* what) {
        try {
            auto st = std::make_unique<Stmt>(link.dbc());
            std::u16string text = wide(sql);
            SQLRETURN rc = SQLExecDirectW(st->h, w(text), SQLINTEGER(text.size()));
            if (rc != SQL_NO_DATA)
                st->ok(rc, what);
            return st;
        } catch (const DataError& e) {
            rethrowNotingLoss(e, link.dbc());
        }
    }
    // Reads every row of st's result into page.
    void read(Stmt& st, const QList<Column>& columns) {
        page.clear();
        page = RowReader(st, link->dbc(), columns).readAll();
    }
    // Starts fetching the rows after the page on a thread of its own, so
    // that the server sends them while this thread reads the page.
    void fetchAhead(qint64 rows, const QList<Column>& columns) {
        auto fetch = [link = link.get(), rows, columns] {
            auto st = run(*link, QStringLiteral("FETCH FORWARD %1 FROM kx_cursor").arg(rows),
                          "Fetching rows");
            return RowReader(*st, link->dbc(), columns).readAll();
        };
        try {
            ahead = std::async(std::launch::async, fetch);
        } catch (const std::system_error&) {
            return; // no thread to spare: the next page is fetched when needed
        }
        aheadStart = pageStart + page.size();
        aheadRows = rows;
        at = -1;
    }
    // Waits for rows fetched ahead and drops them; the connection is then
    // this thread's again.
    void settle() {
        if (!ahead.valid())
            return;
        try {
            const auto rows = ahead.get();
            at = rows.size() == aheadRows ? aheadStart - 1 + aheadRows : -1;
        } catch (const DataError&) {
            at = -1; // the next command reports what went wrong
        }
    }
    // Loads the page holding position p (1-based); pages start at multiples
    // of kPage, so that paging backwards reuses them too. Reading on from the
    // last page makes the next one larger, up to kMaxPage: a walk over every
    // row then costs few round trips.
    void load(qint64 p, const QList<Column>& columns) {
        if (pageStart > 0 && p >= pageStart && p < pageStart + page.size())
            return;
        const qint64 start = (p - 1) / kPage * kPage + 1;
        // Reading on from the last page needs no move (one round trip less).
        const bool prefetched = pageStart > 0 && ahead.valid() && aheadStart == start;
        const bool onward = prefetched || (pageStart > 0 && at == start - 1);
        qint64 rows = onward ? std::min(kMaxPage, qint64(page.size()) * 2) : kPage;
        pageStart = 0;
        if (prefetched) {
            page.clear();
            page = ahead.get();
            rows = aheadRows;
        } else {
            settle();
            const qint64 here = at;
            at = -1;
            if (here != start - 1)
                exec(QStringLiteral("MOVE ABSOLUTE %1 IN kx_cursor").arg(start - 1),
                     "Moving the cursor");
            auto st =
                exec(QStringLiteral("FETCH FORWARD %1 FROM kx_cursor").arg(rows), "Fetching rows");
            read(*st, columns);
        }
        pageStart = start;
        if (page.size() == rows)
            at = start - 1 + rows;
        if (!page.isEmpty())
            seen = std::max(seen, start + page.size() - 1);
        if (page.size() < rows && (!page.isEmpty() || onward))
            total = start + page.size() - 1; // onward, an empty page ends the rows too
        if (onward && page.size() == rows)
            fetchAhead(std::min(kMaxPage, rows * 2), columns);
    }
    // Counts the cursor's rows on the server.
    void count() {
        at = -1;
        exec(QStringLiteral("MOVE ABSOLUTE 0 IN kx_cursor"), "Moving the cursor");
        auto st = exec(QStringLiteral("MOVE FORWARD ALL IN kx_cursor"), "Counting rows");
        SQLLEN n = -1;
        st->ok(SQLRowCount(st->h, &n), "Counting rows");
        total = std::max<qint64>(n, 0);
    }

    std::shared_ptr<LinkPool> links;
    std::unique_ptr<Link> link;
    qint64 pageStart = 0; // position of page's first row; 0 when none is loaded
    QList<QVector<Value>> page;
    qint64 seen = 0;   // the last position known to exist
    qint64 total = -1; // the cursor's rows, once known
    qint64 at = 0;     // rows before the server's cursor position; -1 when not known
    std::future<QList<QVector<Value>>> ahead; // the rows after the page, while a walk goes on
    qint64 aheadStart = 0;
    qint64 aheadRows = 0;
};

OdbcServerRecordSet::OdbcServerRecordSet(std::shared_ptr<LinkPool> links, const QString& sql,
                                         QList<Parameter> inputs, const WriterFactory& makeWriter)
    : sql_(sql.trimmed()), inputs_(std::move(inputs)) {
    while (sql_.endsWith(u';'))
        sql_ = sql_.chopped(1).trimmed();
    // A new connection takes longer than the rest together, so the cursor
    // opens on a thread of its own while the result is described here.
    struct Opened {
        std::unique_ptr<Cursor> cursor;
        std::unique_ptr<Stmt> firstPage;
    };
    auto open = [this, links = std::move(links)] {
        Opened o;
        o.cursor = std::make_unique<Cursor>(links);
        declare(*o.cursor);
        o.firstPage = o.cursor->exec(QStringLiteral("FETCH FORWARD %1 FROM kx_cursor").arg(kPage),
                                     "Fetching rows");
        return o;
    };
    std::future<Opened> opening;
    try {
        opening = std::async(std::launch::async, open);
    } catch (const std::system_error&) {
        opening = std::async(std::launch::deferred, open); // no thread to spare
    }
    try {
        writer_ = makeWriter();
    } catch (...) {
        opening.wait(); // its connection goes back with the result
        throw;
    }
    Opened o = opening.get();
    cursor_ = std::move(o.cursor);
    columns_ = writer_->columns();
    SQLSMALLINT n = 0;
    o.firstPage->ok(SQLNumResultCols(o.firstPage->h, &n), "Describing the result");
    if (n != columns_.size())
        throw DataError(QStringLiteral("The cursor's result has %1 columns instead of %2.")
                            .arg(n)
                            .arg(columns_.size()));
    cursor_->read(*o.firstPage, columns_);
    cursor_->pageStart = 1;
    cursor_->at = cursor_->page.size() == kPage ? kPage : -1;
    cursor_->seen = cursor_->page.size();
    if (cursor_->page.size() < kPage)
        cursor_->total = cursor_->page.size();
}

OdbcServerRecordSet::~OdbcServerRecordSet() = default;

bool OdbcServerRecordSet::declarable(const QString& sql) {
    QString s = sql.trimmed();
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    if (s.contains(u';'))
        return false;
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u'(' || s[i].isSpace()))
        ++i;
    qsizetype j = i;
    while (j < s.size() && s[j].isLetter())
        ++j;
    const QString word = s.mid(i, j - i).toUpper();
    return word == u"SELECT" || word == u"WITH" || word == u"VALUES" || word == u"TABLE";
}

void OdbcServerRecordSet::declare(Cursor& cursor) const {
    Stmt st(cursor.link->dbc());
    QList<Parameter> inputs = inputs_;
    std::vector<Bound> bound;
    execute(st, QStringLiteral("DECLARE kx_cursor SCROLL CURSOR FOR ") + sql_, inputs, bound);
}

qint64 OdbcServerRecordSet::total() const {
    if (cursor_->total < 0)
        cursor_->count();
    return cursor_->total;
}

bool OdbcServerRecordSet::exists(qint64 position) const {
    if (position < 1)
        return false;
    if (cursor_->total >= 0)
        return position <= cursor_->total;
    if (position <= cursor_->seen)
        return true;
    cursor_->load(position, columns_);
    if (position <= cursor_->seen)
        return true;
    return position <= total();
}

bool OdbcServerRecordSet::locate(qint64 n, Slot& slot) const {
    if (n < 1)
        return false;
    // The n-th position not deleted through the set.
    qint64 p = n;
    for (qint64 d : deleted_) {
        if (d > p)
            break;
        ++p;
    }
    if (exists(p)) {
        slot = Slot{p, -1};
        return true;
    }
    qint64 k = n - visibleCursorRows();
    for (std::size_t i = 0; i < added_.size(); ++i)
        if (!addedGone_[i] && --k == 0) {
            slot = Slot{0, int(i)};
            return true;
        }
    return false;
}

const QVector<Value>& OdbcServerRecordSet::rowAt(const Slot& s) const {
    if (s.added >= 0)
        return added_[std::size_t(s.added)];
    auto changed = changed_.find(s.position);
    if (changed != changed_.end())
        return changed->second;
    cursor_->load(s.position, columns_);
    const qint64 i = s.position - cursor_->pageStart;
    if (cursor_->pageStart < 1 || i < 0 || i >= cursor_->page.size())
        throw DataError(QString::fromUtf8(messages::rowDeleted));
    return cursor_->page[i];
}

bool OdbcServerRecordSet::onRecord() const {
    Slot s;
    return locate(cur_, s);
}

OdbcServerRecordSet::Slot OdbcServerRecordSet::currentSlot() const {
    Slot s;
    if (!locate(cur_, s))
        throw DataError(QString::fromUtf8(messages::noCurrentRecord));
    return s;
}

const QVector<Value>& OdbcServerRecordSet::current() const {
    return rowAt(currentSlot());
}

void OdbcServerRecordSet::checkColumn(int col) const {
    if (col < 0 || col >= columns_.size())
        throw DataError(QStringLiteral("Column %1 does not exist.").arg(col));
}

int OdbcServerRecordSet::recordCount() const {
    qint64 n = visibleCursorRows();
    for (bool gone : addedGone_)
        n += gone ? 0 : 1;
    return int(std::min<qint64>(n, INT_MAX));
}

bool OdbcServerRecordSet::bof() const {
    if (mode_ == EditMode::Adding)
        return false;
    Slot s;
    return cur_ < 1 || !locate(1, s);
}

bool OdbcServerRecordSet::eof() const {
    if (mode_ == EditMode::Adding)
        return false;
    Slot s;
    return cur_ >= 1 ? !locate(cur_, s) : !locate(1, s);
}

int OdbcServerRecordSet::recordNumber() const {
    return mode_ != EditMode::Adding && cur_ >= 1 && onRecord() ? int(cur_) : 0;
}

bool OdbcServerRecordSet::moveTo(int n) {
    if (mode_ != EditMode::None)
        update();
    if (n < 1) {
        cur_ = 0;
        return false;
    }
    Slot s;
    if (!locate(n, s)) {
        cur_ = qint64(recordCount()) + 1;
        return false;
    }
    cur_ = n;
    return true;
}

Value OdbcServerRecordSet::value(int col) const {
    checkColumn(col);
    if (mode_ != EditMode::None)
        return buffer_[col];
    return current()[col];
}

Value OdbcServerRecordSet::originalValue(int col) const {
    checkColumn(col);
    if (mode_ == EditMode::Adding)
        return {};
    return current()[col];
}

Bookmark OdbcServerRecordSet::bookmark() const {
    Slot s;
    if (mode_ == EditMode::Adding || cur_ < 1 || !locate(cur_, s))
        return {};
    return Bookmark{s.added >= 0 ? kAddedBookmarks + s.added : s.position};
}

bool OdbcServerRecordSet::moveToBookmark(Bookmark b) {
    if (!b.isValid())
        return false;
    if (b.id < kAddedBookmarks) {
        if (deleted_.count(b.id) || !exists(b.id))
            return false;
    } else {
        const qint64 k = b.id - kAddedBookmarks;
        if (k >= qint64(added_.size()) || addedGone_[std::size_t(k)])
            return false;
    }
    if (mode_ != EditMode::None)
        update();
    qint64 n;
    if (b.id < kAddedBookmarks) {
        n = b.id - qint64(std::distance(deleted_.begin(), deleted_.lower_bound(b.id)));
    } else {
        n = visibleCursorRows() + 1;
        for (qint64 i = 0; i < b.id - kAddedBookmarks; ++i)
            n += addedGone_[std::size_t(i)] ? 0 : 1;
    }
    cur_ = n;
    return true;
}

void OdbcServerRecordSet::requery() {
    cancelUpdate();
    cursor_->settle();
    // A new transaction, so that the cursor sees what was committed since.
    check(SQLEndTran(SQL_HANDLE_DBC, cursor_->link->dbc(), SQL_ROLLBACK), SQL_HANDLE_DBC,
          cursor_->link->dbc(), "Ending the cursor's transaction");
    cursor_->pageStart = 0;
    cursor_->page.clear();
    cursor_->at = -1;
    declare(*cursor_);
    cursor_->at = 0;
    cursor_->seen = 0;
    cursor_->total = -1;
    changed_.clear();
    deleted_.clear();
    added_.clear();
    addedGone_.clear();
    cur_ = 1;
}

void OdbcServerRecordSet::resync() {
    const Slot s = currentSlot();
    QVector<Value> row = rowAt(s);
    if (!writer_->refreshRow(row)) {
        if (s.added >= 0)
            addedGone_[std::size_t(s.added)] = true;
        else
            deleted_.insert(s.position);
        throw DataError(QString::fromUtf8(messages::rowDeleted));
    }
    if (s.added >= 0)
        added_[std::size_t(s.added)] = row;
    else
        changed_[s.position] = row;
}

void OdbcServerRecordSet::setSort(const QString& sortText) {
    if (!sortText.trimmed().isEmpty())
        throw DataError(
            QStringLiteral("Sorting needs a client-side cursor (CursorLocation=Client)."));
}

bool OdbcServerRecordSet::canModify() const {
    return writer_->canModify();
}

void OdbcServerRecordSet::addNew() {
    if (!canModify())
        throw DataError(QString::fromUtf8(kReadOnly));
    if (mode_ != EditMode::None)
        update();
    saved_ = cur_;
    buffer_ = QVector<Value>(columns_.size());
    mode_ = EditMode::Adding;
}

void OdbcServerRecordSet::setValue(int col, const Value& v) {
    checkColumn(col);
    if (!canModify())
        throw DataError(QString::fromUtf8(kReadOnly));
    if (!columns_[col].writable)
        throw DataError(QStringLiteral("Field '%1' cannot be updated.").arg(columns_[col].name));
    Value typed = coerceValue(v, columns_[col].type);
    if (mode_ == EditMode::None) {
        buffer_ = current();
        mode_ = EditMode::Editing;
    }
    buffer_[col] = typed;
}

void OdbcServerRecordSet::update() {
    if (mode_ == EditMode::None)
        return;
    QVector<Value> row = buffer_;
    if (mode_ == EditMode::Adding) {
        const qint64 before = recordCount(); // counts the cursor first, so that a failure
                                             // leaves nothing half done
        writer_->insertRow(row);
        added_.push_back(row);
        addedGone_.push_back(false);
        cur_ = before + 1;
    } else {
        const Slot s = currentSlot();
        writer_->updateRow(rowAt(s), row);
        if (s.added >= 0)
            added_[std::size_t(s.added)] = row;
        else
            changed_[s.position] = row;
    }
    mode_ = EditMode::None;
    buffer_.clear();
}

void OdbcServerRecordSet::cancelUpdate() {
    if (mode_ == EditMode::Adding)
        cur_ = saved_;
    mode_ = EditMode::None;
    buffer_.clear();
}

void OdbcServerRecordSet::deleteRecord() {
    if (mode_ == EditMode::Adding) {
        cancelUpdate();
        return;
    }
    const Slot s = currentSlot();
    writer_->deleteRow(rowAt(s));
    mode_ = EditMode::None;
    buffer_.clear();
    if (s.added >= 0) {
        addedGone_[std::size_t(s.added)] = true;
    } else {
        deleted_.insert(s.position);
        changed_.erase(s.position);
    }
}

} // namespace kx::data
