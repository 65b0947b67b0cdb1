/*
 * Keeps a record set's rows in memory, each encoded as a compact byte string inside shared chunks,
 * with the cursor, sort, bookmark and edit-buffer logic working over them. Rows arrive either from
 * a RowStore, whose fetch streams values through Loader straight into the encoding, or from lists
 * of values appended one by one. A row's id is its index in rows and serves as its bookmark; order
 * lists the visible ids in sort order, and cur indexes order. Edits go into a buffer of decoded
 * values; update writes them to the store first and then back into the encoding.
 */
#include "platform/data/ClientRecordSet.h"

#include "platform/data/Currency.h"
#include "platform/data/DataError.h"
#include "platform/data/SortText.h"

#include <QDateTime>
#include <QStringEncoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace kx::data {

namespace {

// Rows are kept encoded, one byte string each, in large chunks: a tag byte per
// value followed by its payload. This keeps a million rows near the size of
// the database file instead of a QVariant (and a heap block) per value.
enum Tag : unsigned char {
    tNull,
    tInt,
    tLong,
    tDouble,
    tCurrency,
    tFalse,
    tTrue,
    tText,
    tBytes,
    tDateTime,
    tDate,
    tTime,
    tOther,
};

// Little-endian base 128: seven bits per byte, with the high bit set on every byte but the last.
// For example, 300 is written as 0xAC 0x02.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Zigzag maps signed values to unsigned ones so that small negatives stay short: 0 becomes 0, -1
// becomes 1, 1 becomes 2 and -2 becomes 3.
std::uint64_t zig(std::int64_t v) {
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}
std::int64_t unzig(std::uint64_t v) {
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

// Reads back what putVarint wrote and advances p past it. p must point into an encoding made here,
// since reading stops only at the first byte without its high bit.
std::uint64_t getVarint(const char*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    while (true) {
        unsigned char b = static_cast<unsigned char>(*p++);
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

// Writes one tag byte and then the payload for v. The tag is the only type information kept, so
// reading a value back needs no column types.
void encodeValue(std::string& out, const Value& v) {
    if (v.isNull()) {
        out.push_back(char(tNull));
        return;
    }
    switch (v.typeId()) {
    // The narrow integer types share tInt and read back as int. Long, the unsigned types and the
    // 64-bit types use tLong and read back as qlonglong.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.push_back(char(tInt));
        putVarint(out, zig(v.toInt()));
        return;
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out.push_back(char(tLong));
        putVarint(out, zig(v.toLongLong()));
        return;
    case QMetaType::Double:
    // A float is widened to double and stored as its 8 raw bytes in the host's byte order.
    case QMetaType::Float: {
        out.push_back(char(tDouble));
        double d = v.toDouble();
        char b[8];
        std::memcpy(b, &d, 8);
        out.append(b, 8);
        return;
    }
    case QMetaType::Bool:
        out.push_back(char(v.toBool() ? tTrue : tFalse));
        return;
    case QMetaType::QString: {
        // Encoded in place: no temporary string per value.
        const QString& s = *static_cast<const QString*>(v.constData());
        out.push_back(char(tText));
        // A string shorter than 42 UTF-16 units encodes to at most 123 UTF-8 bytes, at three per
        // unit, so its length fits one varint byte. That lets it be encoded straight into out,
        // with the unused tail cut off afterwards. For example, 10 ASCII characters reserve 31
        // bytes and keep 11.
        if (s.size() < 128 / 3) {
            const std::size_t at = out.size();
            out.resize(at + 1 + std::size_t(s.size()) * 3);
            QStringEncoder utf8(QStringEncoder::Utf8);
            char* end = utf8.appendToBuffer(&out[at + 1], s);
            out[at] = char(end - &out[at + 1]); // fits one varint byte
            out.resize(std::size_t(end - out.data()));
            return;
        }
        QByteArray u = s.toUtf8();
        putVarint(out, std::uint64_t(u.size()));
        out.append(u.constData(), std::size_t(u.size()));
        return;
    }
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        out.push_back(char(tBytes));
        putVarint(out, std::uint64_t(b.size()));
        out.append(b.constData(), std::size_t(b.size()));
        return;
    }
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        out.push_back(char(tDateTime));
        // A date-time is stored as its Julian day plus milliseconds since midnight; no time zone
        // or offset is stored.
        putVarint(out, zig(dt.date().toJulianDay()));
        putVarint(out, std::uint64_t(dt.time().msecsSinceStartOfDay()));
        return;
    }
    case QMetaType::QDate:
        out.push_back(char(tDate));
        putVarint(out, zig(v.toDate().toJulianDay()));
        return;
    case QMetaType::QTime:
        out.push_back(char(tTime));
        putVarint(out, std::uint64_t(v.toTime().msecsSinceStartOfDay()));
        return;
    default:
        break;
    }
    // Currency is a user type, so it is tested only after the switch over built-in types. It is
    // stored as its whole units.
    if (v.userType() == qMetaTypeId<Currency>()) {
        out.push_back(char(tCurrency));
        putVarint(out, zig(v.value<Currency>().units()));
        return;
    }
    // Anything else travels as text.
    QByteArray u = v.toString().toUtf8();
    out.push_back(char(tOther));
    putVarint(out, std::uint64_t(u.size()));
    out.append(u.constData(), std::size_t(u.size()));
}

// The inverse of encodeValue, advancing p past the value. tOther comes back as text, and an
// unknown tag yields null after consuming only the tag byte.
Value decodeValue(const char*& p) {
    auto tag = Tag(static_cast<unsigned char>(*p++));
    switch (tag) {
    case tNull:
        return {};
    case tInt:
        return int(unzig(getVarint(p)));
    case tLong:
        return qlonglong(unzig(getVarint(p)));
    case tDouble: {
        double d;
        std::memcpy(&d, p, 8);
        p += 8;
        return d;
    }
    case tCurrency:
        return QVariant::fromValue(Currency::fromUnits(unzig(getVarint(p))));
    case tFalse:
        return false;
    case tTrue:
        return true;
    case tText:
    case tOther: {
        auto n = qsizetype(getVarint(p));
        QString s = QString::fromUtf8(p, n);
        p += n;
        return s;
    }
    case tBytes: {
        auto n = qsizetype(getVarint(p));
        QByteArray b(p, n);
        p += n;
        return b;
    }
    case tDateTime: {
        QDate d = QDate::fromJulianDay(unzig(getVarint(p)));
        QTime t = QTime::fromMSecsSinceStartOfDay(int(getVarint(p)));
        return makeDateTime(d, t);
    }
    case tDate:
        return QDate::fromJulianDay(unzig(getVarint(p)));
    case tTime:
        return QTime::fromMSecsSinceStartOfDay(int(getVarint(p)));
    }
    return {};
}

// Advances p past one value by reading only its lengths, so a column can be found without decoding
// the values before it.
void skipValue(const char*& p) {
    auto tag = Tag(static_cast<unsigned char>(*p++));
    switch (tag) {
    case tInt:
    case tLong:
    case tCurrency:
    case tDate:
    case tTime:
        getVarint(p);
        return;
    case tDouble:
        p += 8;
        return;
    case tText:
    case tOther:
    case tBytes: {
        auto n = getVarint(p);
        p += n;
        return;
    }
    case tDateTime:
        getVarint(p);
        getVarint(p);
        return;
    default:
        return;
    }
}

// Marks a row's slot as deleted. The row keeps its id, so ids of later rows do not shift, but
// applySort leaves it out of order.
constexpr std::uint32_t kDeleted = 0xffffffffu;
// Chunks grow from small (a set of a few rows stays small) to large; the
// large ones ask for huge pages, which spares a page fault per 4 KiB when a
// big result loads.
constexpr std::size_t kFirstChunk = 16u << 10;
constexpr std::size_t kChunk = 2u << 20;

struct FreeChunk {
    void operator()(char* p) const { std::free(p); }
};
using ChunkPtr = std::unique_ptr<char[], FreeChunk>;

// Only full 2 MiB chunks are taken with aligned_alloc, whose size here is a multiple of its
// alignment. Smaller chunks and oversized single rows use malloc. Both kinds are released by
// FreeChunk through free.
ChunkPtr allocateChunk(std::size_t n) {
    void* p = nullptr;
    if (n == kChunk) {
        p = std::aligned_alloc(kChunk, kChunk);
        if (p)
            madvise(p, kChunk, MADV_HUGEPAGE); // a hint; without it, plain pages
    } else {
        p = std::malloc(n);
    }
    if (!p)
        throw std::bad_alloc();
    return ChunkPtr(static_cast<char*>(p));
}

// Where a row's encoding starts: an index into chunks and a byte offset within that chunk. A chunk
// equal to kDeleted marks a deleted row.
struct Slot {
    std::uint32_t chunk;
    std::uint32_t offset;
};

} // namespace

struct ClientRecordSet::Impl {
    std::unique_ptr<RowStore> store;
    QList<Column> columns; // visible ones
    int total = 0;         // visible + hidden values per row

