/*
 * Reads an ODBC result into Values or a RowSink. The constructor picks a C type and buffer width
 * for each column, sizes a block of rows to about 2 MiB of buffer, and binds column-wise arrays
 * along with the fetched-count and row-status pointers. next() fetches a block and records which
 * of its rows hold data. value() and put() then decode cells from the buffers, and a truncated
 * cell is read again after SQLSetPos moves to its row. A driver that cannot call SQLGetData on
 * bound columns, or that names itself MariaDB or MySQL, gets no binding: each fetch yields one
 * row, read value by value with readValue.
 */
#include "platform/data/odbc/OdbcRowReader.h"

#include "platform/data/Currency.h"

#include <QDateTime>
#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace kx::data::odbc {

namespace {

// Bytes of buffer per block: large enough that a round of the driver's
// per-call work is spread over many rows, small enough for wide rows.
constexpr SQLLEN kBlockBytes = 2 << 20;
// A row of two integer columns costs 2 × (8 + 8) = 32 bytes, so the block size alone would allow
// 2097152 / 32 = 65536 rows; this caps it at 1024.
constexpr SQLULEN kMaxBlockRows = 1024;
// Characters bound for a text of unknown or long size; longer ones are read
// again whole.
constexpr SQLLEN kLongTextChars = 255;
// Buffer bytes for binary columns of long or unknown size; longer values are read again.
constexpr SQLLEN kLongBinaryBytes = 1024;
// Caps the characters bound for a text column of known size; binary columns get twice this, 8000
// bytes.
constexpr SQLLEN kMaxBoundChars = 4000;

// A decimal number's text as a double, as QString::toDouble reads it.
bool toDouble(QStringView text, double& out) {
    // Plain decimals go through std::from_chars, which rounds alike and
    // costs a fraction; anything else (exponents, NaN, blanks) through Qt.
    char ascii[64];
    const qsizetype n = text.size();
    // ascii holds at most 63 characters, so a longer text always goes through Qt.
    bool plain = n > 0 && n < qsizetype(sizeof ascii);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Only digits, dots and a leading minus count as plain. "1.5e3" and "+2" go to Qt.
        plain = (c >= u'0' && c <= u'9') || c == u'.' || (c == u'-' && i == 0);
        ascii[i] = char(c);
    }
    if (plain) {
        auto [end, ec] = std::from_chars(ascii, ascii + n, out);
        // from_chars must consume the whole text: for "1.2.3" it stops at the second dot, so Qt
        // decides instead.
        if (ec == std::errc() && end == ascii + n)
            return true;
    }
    bool ok = false;
    // On failure out keeps Qt's result and false is returned.
    out = text.toDouble(&ok);
    return ok;
}

// Appends text as UTF-8 to out (resized to fit); ASCII without a decoder.
void toUtf8(QStringView text, std::string& out) {
    const qsizetype n = text.size();
    // Each UTF-16 unit takes at most 3 UTF-8 bytes, and a surrogate pair (two units) takes 4, so n
    // × 3 always suffices.
    out.resize(std::size_t(n) * 3);
    char* to = out.data();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            break;
        to[i] = char(c);
    }
    // All ASCII: the copy is the whole result.
    if (i == n) {
        out.resize(std::size_t(n));
        return;
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    // Encoding resumes after the ASCII prefix already copied, in the same buffer; end shows how
    // far it wrote.
    char* end = encoder.appendToBuffer(to + i, text.sliced(i));
    out.resize(std::size_t(end - to));
}

QTime timeOf(const SQL_TIMESTAMP_STRUCT& ts) {
    // ODBC gives the fraction in nanoseconds. 123456789 becomes 123 ms.
    return QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000));
}

// MariaDB's driver claims to read bound values again, but SQLSetPos leaves it
// on a block's first row, and a text cut short in its buffer fails to convert
// ("Ansi to Unicode conversion error"); its values are read one by one.
bool readsBoundBadly(SQLHDBC dbc) {
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return false;
    // length is in bytes. Halving it gives characters, and the cap of 63 keeps a truncated answer
    // inside the buffer.
    const QString dbms = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                            std::min<qsizetype>(length / 2, 63));
    return dbms.contains(u"MariaDB", Qt::CaseInsensitive) ||
           dbms.contains(u"MySQL", Qt::CaseInsensitive);
}

} // namespace

