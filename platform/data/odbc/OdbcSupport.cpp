/*
 * Connects the data layer to unixODBC. It converts text to and from UTF-16, turns driver
 * diagnostics into DataError, and maps between ODBC SQL types and DataType. It also reads result
 * columns through SQLGetData, binds parameters into caller-owned Bound buffers and decodes outputs
 * from them, and keeps a small pool of connected Link objects. A statement runs in this order:
 * execute prepares and binds, or runs the text directly; describe gives the Column list; fetchAll
 * reads every row through readValue; readOutputs decodes output parameters from the same Bound
 * vector that bindParameters filled.
 */
#include "platform/data/odbc/OdbcSupport.h"

#include "platform/data/Currency.h"

#include <QDateTime>
#include <cstring>

namespace kx::data::odbc {

// Copies the QString's UTF-16 code units unchanged; callers pass the length separately, from
// size(), so no terminator is counted.
std::u16string wide(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}
// n counts SQLWCHAR units, which are read as UTF-16 code units.
QString fromWide(const SQLWCHAR* p, qsizetype n) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n);
}

// The driver's diagnostics, as one message.
DataError diagnostics(SQLSMALLINT type, SQLHANDLE h, const QString& fallback) {
    // Walks diagnostic records 1 through 9 and joins their texts with newlines. State and native
    // code come from the first record only. If no record can be read, the fallback becomes the
    // message; for example, two records give "A\nB" with the first record's state.
    QString message, state;
    int native = 0;
    for (SQLSMALLINT i = 1; i < 10; ++i) {
        // Five state characters plus a terminator; message text is capped at 1024 units.
        SQLWCHAR st[6] = {}, text[1024] = {};
        SQLINTEGER nat = 0;
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, h, i, st, &nat, text, 1024, &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (state.isEmpty()) {
            state = fromWide(st, 5);
            native = int(nat);
        }
        if (!message.isEmpty())
            message += u'\n';
        // len reports the full message length, which can exceed the buffer, so it is clamped to
        // the 1023 units before the terminator.
        message += fromWide(text, std::min<qsizetype>(len, 1023));
    }
    return DataError(message.isEmpty() ? fallback : message, state, native);
}

// SQL_SUCCESS_WITH_INFO and SQL_NO_DATA both pass; any other failure throws with the handle's
// diagnostics, or "<what> failed." when there are none.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagnostics(type, h, QString::fromLatin1(what) + QStringLiteral(" failed."));
}

// Codes not listed fall back to VarWChar, so readValue reads them as text. DECIMAL and NUMERIC
// collapse to Numeric, and FLOAT and DOUBLE collapse to Double.
DataType fromSqlType(SQLSMALLINT t) {
    switch (t) {
    case SQL_CHAR:
        return DataType::Char;
    case SQL_VARCHAR:
        return DataType::VarChar;
    case SQL_LONGVARCHAR:
        return DataType::LongVarChar;
    case SQL_WCHAR:
        return DataType::WChar;
    case SQL_WVARCHAR:
        return DataType::VarWChar;
    case SQL_WLONGVARCHAR:
        return DataType::LongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return DataType::Numeric;
    case SQL_SMALLINT:
        return DataType::SmallInt;
    case SQL_INTEGER:
        return DataType::Integer;
    case SQL_REAL:
        return DataType::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return DataType::Double;
    case SQL_BIT:
        return DataType::Boolean;
    case SQL_TINYINT:
        return DataType::TinyInt;
    case SQL_BIGINT:
        return DataType::BigInt;
    case SQL_BINARY:
        return DataType::Binary;
    case SQL_VARBINARY:
        return DataType::VarBinary;
    case SQL_LONGVARBINARY:
        return DataType::LongVarBinary;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return DataType::DBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return DataType::DBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return DataType::DBTimeStamp;
    case SQL_GUID:
        return DataType::Guid;
    default:
        return DataType::VarWChar;
    }
}