    std::vector<ChunkPtr> chunks;
    std::size_t used = 0;     // in the last chunk
    std::size_t capacity = 0; // of the last chunk
    std::vector<Slot> rows;   // by bookmark id
    std::vector<std::int32_t> order;
    // indexPositions rebuilds posOf lazily whenever posDirty is set, so every change to order must
    // set posDirty.
    mutable std::vector<std::int32_t> posOf; // id -> index in order, -1 if not there
    mutable bool posDirty = true;
    int cur = -1; // index into order; -1 is BOF, order.size() is EOF

    QString sortText;
    std::vector<SortKey> sortKeys;

    EditMode mode = EditMode::None;
    // buffer holds the decoded values of the record being edited or added, sized to total so
    // hidden values travel with it. savedCur is the cursor before addNew; scratch is the reused
    // encoding buffer.
    QVector<Value> buffer;
    int savedCur = -1;
    std::string scratch;

    int count() const { return int(order.size()); }
    bool onRecord() const { return cur >= 0 && cur < count(); }

    // Fetches every row from the store.
    void load();
    // Encodes all total values into scratch and stores them. The new id is the next index in rows
    // and is never reused until clearRows.
    std::int32_t append(const Value* vals) {
        scratch.clear();
        for (int i = 0; i < total; ++i)
            encodeValue(scratch, vals[i]);
        rows.push_back(store_(scratch));
        return std::int32_t(rows.size() - 1);
    }
    void replace(std::int32_t id, const Value* vals) {
        // The offset table belongs to the old encoding of id, so it is dropped before the row is
        // rewritten to a new slot.
        if (id == offsetsOf)
            offsetsOf = -1;
        scratch.clear();
        for (int i = 0; i < total; ++i)
            encodeValue(scratch, vals[i]);
        rows[std::size_t(id)] = store_(scratch);
    }
    Slot store_(const std::string& bytes) {
        std::size_t n = bytes.size();
        if (n > kChunk) {
            // A row of its own; the next small row opens a fresh chunk.
            chunks.push_back(allocateChunk(n));
            std::memcpy(chunks.back().get(), bytes.data(), n);
            used = capacity = 0;
            return {std::uint32_t(chunks.size() - 1), 0};
        }
        // When the row does not fit, a new chunk twice the size of the last is opened, between 16
        // KiB and 2 MiB: 16, 32, 64 and so on. The unused tail of the old chunk stays empty, and a
        // chunk size reset by an oversized row starts again at 16 KiB.
        if (used + n > capacity) {
            capacity = std::min(kChunk, std::max(kFirstChunk, capacity * 2));
            while (capacity < n) // n <= kChunk, a multiple of kFirstChunk
                capacity *= 2;
            chunks.push_back(allocateChunk(capacity));
            used = 0;
        }
        Slot s{std::uint32_t(chunks.size() - 1), std::uint32_t(used)};
        std::memcpy(chunks.back().get() + used, bytes.data(), n);
        used += n;
        return s;
    }
    // Rows are never split across chunks, so one pointer reaches a row's whole encoding.
    const char* data(std::int32_t id) const {
        const Slot& s = rows[std::size_t(id)];
        return chunks[s.chunk].get() + s.offset;
    }
    // Where each value of one row starts, for the row read value by value
    // (the current record): without it reading every field of a wide row
    // costs the square of its width.
    mutable std::int32_t offsetsOf = -1;
    mutable std::vector<std::uint32_t> offsets;