RowReader::RowReader(Stmt& st, SQLHDBC dbc, const QList<Column>& cols) : st_(st), cols_(cols) {
    SQLUINTEGER getData = 0;
    // If this call fails, getData stays 0 and the reader falls back to unbound reading.
    SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    if (!(getData & SQL_GD_BOUND) || readsBoundBadly(dbc)) {
        unbound_ = true;
        return;
    }
    // bound_ is filled only in bound mode; the unbound paths never index it.
    bound_.resize(std::size_t(cols.size()));
    SQLLEN rowBytes = 0;
    for (int i = 0; i < cols.size(); ++i) {
        Bound& b = bound_[std::size_t(i)];
        const Column& c = cols[i];
        b.type = c.type;
        switch (c.type) {
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::TinyInt:
        case DataType::UnsignedTinyInt:
        case DataType::BigInt:
            // Every integer type is bound as 64 bits; value() narrows all but BigInt.
            b.kind = Kind::Integer;
            b.width = sizeof(SQLBIGINT);
            break;
        case DataType::Single:
        case DataType::Double:
            b.kind = Kind::Real;
            b.width = sizeof(double);
            break;
        case DataType::Boolean:
            b.kind = Kind::Bit;
            b.width = 1;
            break;
        case DataType::DBDate:
        case DataType::DBTime:
        case DataType::DBTimeStamp:
        case DataType::Date:
            // Dates and times alike are bound as full timestamps; value() keeps the part the type
            // needs.
            b.kind = Kind::Stamp;
            b.width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case DataType::Binary:
        case DataType::VarBinary:
        case DataType::LongVarBinary:
            b.kind = Kind::Binary;
            // VarBinary(100) binds 100 bytes, a long column 1024, and a defined size of 20000 is
            // capped at 8000.
            b.width = c.isLong || c.definedSize <= 0
                          ? kLongBinaryBytes
                          : std::min<SQLLEN>(c.definedSize, kMaxBoundChars * 2);
            break;
        default: {
            b.kind = Kind::Text;
            SQLLEN chars = c.isLong || c.definedSize <= 0
                               ? kLongTextChars
                               : std::min<SQLLEN>(c.definedSize, kMaxBoundChars);
            if (c.type == DataType::Numeric || c.type == DataType::Decimal ||
                c.type == DataType::Currency)
                chars = std::max<SQLLEN>(chars, 48);
            // The extra character leaves room for the terminator the driver writes.
            b.width = (chars + 1) * SQLLEN(sizeof(SQLWCHAR));
        }
        }
        // Each row also costs one SQLLEN indicator per column.
        rowBytes += b.width + SQLLEN(sizeof(SQLLEN));
    }
    // Blocks of rows need the driver to read a truncated value of any row in
    // the block again; without that, one row at a time.
    if (getData & SQL_GD_BLOCK)
        blockRows_ = std::clamp<SQLULEN>(SQLULEN(kBlockBytes / std::max<SQLLEN>(rowBytes, 1)), 1,
                                         kMaxBlockRows);
    status_.assign(blockRows_, 0);
    // Column-wise binding stores each column's cells contiguously, width bytes apart, which is
    // what cell() assumes.
    st_.ok(SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_BIND_TYPE,
                           reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
           "Binding columns");
    if (blockRows_ > 1) {
        SQLRETURN rc = SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_ARRAY_SIZE,
                                       reinterpret_cast<SQLPOINTER>(blockRows_), 0);
        if (!SQL_SUCCEEDED(rc))
            blockRows_ = 1;
        else // the driver may have chosen fewer rows (SQLSTATE 01S02)
            SQLGetStmtAttrW(st_.h, SQL_ATTR_ROW_ARRAY_SIZE, &blockRows_, 0, nullptr);
        // Guards against a driver reporting 0 rows.
        blockRows_ = std::max<SQLULEN>(blockRows_, 1);
        status_.assign(blockRows_, 0);
    }
    st_.ok(SQLSetStmtAttrW(st_.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0), "Binding columns");
    st_.ok(SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0), "Binding columns");
    for (int i = 0; i < cols.size(); ++i) {
        Bound& b = bound_[std::size_t(i)];
        // The buffers are sized only now that blockRows_ is final. The driver keeps these
        // addresses, so they must not reallocate.
        b.data.assign(std::size_t(b.width) * blockRows_, 0);
        b.ind.assign(blockRows_, 0);
        const SQLSMALLINT ctype = b.kind == Kind::Integer ? SQL_C_SBIGINT
                                  : b.kind == Kind::Real  ? SQL_C_DOUBLE
                                  : b.kind == Kind::Bit   ? SQL_C_BIT
                                  : b.kind == Kind::Stamp ? SQL_C_TYPE_TIMESTAMP
                                  : b.kind == Kind::Text  ? SQL_C_WCHAR
                                                          : SQL_C_BINARY;
        // ODBC numbers columns from 1.
        st_.ok(SQLBindCol(st_.h, SQLUSMALLINT(i + 1), ctype, b.data.data(), b.width, b.ind.data()),
               "Binding columns");
    }
}