// Not the inverse of fromSqlType. TinyInt types widen to SMALLINT, Binary becomes VARBINARY, every
// text type is sent as wide, and Currency, Numeric and Decimal go out as DECIMAL, which
// bindParameters sends as text.
SQLSMALLINT toSqlType(DataType t) {
    switch (t) {
    case DataType::SmallInt:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
        return SQL_SMALLINT;
    case DataType::Integer:
        return SQL_INTEGER;
    case DataType::BigInt:
        return SQL_BIGINT;
    case DataType::Single:
        return SQL_REAL;
    case DataType::Double:
        return SQL_DOUBLE;
    case DataType::Currency:
    case DataType::Numeric:
    case DataType::Decimal:
        return SQL_DECIMAL;
    case DataType::Boolean:
        return SQL_BIT;
    case DataType::Date:
    case DataType::DBTimeStamp:
        return SQL_TYPE_TIMESTAMP;
    case DataType::DBDate:
        return SQL_TYPE_DATE;
    case DataType::DBTime:
        return SQL_TYPE_TIME;
    case DataType::Binary:
    case DataType::VarBinary:
        return SQL_VARBINARY;
    case DataType::LongVarBinary:
        return SQL_LONGVARBINARY;
    case DataType::LongVarChar:
    case DataType::LongVarWChar:
        return SQL_WLONGVARCHAR;
    default:
        return SQL_WVARCHAR;
    }
}

// Reads one column of the current row in the representation of t.
Value readValue(Stmt& st, SQLUSMALLINT col, DataType t) {
    SQLLEN ind = 0;
    SQLRETURN rc;
    // Fixed-size types need one SQLGetData call each; binary and text values are read in chunks
    // until the driver reports the last piece.
    switch (t) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
    case DataType::BigInt: {
        SQLBIGINT v = 0;
        rc = SQLGetData(st.h, col, SQL_C_SBIGINT, &v, 0, &ind);
        st.ok(rc, "Reading a value");
        if (ind == SQL_NULL_DATA)
            return {};
        // Every integer is fetched as 64 bits; only BigInt keeps the 64-bit value, and the others
        // are narrowed to int.
        if (t == DataType::BigInt)
            return qlonglong(v);
        return int(v);
    }
    case DataType::Single:
    case DataType::Double: {
        double v = 0;
        rc = SQLGetData(st.h, col, SQL_C_DOUBLE, &v, 0, &ind);
        st.ok(rc, "Reading a value");
        return ind == SQL_NULL_DATA ? Value() : Value(v);
    }
    case DataType::Boolean: {
        unsigned char v = 0;
        rc = SQLGetData(st.h, col, SQL_C_BIT, &v, 0, &ind);
        st.ok(rc, "Reading a value");
        return ind == SQL_NULL_DATA ? Value() : Value(v != 0);
    }
    case DataType::DBDate:
    case DataType::DBTime:
    case DataType::DBTimeStamp:
    case DataType::Date: {
        SQL_TIMESTAMP_STRUCT ts{};
        rc = SQLGetData(st.h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
        st.ok(rc, "Reading a value");
        if (ind == SQL_NULL_DATA)
            return {};
        QDate d(ts.year, ts.month, ts.day);
        // fraction is in nanoseconds, so dividing by 1,000,000 gives milliseconds; for example,
        // 123456789 becomes 123 ms.
        QTime tm(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000));
        if (t == DataType::DBDate)
            return d;
        if (t == DataType::DBTime)
            return tm;
        // If the date part is invalid, for example all zeros from a time-only value, it is
        // replaced by 1899-12-30, the same base date bindParameters uses for a bare QTime.
        return makeDateTime(d.isValid() ? d : QDate(1899, 12, 30), tm);
    }
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary: {
        QByteArray out;
        char buf[8192];
        while (true) {
            rc = SQLGetData(st.h, col, SQL_C_BINARY, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading a value");
            if (ind == SQL_NULL_DATA)
                return {};
            // ind holds the bytes still remaining. When that total is unknown or larger than the
            // buffer, this chunk filled all 8192 bytes. SQL_SUCCESS marks the last piece. For
            // example, 20000 bytes arrive as 8192, 8192, then 3616.
            SQLLEN got =
                (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf)) ? SQLLEN(sizeof buf) : ind;
            out.append(buf, qsizetype(got));
            if (rc == SQL_SUCCESS)
                break;
        }
        return out;
    }
    default: {
        QString out;
        SQLWCHAR buf[4096];
        while (true) {
            rc = SQLGetData(st.h, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading a value");
            if (ind == SQL_NULL_DATA)
                return {};
            // The driver terminates each text chunk, so a full chunk holds 4095 units, and ind is
            // in bytes. For example, 10000 characters arrive as ind 20000 (4095 taken), then 11810
            // (4095), then 3620 (1810).
            qsizetype chars = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf))
                                  ? qsizetype(sizeof buf / sizeof(SQLWCHAR)) - 1
                                  : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            out += fromWide(buf, chars);
            if (rc == SQL_SUCCESS)
                break;
        }
        // Exact numbers arrive as text and become a double when they parse; otherwise the text is
        // returned as it came.
        if (t == DataType::Numeric || t == DataType::Decimal) {
            bool okNum = false;
            double d = out.toDouble(&okNum);
            return okNum ? Value(d) : Value(out);
        }
        // Currency is parsed from text; if parsing fails, the raw text is returned.
        if (t == DataType::Currency) {
            auto c = Currency::fromText(out);
            return c ? QVariant::fromValue(*c) : Value(out);
        }
        return out;
    }
    }
}