    // Where value col of row id starts in its encoding.
    const char* locate(std::int32_t id, int col) const {
        const char* start = data(id);
        if (id == offsetsOf)
            return start + offsets[std::size_t(col)];
        const char* p = start;
        // Columns before 8 are found by skipping values. From column 8 on, the row's full offset
        // table is built once and kept under offsetsOf, so each later field of the same row costs
        // one lookup.
        if (col < 8) { // near the start: no table needed
            for (int i = 0; i < col; ++i)
                skipValue(p);
            return p;
        }
        offsets.resize(std::size_t(total));
        for (int i = 0; i < total; ++i) {
            offsets[std::size_t(i)] = std::uint32_t(p - start);
            skipValue(p);
        }
        offsetsOf = id;
        return start + offsets[std::size_t(col)];
    }
    Value valueOf(std::int32_t id, int col) const {
        const char* p = locate(id, col);
        return decodeValue(p);
    }
    // Decodes all total values, hidden ones included, in storage order.
    QVector<Value> rowOf(std::int32_t id) const {
        QVector<Value> r;
        r.reserve(total);
        const char* p = data(id);
        for (int i = 0; i < total; ++i)
            r.push_back(decodeValue(p));
        return r;
    }
    std::int32_t currentId() const { return order[std::size_t(cur)]; }
    void indexPositions() const {
        if (!posDirty)
            return;
        // Sized to every id, so deleted ids and ids not in order map to -1.
        posOf.assign(rows.size(), -1);
        for (std::size_t i = 0; i < order.size(); ++i)
            posOf[std::size_t(order[i])] = std::int32_t(i);
        posDirty = false;
    }
    // Frees every chunk and forgets every id, so the next load numbers rows from 0 again.
    void clearRows() {
        offsetsOf = -1;
        chunks.clear();
        used = capacity = 0;
        rows.clear();
        order.clear();
        posDirty = true;
    }
    // Rebuilds order from every non-deleted id in id order, then sorts it by the keys, decoding
    // values through valueOf. With no keys, the order is load and append order.
    void applySort() {
        order.clear();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].chunk != kDeleted)
                order.push_back(std::int32_t(i));
        if (!sortKeys.empty())
            sortRows(order, sortKeys,
                     [this](std::int32_t id, int col) { return valueOf(id, col); });
        posDirty = true;
    }
    void requireRecord() const {
        // An added record needs no current row, since its values live in the buffer.
        if (mode != EditMode::Adding && !onRecord())
            throw DataError(QString::fromUtf8(messages::noCurrentRecord));
    }
};