RowReader::~RowReader() {
    if (unbound_)
        return;
    // The statement may run again (catalogue reads do); leave it as found.
    SQLFreeStmt(st_.h, SQL_UNBIND);
    // Resetting the array size and nulling the pointers stops later fetches on st from writing
    // into this reader's freed vectors.
    SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    SQLSetStmtAttrW(st_.h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
}

bool RowReader::next() {
    rows_.clear();
    // A block may yield no usable row, for instance when every status is SQL_ROW_NOROW, so
    // fetching repeats until a row is usable or none is left.
    while (rows_.empty()) {
        fetched_ = 0;
        SQLRETURN rc = SQLFetch(st_.h);
        if (rc == SQL_NO_DATA)
            return false;
        st_.ok(rc, "Fetching rows");
        if (unbound_) {
            // In unbound mode the statement's current row is the only row; index 0 stands for it.
            rows_.push_back(0);
            break;
        }
        // min keeps the index inside status_. An error row counts only when truncation explains
        // it; any other error row throws, and other statuses are skipped.
        for (SQLULEN r = 0; r < std::min(fetched_, blockRows_); ++r)
            if (status_[r] == SQL_ROW_SUCCESS || status_[r] == SQL_ROW_SUCCESS_WITH_INFO ||
                (status_[r] == SQL_ROW_ERROR && anyTruncated(int(r))))
                rows_.push_back(int(r));
            else if (status_[r] == SQL_ROW_ERROR)
                throw diagnostics(SQL_HANDLE_STMT, st_.h, QStringLiteral("Fetching rows failed."));
    }
    return true;
}

// MariaDB's driver marks a row whose value did not fit its buffer as an
// error, though it says nothing more and the value reads whole again.
bool RowReader::anyTruncated(int r) const {
    return std::any_of(bound_.begin(), bound_.end(),
                       [&](const Bound& b) { return truncated(b, r); });
}

bool RowReader::truncated(const Bound& b, int r) const {
    // For text, the indicator holds the full length in bytes, terminator excluded. A 102-byte
    // buffer holds 100 bytes, so an indicator of 120 means truncated, as does SQL_NO_TOTAL.
    const SQLLEN n = b.ind[std::size_t(r)];
    if (n == SQL_NULL_DATA)
        return false;
    if (b.kind == Kind::Text)
        return n == SQL_NO_TOTAL || n > b.width - SQLLEN(sizeof(SQLWCHAR));
    if (b.kind == Kind::Binary)
        return n == SQL_NO_TOTAL || n > b.width;
    return false;
}

Value RowReader::reread(int r, int col) {
    // SQLSetPos counts rows in the block from 1; with single-row blocks the statement is already
    // on the row.
    if (blockRows_ > 1)
        st_.ok(SQLSetPos(st_.h, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
               "Positioning in the block");
    return readValue(st_, SQLUSMALLINT(col + 1), cols_[col].type);
}

Value RowReader::value(int r, int col) {
    // r indexes rows_, which maps it to the row's place in the block.
    const int row = rows_[std::size_t(r)];
    if (unbound_)
        return readValue(st_, SQLUSMALLINT(col + 1), cols_[col].type);
    const Bound& b = bound_[std::size_t(col)];
    const SQLLEN n = b.ind[std::size_t(row)];
    if (n == SQL_NULL_DATA)
        return {};
    if (truncated(b, row))
        return reread(row, col);
    const char* p = cell(b, row);
    switch (b.kind) {
    case Kind::Integer: {
        SQLBIGINT v;
        std::memcpy(&v, p, sizeof v);
        if (b.type == DataType::BigInt)
            return qlonglong(v);
        // The other integer types are 32 bits or narrower, so int holds them.
        return int(v);
    }
    case Kind::Real: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case Kind::Bit:
        return *p != 0;
    case Kind::Stamp: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, p, sizeof ts);
        QDate d(ts.year, ts.month, ts.day);
        if (b.type == DataType::DBDate)
            return d;
        if (b.type == DataType::DBTime)
            return timeOf(ts);
        // A date the driver left invalid, such as zeros for a time-only value, gets 1899-12-30 as
        // its date.
        return makeDateTime(d.isValid() ? d : QDate(1899, 12, 30), timeOf(ts));
    }
    case Kind::Binary:
        return QByteArray(p, qsizetype(n));
    case Kind::Text:
        break;
    }
    // n counts bytes: an indicator of 10 gives 5 characters. The terminator is not relied on.
    const QStringView text(reinterpret_cast<const char16_t*>(p),
                           qsizetype(n / SQLLEN(sizeof(SQLWCHAR))));
    if (b.type == DataType::Numeric || b.type == DataType::Decimal) {
        double d = 0;
        // A numeric that does not parse as a double is kept as its text.
        return toDouble(text, d) ? Value(d) : Value(text.toString());
    }
    if (b.type == DataType::Currency) {
        auto c = Currency::fromText(text.toString());
        return c ? QVariant::fromValue(*c) : Value(text.toString());
    }
    return text.toString();
}