QList<Column> describe(Stmt& st) {
    SQLSMALLINT n = 0;
    // n is the number of result columns; a statement without a result set gives zero, and the list
    // comes back empty.
    st.ok(SQLNumResultCols(st.h, &n), "Describing the result");
    QList<Column> cols;
    for (SQLUSMALLINT i = 1; i <= n; ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        st.ok(SQLDescribeColW(st.h, i, name, 512, &len, &type, &size, &digits, &nullable),
              "Describing a column");
        Column c;
        // Clamped to 511 because len is the full name length and the buffer keeps one unit for the
        // terminator.
        c.name = fromWide(name, std::min<qsizetype>(len, 511));
        c.type = fromSqlType(type);
        // Bounded text and binary columns take the driver's size. A size of 0, or one at or above
        // 0x7fffffff (unknown or unbounded), falls back to 255; other types keep Column's default.
        if (isTextType(c.type) && c.type != DataType::LongVarChar &&
            c.type != DataType::LongVarWChar)
            c.definedSize = size > 0 && size < 0x7fffffff ? int(size) : 255;
        else if (c.type == DataType::Binary || c.type == DataType::VarBinary)
            c.definedSize = size > 0 && size < 0x7fffffff ? int(size) : 255;
        c.isLong = c.type == DataType::LongVarChar || c.type == DataType::LongVarWChar ||
                   c.type == DataType::LongVarBinary;
        // Precision and scale are filled only for Numeric; every other type gets 0.
        c.precision = c.type == DataType::Numeric ? int(size) : 0;
        c.scale = c.type == DataType::Numeric ? digits : 0;
        c.nullable = nullable != SQL_NO_NULLS;
        SQLLEN autoInc = 0;
        // The return code is ignored: if the driver lacks this attribute, autoInc stays 0 and the
        // column counts as not auto-increment.
        SQLColAttributeW(st.h, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoInc);
        c.autoIncrement = autoInc == SQL_TRUE;
        SQLWCHAR buf[512] = {};
        SQLSMALLINT blen = 0;
        // The same buffer serves both lookups. blen is in bytes, so it is halved to get units; on
        // failure the field keeps its default.
        if (SQL_SUCCEEDED(SQLColAttributeW(st.h, i, SQL_DESC_BASE_TABLE_NAME, buf, sizeof buf,
                                           &blen, nullptr)))
            c.baseTable = fromWide(buf, blen / SQLSMALLINT(sizeof(SQLWCHAR)));
        if (SQL_SUCCEEDED(SQLColAttributeW(st.h, i, SQL_DESC_BASE_COLUMN_NAME, buf, sizeof buf,
                                           &blen, nullptr)))
            c.baseColumn = fromWide(buf, blen / SQLSMALLINT(sizeof(SQLWCHAR)));
        // Every column is reported as read-only here.
        c.writable = false;
        cols.append(c);
    }
    return cols;
}