namespace {

// Encodes what a store fetches straight into the set's storage.
class Loader : public RowSink {
public:
    using Store = std::function<void(const std::string&)>;
    // Clears scratch on construction. The store calls value, text or dateTime for each field and
    // endRow for each row, which hands the row's bytes to store_ and starts the next row.
    Loader(std::string& scratch, Store store) : out_(scratch), store_(std::move(store)) {
        out_.clear();
    }
    void value(const Value& v) override { encodeValue(out_, v); }
    // Writes the driver's UTF-8 bytes as they are, in the layout encodeValue gives a long string,
    // so no QString is built per field.
    void text(const char* utf8, qsizetype size) override {
        out_.push_back(char(tText));
        putVarint(out_, std::uint64_t(size));
        if (size > 0)
            out_.append(utf8, std::size_t(size));
    }
    // The same layout as encodeValue's QDateTime case.
    void dateTime(qint64 julianDay, int msecsOfDay) override {
        out_.push_back(char(tDateTime));
        putVarint(out_, zig(julianDay));
        putVarint(out_, std::uint64_t(msecsOfDay));
    }
    void endRow() override {
        store_(out_);
        out_.clear();
    }

private:
    std::string& out_;
    Store store_;
};

} // namespace

void ClientRecordSet::Impl::load() {
    // Fetched rows are only appended to rows; applySort must run afterwards to make them visible
    // in order.
    Loader loader(scratch, [this](const std::string& bytes) { rows.push_back(store_(bytes)); });
    store->fetchInto(loader);
}