void RowReader::put(int r, RowSink& sink) {
    const int row = rows_[std::size_t(r)];
    for (int col = 0; col < cols_.size(); ++col) {
        if (unbound_) {
            sink.value(readValue(st_, SQLUSMALLINT(col + 1), cols_[col].type));
            continue;
        }
        const Bound& b = bound_[std::size_t(col)];
        const SQLLEN n = b.ind[std::size_t(row)];
        // value() handles both null and truncated cells.
        if (n == SQL_NULL_DATA || truncated(b, row)) {
            sink.value(value(r, col));
            continue;
        }
        const char* p = cell(b, row);
        // Numeric, Decimal and Currency texts need converting, so they take the general path.
        if (b.kind == Kind::Text && b.type != DataType::Numeric && b.type != DataType::Decimal &&
            b.type != DataType::Currency) {
            // Straight to UTF-8, without a string per value.
            const QStringView text(reinterpret_cast<const char16_t*>(p),
                                   qsizetype(n / SQLLEN(sizeof(SQLWCHAR))));
            // utf8_ is reused across values; the pointer handed to sink is valid only until the
            // next call.
            toUtf8(text, utf8_);
            sink.text(utf8_.data(), qsizetype(utf8_.size()));
            continue;
        }
        if (b.kind == Kind::Stamp && b.type != DataType::DBDate && b.type != DataType::DBTime) {
            SQL_TIMESTAMP_STRUCT ts;
            std::memcpy(&ts, p, sizeof ts);
            const QDate d(ts.year, ts.month, ts.day);
            const QTime t = timeOf(ts);
            // An out-of-range time falls through to value().
            if (t.isValid()) {
                // The sink gets the Julian day and the milliseconds since midnight.
                sink.dateTime((d.isValid() ? d : QDate(1899, 12, 30)).toJulianDay(),
                              t.msecsSinceStartOfDay());
                continue;
            }
        }
        sink.value(value(r, col));
    }
    sink.endRow();
}

void RowReader::readAll(RowSink& sink) {
    // Consumes every row left in the result; next() returns false only once no data remains.
    while (next())
        for (int r = 0; r < rows(); ++r)
            put(r, sink);
}

QList<QVector<Value>> RowReader::readAll() {
    QList<QVector<Value>> out;
    while (next()) {
        for (int r = 0; r < rows(); ++r) {
            // Each row starts with one null Value per column, then is filled through value().
            QVector<Value> row(cols_.size());
            for (int col = 0; col < cols_.size(); ++col)
                row[col] = value(r, col);
            out.append(std::move(row));
        }
    }
    return out;
}

} // namespace kx::data::odbc