// All rows are gathered in memory, each column read in order 1..n with the type from cols, so cols
// must describe the current result. An error throws and drops the rows gathered so far.
QList<QVector<Value>> fetchAll(Stmt& st, const QList<Column>& cols) {
    QList<QVector<Value>> rows;
    while (true) {
        SQLRETURN rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA)
            break;
        st.ok(rc, "Fetching a row");
        QVector<Value> r(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            r[i] = readValue(st, SQLUSMALLINT(i + 1), cols[i].type);
        rows.append(r);
    }
    return rows;
}

// Makes one Bound per parameter. ODBC keeps pointers to each b.buf and b.ind until execution, and
// outputs are written there afterwards. So bound must not be resized or destroyed before execute
// and readOutputs have finished. ReturnValue is bound as an output.
void bindParameters(Stmt& st, QList<Parameter>& params, std::vector<Bound>& bound,
                    bool utf8Outputs) {
    bound.resize(std::size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        Parameter& p = params[i];
        Bound& b = bound[std::size_t(i)];
        SQLSMALLINT io = p.direction == ParameterDirection::Output        ? SQL_PARAM_OUTPUT
                         : p.direction == ParameterDirection::InputOutput ? SQL_PARAM_INPUT_OUTPUT
                         : p.direction == ParameterDirection::ReturnValue ? SQL_PARAM_OUTPUT
                                                                          : SQL_PARAM_INPUT;
        bool in = io != SQL_PARAM_OUTPUT;
        // Output-only parameters start from a null value, so their buffers are only sized, never
        // filled.
        Value v = in && !p.value.isNull() ? coerceValue(p.value, p.type) : Value();
        SQLSMALLINT ctype, sqltype = toSqlType(p.type);
        SQLULEN colSize = 0;
        SQLSMALLINT digits = 0;
        switch (sqltype) {
        case SQL_SMALLINT:
        case SQL_INTEGER:
        // Every integer width is sent as a 64-bit C value.
        case SQL_BIGINT: {
            ctype = SQL_C_SBIGINT;
            b.buf.resize(sizeof(SQLBIGINT));
            SQLBIGINT n = v.toLongLong();
            memcpy(b.buf.data(), &n, sizeof n);
            break;
        }
        case SQL_REAL:
        case SQL_DOUBLE: {
            ctype = SQL_C_DOUBLE;
            b.buf.resize(sizeof(double));
            double d = v.toDouble();
            memcpy(b.buf.data(), &d, sizeof d);
            break;
        }
        case SQL_BIT:
            ctype = SQL_C_BIT;
            b.buf.assign(1, char(v.toBool() ? 1 : 0));
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            // Every date and time kind is sent as a timestamp: 23 characters with 3 fractional
            // digits, as in yyyy-mm-dd hh:mm:ss.fff. A date gets midnight, a time gets the
            // 1899-12-30 base, and an invalid value gives a zeroed struct.
            ctype = SQL_C_TYPE_TIMESTAMP;
            sqltype = SQL_TYPE_TIMESTAMP;
            colSize = 23;
            digits = 3;
            QDateTime dt = v.typeId() == QMetaType::QDate ? makeDateTime(v.toDate(), QTime(0, 0))
                           : v.typeId() == QMetaType::QTime
                               ? makeDateTime(QDate(1899, 12, 30), v.toTime())
                               : v.toDateTime();
            SQL_TIMESTAMP_STRUCT ts{};
            if (dt.isValid()) {
                ts.year = SQLSMALLINT(dt.date().year());
                ts.month = SQLUSMALLINT(dt.date().month());
                ts.day = SQLUSMALLINT(dt.date().day());
                ts.hour = SQLUSMALLINT(dt.time().hour());
                ts.minute = SQLUSMALLINT(dt.time().minute());
                ts.second = SQLUSMALLINT(dt.time().second());
                ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
            }
            b.buf.resize(sizeof ts);
            memcpy(b.buf.data(), &ts, sizeof ts);
            break;
        }
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            ctype = SQL_C_BINARY;
            QByteArray bytes = v.toByteArray();
            // Capacity is at least the data size. Inputs need at least 1 byte; outputs get p.size,
            // or 8000 bytes when no size is given. For example, an output with size 0 gets an
            // 8000-byte buffer.
            std::size_t cap = std::max<std::size_t>(
                std::size_t(bytes.size()), in ? 1 : std::size_t(p.size > 0 ? p.size : 8000));
            b.buf.assign(cap, 0);
            memcpy(b.buf.data(), bytes.constData(), std::size_t(bytes.size()));
            colSize = cap;
            b.ind = bytes.size();
            break;
        }
        default: { // text, and exact decimals as text
            ctype = SQL_C_WCHAR;
            QString s = v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>().toText()
                                                                : v.toString();
            // Exact decimals go out as text with precision 19 and scale 4.
            if (sqltype == SQL_DECIMAL) {
                colSize = 19;
                digits = 4;
            }
            // Characters reserved: at least the text length, then p.size, else 1 for a pure input
            // or 4000 when the driver may write back. For example, InputOutput "abc" with size 0
            // reserves 4000.
            std::size_t chars = std::max<std::size_t>(
                std::size_t(s.size()),
                std::size_t(p.size > 0 ? p.size : (in && io == SQL_PARAM_INPUT ? 1 : 4000)));
            if (!colSize)
                colSize = chars;
            // With utf8Outputs, writable text parameters are bound as narrow UTF-8, with four
            // bytes per character plus a terminator. b.utf8 tells readOutputs how to decode the
            // buffer.
            if (utf8Outputs && io != SQL_PARAM_INPUT) {
                ctype = SQL_C_CHAR;
                b.utf8 = true;
                const QByteArray bytes = s.toUtf8();
                b.buf.assign(chars * 4 + 1, 0); // up to four bytes a character
                memcpy(b.buf.data(), bytes.constData(), std::size_t(bytes.size()));
                b.ind = SQLLEN(bytes.size());
                break;
            }
            // One extra unit leaves room for the driver's terminator; ind is the text length in
            // bytes.
            b.buf.assign((chars + 1) * sizeof(SQLWCHAR), 0);
            memcpy(b.buf.data(), s.utf16(), std::size_t(s.size()) * sizeof(SQLWCHAR));
            b.ind = SQLLEN(s.size() * qsizetype(sizeof(SQLWCHAR)));
        }
        }
        // Fixed-size C types report their whole buffer as the length.
        if (ctype != SQL_C_WCHAR && ctype != SQL_C_CHAR && ctype != SQL_C_BINARY)
            b.ind = SQLLEN(b.buf.size());
        // Output-only parameters start with indicator 0; null inputs are marked SQL_NULL_DATA so
        // the driver ignores the buffer.
        if (!in || v.isNull())
            b.ind = in ? SQL_NULL_DATA : 0;
        if (in && v.isNull())
            b.ind = SQL_NULL_DATA;
        // The full buffer size is passed as the capacity the driver may write into for outputs.
        st.ok(SQLBindParameter(st.h, SQLUSMALLINT(i + 1), io, ctype, sqltype, colSize, digits,
                               b.buf.data(), SQLLEN(b.buf.size()), &b.ind),
              "Binding a parameter");
    }
}