// The store's last hiddenColumns() columns are hidden: they are stored in every row (counted in
// total) but not exposed through columns(). The cursor starts on the first row, or at BOF when
// there are none.
ClientRecordSet::ClientRecordSet(std::unique_ptr<RowStore> store) : d(std::make_unique<Impl>()) {
    d->store = std::move(store);
    QList<Column> all = d->store->columns();
    d->total = int(all.size());
    d->columns = all.mid(0, all.size() - d->store->hiddenColumns());
    d->load();
    d->applySort();
    d->cur = d->count() ? 0 : -1;
}

// Every column is visible. Rows go through appendRow, so they are coerced and appended in the
// given order with no sort.
ClientRecordSet::ClientRecordSet(QList<Column> columns, const QList<QVector<Value>>& rows)
    : d(std::make_unique<Impl>()) {
    d->columns = std::move(columns);
    d->total = int(d->columns.size());
    for (const auto& r : rows)
        appendRow(r);
    d->cur = d->count() ? 0 : -1;
}

ClientRecordSet::~ClientRecordSet() = default;

// Values are coerced to their visible column's type, while values beyond the visible columns keep
// their type. The row goes to the end of order even under a sort, is not written to any store, and
// moves the cursor from BOF to the first row when the set was empty.
void ClientRecordSet::appendRow(const QVector<Value>& row) {
    if (row.size() != d->total)
        throw DataError(QStringLiteral("The row has %1 values; the record set has %2 columns.")
                            .arg(row.size())
                            .arg(d->total));
    QVector<Value> typed(row.size());
    for (int i = 0; i < row.size(); ++i)
        typed[i] = i < d->columns.size() ? coerceValue(row[i], d->columns[i].type) : row[i];
    bool wasEmpty = d->order.empty();
    d->order.push_back(d->append(typed.constData()));
    d->posDirty = true;
    if (wasEmpty && d->cur < 0)
        d->cur = 0;
}

const QList<Column>& ClientRecordSet::columns() const {
    return d->columns;
}
int ClientRecordSet::recordCount() const {
    return d->count();
}
bool ClientRecordSet::bof() const {
    // While a record is being added, neither BOF nor EOF holds, because the new record counts as
    // current.
    return d->mode != EditMode::Adding && (d->cur < 0 || d->count() == 0);
}
bool ClientRecordSet::eof() const {
    return d->mode != EditMode::Adding && (d->cur >= d->count() || d->count() == 0);
}

int ClientRecordSet::recordNumber() const {
    if (d->mode == EditMode::Adding)
        return 0;
    // A 1-based position in the current order; 0 when off the records or while adding.
    return d->onRecord() ? d->cur + 1 : 0;
}

// Any pending edit is saved first. n below 1 moves to BOF and n above the count moves to EOF, both
// returning false; with 3 rows, moveTo(5) sets cur to 3.
bool ClientRecordSet::moveTo(int n) {
    if (d->mode != EditMode::None)
        update();
    if (n < 1) {
        d->cur = -1;
        return false;
    }
    if (n > d->count()) {
        d->cur = d->count();
        return false;
    }
    d->cur = n - 1;
    return true;
}

Value ClientRecordSet::value(int col) const {
    if (col < 0 || col >= d->columns.size())
        throw DataError(QStringLiteral("Column %1 does not exist.").arg(col));
    // While editing or adding, the buffer's value is returned instead of the stored one.
    if (d->mode != EditMode::None)
        return d->buffer[col];
    d->requireRecord();
    return d->valueOf(d->currentId(), col);
}

// Gives a view into a text value's stored UTF-8 without decoding it; the view points into chunk
// storage, which clearRows frees. Null gives an empty view and true. Other types, and any pending
// edit, give false so callers fall back.
bool ClientRecordSet::textView(int col, std::string_view& view) const {
    if (col < 0 || col >= d->columns.size() || d->mode != EditMode::None)
        return false;
    d->requireRecord();
    const char* p = d->locate(d->currentId(), col);
    const auto tag = Tag(static_cast<unsigned char>(*p++));
    if (tag == tNull) {
        view = {};
        return true;
    }
    if (tag != tText && tag != tOther) // both read back as text
        return false;
    const auto n = std::size_t(getVarint(p));
    view = std::string_view(p, n);
    return true;
}

bool ClientRecordSet::rowTextViews(std::vector<std::string_view>& views) const {
    if (d->mode != EditMode::None)
        return false;
    d->requireRecord();
    const char* p = d->data(d->currentId());
    // Visible columns only. Null gives an empty view with non-null data, while a value that is not
    // text gives a default view whose data is null, so callers can tell the two apart.
    views.resize(std::size_t(d->columns.size())); // hidden values follow
    for (std::string_view& view : views) {
        const auto tag = Tag(static_cast<unsigned char>(*p));
        if (tag == tNull) {
            view = std::string_view("", 0);
            ++p;
        } else if (tag == tText || tag == tOther) {
            ++p;
            const auto n = std::size_t(getVarint(p));
            view = std::string_view(p, n);
            p += n;
        } else {
            view = {};
            skipValue(p);
        }
    }
    return true;
}

bool ClientRecordSet::textUtf8(int col, std::string& out) const {
    std::string_view view;
    // Falls back to the base class whenever textView declines, for example for numbers or during
    // an edit.
    if (!textView(col, view))
        return RecordSet::textUtf8(col, out);
    out.assign(view);
    return true;
}

Value ClientRecordSet::originalValue(int col) const {
    if (col < 0 || col >= d->columns.size())
        throw DataError(QStringLiteral("Column %1 does not exist.").arg(col));
    // The stored value is returned even while editing; nothing is returned while adding.
    if (d->mode == EditMode::Adding)
        return {};
    d->requireRecord();
    return d->valueOf(d->currentId(), col);
}

// The bookmark is the row id, which stays the same when the sort changes.
Bookmark ClientRecordSet::bookmark() const {
    if (d->mode == EditMode::Adding || !d->onRecord())
        return {};
    return {d->currentId()};
}

bool ClientRecordSet::moveToBookmark(Bookmark b) {
    if (!b.isValid() || b.id >= std::int64_t(d->rows.size()))
        return false;
    // The position is checked before any pending edit is saved, so an unknown bookmark leaves the
    // edit pending. update may append a row and dirty the positions, hence the second lookup.
    d->indexPositions();
    std::int32_t pos = d->posOf[std::size_t(b.id)];
    if (pos < 0)
        return false;
    if (d->mode != EditMode::None)
        update();
    d->indexPositions();
    d->cur = d->posOf[std::size_t(b.id)];
    return d->cur >= 0;
}

void ClientRecordSet::requery() {
    // Discards any pending edit. With a store, every row is reloaded and ids start again from 0;
    // without one, the rows are only resorted. The sort stays, and the cursor goes to the first
    // row.
    cancelUpdate();
    if (d->store) {
        d->clearRows();
        d->load();
    }
    d->applySort();
    d->cur = d->count() ? 0 : -1;
}

void ClientRecordSet::resync() {
    if (!d->onRecord())
        throw DataError(QString::fromUtf8(messages::noCurrentRecord));
    if (!d->store)
        return;
    std::int32_t id = d->currentId();
    // The row's values, hidden ones included, are handed to refreshRow to be replaced in place.
    // false means the row is gone, so it is marked deleted and removed from order before the
    // error.
    QVector<Value> row = d->rowOf(id);
    if (!d->store->refreshRow(row)) {
        d->rows[std::size_t(id)].chunk = kDeleted;
        d->order.erase(d->order.begin() + d->cur);
        d->posDirty = true;
        throw DataError(QString::fromUtf8(messages::rowDeleted));
    }
    d->replace(id, row.constData());
}