// Call with the same params and bound that bindParameters used, after the statement has run. The
// indicator the driver wrote decides between null and a decoded value.
void readOutputs(QList<Parameter>& params, std::vector<Bound>& bound) {
    for (int i = 0; i < params.size(); ++i) {
        Parameter& p = params[i];
        if (p.direction == ParameterDirection::Input || p.direction == ParameterDirection::Unknown)
            continue;
        Bound& b = bound[std::size_t(i)];
        if (b.ind == SQL_NULL_DATA) {
            p.value = Value();
            continue;
        }
        switch (toSqlType(p.type)) {
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: {
            SQLBIGINT n;
            memcpy(&n, b.buf.data(), sizeof n);
            p.value = coerceValue(qlonglong(n), p.type);
            break;
        }
        case SQL_REAL:
        case SQL_DOUBLE: {
            double d;
            memcpy(&d, b.buf.data(), sizeof d);
            p.value = d;
            break;
        }
        case SQL_BIT:
            p.value = b.buf[0] != 0;
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            SQL_TIMESTAMP_STRUCT ts;
            memcpy(&ts, b.buf.data(), sizeof ts);
            p.value = coerceValue(
                makeDateTime(QDate(ts.year, ts.month, ts.day),
                             QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000))),
                p.type);
            break;
        }
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            // ind can report the untruncated length, so the copy is capped at the buffer size.
            p.value =
                QByteArray(b.buf.data(), qsizetype(std::min<SQLLEN>(b.ind, SQLLEN(b.buf.size()))));
            break;
        default: {
            QString s;
            if (b.utf8) {
                // Capped one byte below the buffer so the terminator is never included.
                s = QString::fromUtf8(b.buf.data(),
                                      qsizetype(std::min<SQLLEN>(b.ind, SQLLEN(b.buf.size()) - 1)));
            } else {
                // ind is in bytes; the unit count is capped at capacity minus the terminator.
                qsizetype chars =
                    std::min<qsizetype>(qsizetype(b.ind / SQLLEN(sizeof(SQLWCHAR))),
                                        qsizetype(b.buf.size() / sizeof(SQLWCHAR)) - 1);
                s = fromWide(reinterpret_cast<const SQLWCHAR*>(b.buf.data()), chars);
            }
            // When the text cannot be converted to the parameter's type, the raw text is kept.
            try {
                p.value = coerceValue(s, p.type);
            } catch (const DataError&) {
                p.value = s;
            }
        }
        }
    }
}