void ClientRecordSet::setSort(const QString& sortText) {
    // Parsing first means bad sort text throws before any pending edit is saved. The current row
    // stays current by its id in the new order.
    std::vector<SortKey> keys = parseSortText(sortText, d->columns);
    if (d->mode != EditMode::None)
        update();
    std::int32_t id = d->onRecord() ? d->currentId() : -1;
    d->sortKeys = std::move(keys);
    d->sortText = sortText.trimmed();
    d->applySort();
    if (id >= 0) {
        d->indexPositions();
        d->cur = d->posOf[std::size_t(id)];
    } else {
        d->cur = d->count() ? 0 : -1;
    }
}

QString ClientRecordSet::sort() const {
    return d->sortText;
}

bool ClientRecordSet::canModify() const {
    // A set built from rows alone, without a store, can always be modified.
    return !d->store || d->store->canModify();
}

EditMode ClientRecordSet::editMode() const {
    return d->mode;
}

void ClientRecordSet::addNew() {
    if (!canModify())
        throw DataError(QStringLiteral(
            "Current Recordset does not support updating. This may be a limitation of the "
            "provider, or of the selected locktype."));
    if (d->mode != EditMode::None)
        update();
    d->savedCur = d->cur;
    // The buffer gets total null values, hidden ones included.
    d->buffer.fill(Value(), d->total); // keeps the block of the last new record
    d->mode = EditMode::Adding;
}

void ClientRecordSet::setValue(int col, const Value& v) {
    if (col < 0 || col >= d->columns.size())
        throw DataError(QStringLiteral("Column %1 does not exist.").arg(col));
    if (!canModify())
        throw DataError(QStringLiteral(
            "Current Recordset does not support updating. This may be a limitation of the "
            "provider, or of the selected locktype."));
    const Column& c = d->columns[col];
    // Writability is checked only for store-backed sets. The first change copies the current row
    // into the buffer and enters Editing; later changes only touch the buffer.
    if (d->store && !c.writable)
        throw DataError(QStringLiteral("Field '%1' cannot be updated.").arg(c.name));
    Value typed = coerceValue(v, c.type);
    if (d->mode == EditMode::None) {
        d->requireRecord();
        d->buffer = d->rowOf(d->currentId());
        d->mode = EditMode::Editing;
    }
    d->buffer[col] = std::move(typed);
}

void ClientRecordSet::update() {
    if (d->mode == EditMode::None)
        return;
    // The buffer itself goes to the store (no copy); a failed write leaves it
    // unchanged, and the edit stays pending.
    QVector<Value> row = std::move(d->buffer);
    try {
        // The store is written before the local copy, so if it throws, nothing local changes. A
        // new record goes to the end of order whatever the sort and becomes current.
        if (d->mode == EditMode::Adding) {
            if (d->store)
                d->store->insertRow(row);
            std::int32_t id = d->append(row.constData());
            d->order.push_back(id);
            d->posDirty = true;
            d->cur = d->count() - 1;
        } else {
            std::int32_t id = d->currentId();
            if (d->store) {
                QVector<Value> original = d->rowOf(id);
                d->store->updateRow(original, row);
            }
            d->replace(id, row.constData());
        }
    } catch (...) {
        d->buffer = std::move(row);
        throw;
    }
    d->mode = EditMode::None;
    d->buffer = std::move(row);
    d->buffer.clear(); // keeps its block for the next new record
}

void ClientRecordSet::cancelUpdate() {
    if (d->mode == EditMode::Adding)
        d->cur = std::min(d->savedCur, d->count());
    d->mode = EditMode::None;
    d->buffer.clear();
}

void ClientRecordSet::deleteRecord() {
    // While adding, deleting only abandons the new record.
    if (d->mode == EditMode::Adding) {
        cancelUpdate();
        return;
    }
    d->requireRecord();
    std::int32_t id = d->currentId();
    // The store delete comes first, so if it throws, the row stays.
    if (d->store)
        d->store->deleteRow(d->rowOf(id));
    d->mode = EditMode::None;
    d->buffer.clear();
    d->rows[std::size_t(id)].chunk = kDeleted;
    // After the erase, cur indexes the following row, or EOF when the last row was deleted.
    d->order.erase(d->order.begin() + d->cur);
    d->posDirty = true;
}

} // namespace kx::data