// Allocates the environment, requests ODBC 3 behaviour, allocates the connection and connects
// without prompting. Each failure frees what was already allocated before throwing, because a
// constructor that throws never reaches ~Link.
Link::Link(const QString& connectText) {
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_, "ODBC");
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
        // Diagnostics are read before the handle is freed, because they live on the handle.
        DataError e = diagnostics(SQL_HANDLE_ENV, env_, QStringLiteral("ODBC failed."));
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw e;
    }
    std::u16string in = wide(connectText);
    // No buffer for the completed connection text: nothing here reads it, and
    // with an ANSI driver that leaves it unwritten (MDBTools) the driver manager
    // would read past its own copy of it.
    SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, w(in), SQLSMALLINT(in.size()), nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        DataError e = diagnostics(SQL_HANDLE_DBC, dbc_, QStringLiteral("Connecting failed."));
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw e;
    }
}

// Disconnects first, then frees the connection handle before the environment it came from.
Link::~Link() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// Reuses the most recently returned idle link; otherwise opens a new one. inUse_ counts links
// handed out and not yet given back.
std::unique_ptr<Link> LinkPool::take() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            auto link = std::move(idle_.back());
            idle_.pop_back();
            ++inUse_;
            return link;
        }
    }
    // If connecting throws, inUse_ is left unchanged.
    auto link = std::make_unique<Link>(text_); // connects without holding the lock
    std::lock_guard<std::mutex> lock(mutex_);
    ++inUse_;
    return link;
}

// A link that is not reusable, or that finds two already idle, is destroyed as it leaves scope,
// which disconnects it through ~Link.
void LinkPool::give(std::unique_ptr<Link> link, bool reusable) {
    std::lock_guard<std::mutex> lock(mutex_);
    --inUse_;
    // Two cover a form and a list open side by side; more would only hold
    // server processes.
    if (reusable && idle_.size() < 2)
        idle_.push_back(std::move(link));
}

int LinkPool::inUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

// With parameters the statement is prepared, checked against its marker count, bound and executed.
// Without them it runs directly, so the driver rejects text that still has markers.
void execute(Stmt& st, const QString& sql, QList<Parameter>& params, std::vector<Bound>& bound,
             bool utf8Outputs) {
    std::u16string text = wide(sql);
    SQLRETURN rc;
    if (!params.isEmpty()) {
        st.ok(SQLPrepareW(st.h, w(text), SQLINTEGER(text.size())), "Preparing the statement");
        SQLSMALLINT markers = 0;
        // The return code is ignored; on failure markers stays 0 and the check below passes.
        SQLNumParams(st.h, &markers);
        // Fewer parameters than markers are rejected before anything is bound.
        if (markers > params.size())
            throw DataError(QStringLiteral("No value given for one or more required parameters."));
        bindParameters(st, params, bound, utf8Outputs);
        rc = SQLExecute(st.h);
    } else {
        rc = SQLExecDirectW(st.h, w(text), SQLINTEGER(text.size()));
    }
    // SQL_NO_DATA, for example an update that matched no rows, is not treated as an error.
    if (rc != SQL_NO_DATA)
        st.ok(rc, "Running the statement");
}

} // namespace kx::data::odbc
