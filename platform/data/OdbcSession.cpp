/*
 * Implements a data session over ODBC's wide-character API. OdbcSession turns the connection
 * string into an ODBC one and runs text, table and procedure commands, with parameters bound in
 * Bound buffers. It reads every row of the first result into a ClientRecordSet and answers schema
 * requests from the driver's catalogue functions. A result whose columns all come from one base
 * table gets an OdbcQueryStore. That store holds the session and writes inserts, updates and
 * deletes back through it, locating rows by primary key or by all original values, each change in
 * its own transaction unless one is already running.
 */
#include "platform/data/OdbcSession.h"

#include "platform/data/ClientRecordSet.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/Currency.h"
#include "platform/data/DataError.h"

#include <QDateTime>
#include <QMap>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <vector>

namespace kx::data {

namespace {

// Strings are passed to the driver by reinterpreting QString's UTF-16 storage, which is only right
// when SQLWCHAR is 16 bits wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

// A copy in a std::u16string gives the non-const buffer that the W functions take; it must outlive
// the call that uses it.
std::u16string wide(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}
SQLWCHAR* w(std::u16string& s) {
    return reinterpret_cast<SQLWCHAR*>(s.data());
}
// n counts UTF-16 code units, not bytes.
QString fromWide(const SQLWCHAR* p, qsizetype n) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n);
}

// The driver's diagnostics, as one message.
DataError diagnostics(SQLSMALLINT type, SQLHANDLE h, const QString& fallback) {
    QString message, state;
    int native = 0;
    // Reads diagnostic records 1 to 9. The SQLSTATE and native code come from the first record,
    // the texts of all records are joined with line breaks, and the caller's fallback is used when
    // the driver gave none.
    for (SQLSMALLINT i = 1; i < 10; ++i) {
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
        // len is the full text length even when the text was cut to fit, so it is clamped to the
        // 1023 characters before the terminator.
        message += fromWide(text, std::min<qsizetype>(len, 1023));
    }
    return DataError(message.isEmpty() ? fallback : message, state, native);
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    // SQL_SUCCESS_WITH_INFO passes, and so does SQL_NO_DATA, which callers test themselves where
    // it ends a loop.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagnostics(type, h, QString::fromLatin1(what) + QStringLiteral(" failed."));
}

// Types not listed, such as driver-specific ones, are read as wide text; DECIMAL and NUMERIC both
// become Numeric.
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

// Currency, Numeric and Decimal are sent as SQL_DECIMAL but bound from text by bindParameters.
// TinyInt-sized types go as SQL_SMALLINT, and Guid, Variant and the text types without a long form
// go as SQL_WVARCHAR.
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

// Owns one statement handle and frees it on destruction; copying is deleted so that a handle is
// never freed twice. ok() throws the statement's own diagnostics.
class Stmt {
public:
    explicit Stmt(SQLHDBC dbc) {
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc,
              "Allocating a statement");
    }
    ~Stmt() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    void ok(SQLRETURN rc, const char* what) { check(rc, SQL_HANDLE_STMT, h, what); }
    SQLHSTMT h = SQL_NULL_HSTMT;
};

// Reads one column of the current row in the representation of t.
Value readValue(Stmt& st, SQLUSMALLINT col, DataType t) {
    SQLLEN ind = 0;
    SQLRETURN rc;
    switch (t) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
    // Every integer type is fetched as a 64-bit value; all but BigInt are then narrowed to int.
    case DataType::BigInt: {
        SQLBIGINT v = 0;
        rc = SQLGetData(st.h, col, SQL_C_SBIGINT, &v, 0, &ind);
        st.ok(rc, "Reading a value");
        if (ind == SQL_NULL_DATA)
            return {};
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
        // All date and time types are fetched as a timestamp and then cut down to the
        // representation of t.
        rc = SQLGetData(st.h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
        st.ok(rc, "Reading a value");
        if (ind == SQL_NULL_DATA)
            return {};
        QDate d(ts.year, ts.month, ts.day);
        // The fraction is in nanoseconds: 123456789 gives 123 ms.
        QTime tm(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000));
        if (t == DataType::DBDate)
            return d;
        if (t == DataType::DBTime)
            return tm;
        // An invalid date part, for example all zeros, is replaced by day zero and the time is
        // kept.
        return makeDateTime(d.isValid() ? d : QDate(1899, 12, 30), tm);
    }
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary: {
        QByteArray out;
        // Long values come in pieces. SQL_SUCCESS_WITH_INFO means more remains, and ind holds the
        // length left or SQL_NO_TOTAL, so a full buffer is taken until a piece fits: 20000 bytes
        // arrive as 8192, 8192 and 3616.
        char buf[8192];
        while (true) {
            rc = SQLGetData(st.h, col, SQL_C_BINARY, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading a value");
            if (ind == SQL_NULL_DATA)
                return {};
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
            // ind is in bytes and excludes the terminator. A truncated piece holds 4095 characters
            // plus the terminator; otherwise ind / 2 characters were written, so ind 20 gives 10.
            qsizetype chars = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf))
                                  ? qsizetype(sizeof buf / sizeof(SQLWCHAR)) - 1
                                  : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            out += fromWide(buf, chars);
            if (rc == SQL_SUCCESS)
                break;
        }
        // Numeric and Decimal are read as text and turned into double, and Currency is parsed
        // exactly; text that neither parse accepts is kept as a string.
        if (t == DataType::Numeric || t == DataType::Decimal) {
            bool okNum = false;
            double d = out.toDouble(&okNum);
            return okNum ? Value(d) : Value(out);
        }
        if (t == DataType::Currency) {
            auto c = Currency::fromText(out);
            return c ? QVariant::fromValue(*c) : Value(out);
        }
        return out;
    }
    }
}

// Columns are described from the driver's metadata. All are read-only here; OdbcQueryStore makes
// them writable when the result can be written back.
QList<Column> describe(Stmt& st) {
    SQLSMALLINT n = 0;
    st.ok(SQLNumResultCols(st.h, &n), "Describing the result");
    QList<Column> cols;
    for (SQLUSMALLINT i = 1; i <= n; ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        st.ok(SQLDescribeColW(st.h, i, name, 512, &len, &type, &size, &digits, &nullable),
              "Describing a column");
        Column c;
        c.name = fromWide(name, std::min<qsizetype>(len, 511));
        c.type = fromSqlType(type);
        // Sized types keep the driver's size; 0, or a size beyond int's range, becomes 255.
        if (isTextType(c.type) && c.type != DataType::LongVarChar &&
            c.type != DataType::LongVarWChar)
            c.definedSize = size > 0 && size < 0x7fffffff ? int(size) : 255;
        else if (c.type == DataType::Binary || c.type == DataType::VarBinary)
            c.definedSize = size > 0 && size < 0x7fffffff ? int(size) : 255;
        c.isLong = c.type == DataType::LongVarChar || c.type == DataType::LongVarWChar ||
                   c.type == DataType::LongVarBinary;
        // For Numeric, the column size is its digit count and the decimal digits are its scale.
        c.precision = c.type == DataType::Numeric ? int(size) : 0;
        c.scale = c.type == DataType::Numeric ? digits : 0;
        c.nullable = nullable != SQL_NO_NULLS;
        SQLLEN autoInc = 0;
        // When the driver gives no answer, autoInc keeps 0 and the column is taken as not
        // auto-incrementing.
        SQLColAttributeW(st.h, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoInc);
        c.autoIncrement = autoInc == SQL_TRUE;
        SQLWCHAR buf[512] = {};
        SQLSMALLINT blen = 0;
        // The lengths come back in bytes and are halved into characters. A failed call leaves the
        // name empty, which keeps the whole result read-only.
        if (SQL_SUCCEEDED(SQLColAttributeW(st.h, i, SQL_DESC_BASE_TABLE_NAME, buf, sizeof buf,
                                           &blen, nullptr)))
            c.baseTable = fromWide(buf, blen / SQLSMALLINT(sizeof(SQLWCHAR)));
        if (SQL_SUCCEEDED(SQLColAttributeW(st.h, i, SQL_DESC_BASE_COLUMN_NAME, buf, sizeof buf,
                                           &blen, nullptr)))
            c.baseColumn = fromWide(buf, blen / SQLSMALLINT(sizeof(SQLWCHAR)));
        c.writable = false;
        cols.append(c);
    }
    return cols;
}

// Reads every row into memory before the statement is closed, so the record set never keeps a
// statement open.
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

// Bound parameter buffers; alive until the statement's results are read.
struct Bound {
    // The driver is given each buffer and indicator by address and reads inputs and writes outputs
    // through them, so neither may move until readOutputs has run.
    SQLLEN ind = 0;
    std::vector<char> buf;
};

void bindParameters(Stmt& st, QList<Parameter>& params, std::vector<Bound>& bound) {
    // Sized once before any address is taken, so the vector never reallocates under the bound
    // pointers.
    bound.resize(std::size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        Parameter& p = params[i];
        Bound& b = bound[std::size_t(i)];
        // A return value is bound as an output parameter; Unknown is bound as input.
        SQLSMALLINT io = p.direction == ParameterDirection::Output        ? SQL_PARAM_OUTPUT
                         : p.direction == ParameterDirection::InputOutput ? SQL_PARAM_INPUT_OUTPUT
                         : p.direction == ParameterDirection::ReturnValue ? SQL_PARAM_OUTPUT
                                                                          : SQL_PARAM_INPUT;
        bool in = io != SQL_PARAM_OUTPUT;
        // Input values are first converted to the declared type, which may throw DataError;
        // output-only parameters start from a null value.
        Value v = in && !p.value.isNull() ? coerceValue(p.value, p.type) : Value();
        SQLSMALLINT ctype, sqltype = toSqlType(p.type);
        SQLULEN colSize = 0;
        SQLSMALLINT digits = 0;
        switch (sqltype) {
        case SQL_SMALLINT:
        case SQL_INTEGER:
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
            // All date and time kinds are bound as a timestamp with millisecond precision (23
            // characters, 3 decimals). A date alone gets midnight, and a time alone gets day zero.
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
                // Milliseconds to nanoseconds: 250 ms is 250,000,000.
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
            // The buffer holds the value and, for output, room for p.size bytes, or 8000 when no
            // size is given; an empty input still gets a one-byte buffer.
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
            // Decimals go with 19 digits and 4 decimals, enough for any Currency amount.
            if (sqltype == SQL_DECIMAL) {
                colSize = 19;
                digits = 4;
            }
            // Room for the text or for p.size characters, whichever is larger. Without a size, a
            // pure input gets no extra room and anything with output gets 4000. One more character
            // holds the terminator: "abc" as input gives an 8-byte buffer and an indicator of 6.
            std::size_t chars = std::max<std::size_t>(
                std::size_t(s.size()),
                std::size_t(p.size > 0 ? p.size : (in && io == SQL_PARAM_INPUT ? 1 : 4000)));
            b.buf.assign((chars + 1) * sizeof(SQLWCHAR), 0);
            memcpy(b.buf.data(), s.utf16(), std::size_t(s.size()) * sizeof(SQLWCHAR));
            if (!colSize)
                colSize = chars;
            b.ind = SQLLEN(s.size() * qsizetype(sizeof(SQLWCHAR)));
        }
        }
        // Fixed-size values pass their buffer size as the indicator.
        if (ctype != SQL_C_WCHAR && ctype != SQL_C_BINARY)
            b.ind = SQLLEN(b.buf.size());
        // An output-only parameter starts with indicator 0 for the driver to fill; a null input
        // value is sent as SQL NULL.
        if (!in || v.isNull())
            b.ind = in ? SQL_NULL_DATA : 0;
        if (in && v.isNull())
            b.ind = SQL_NULL_DATA;
        st.ok(SQLBindParameter(st.h, SQLUSMALLINT(i + 1), io, ctype, sqltype, colSize, digits,
                               b.buf.data(), SQLLEN(b.buf.size()), &b.ind),
              "Binding a parameter");
    }
}

// Reads back what the driver wrote into the bound buffers for every parameter except Input and
// Unknown. SQL_NULL_DATA gives null. Integers and date-times are converted back to the declared
// type, so a SmallInt output comes back as int.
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
            p.value =
                QByteArray(b.buf.data(), qsizetype(std::min<SQLLEN>(b.ind, SQLLEN(b.buf.size()))));
            break;
        default: {
            // ind is in bytes and may exceed the buffer when the driver cut the text, so the count
            // is capped at the buffer's characters less the terminator. Text that the declared
            // type refuses is kept as a string.
            qsizetype chars = std::min<qsizetype>(qsizetype(b.ind / SQLLEN(sizeof(SQLWCHAR))),
                                                  qsizetype(b.buf.size() / sizeof(SQLWCHAR)) - 1);
            QString s = fromWide(reinterpret_cast<const SQLWCHAR*>(b.buf.data()), chars);
            try {
                p.value = coerceValue(s, p.type);
            } catch (const DataError&) {
                p.value = s;
            }
        }
        }
    }
}

Column schemaColumn(const QString& name, DataType type, int size = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.definedSize = size;
    c.writable = false;
    return c;
}

class OdbcSession;

// The rows of one ODBC result. A result of one table is written back by its
// primary key or, without one, by all original values.
class OdbcQueryStore : public RowStore {
public:
    OdbcQueryStore(std::shared_ptr<OdbcSession> session, QString sql, QList<Parameter> inputs,
                   QList<Column> columns, QList<QVector<Value>> rows);
    QList<Column> columns() override { return columns_; }
    void fetch(const std::function<void(const Value*)>& sink) override;
    bool canModify() const override { return !table_.isEmpty(); }
    void insertRow(QVector<Value>& row) override;
    void updateRow(const QVector<Value>& original, QVector<Value>& row) override;
    void deleteRow(const QVector<Value>& original) override;
    bool refreshRow(QVector<Value>& row) override;

private:
    std::pair<QString, QList<Parameter>> locate(const QVector<Value>& row) const;
    void change(const QString& sql, QList<Parameter> params, bool exactlyOne);
    bool reread(const QString& where, QList<Parameter> params, QVector<Value>& row);
    Parameter param(int col, const Value& v) const {
        Parameter p;
        p.type = columns_[col].type;
        p.value = v;
        return p;
    }

    std::shared_ptr<OdbcSession> session_;
    QString sql_;
    QList<Parameter> inputs_;
    QList<Column> columns_;
    // The rows of the first run, served once by the first fetch and then dropped.
    QList<QVector<Value>> initial_;
    // False after the first fetch; later fetches run sql_ again with inputs_.
    bool first_ = true;
    // The one base table of every column, or empty when the result cannot be written back.
    QString table_;
    // Result positions of the primary key's columns. Empty when the table has no key or the result
    // lacks one of its columns; rows are then located by all non-long values.
    QList<int> keys_;
};

// The session is owned through shared_ptr and handed to each OdbcQueryStore through
// shared_from_this. It must therefore be created by make_shared, as openOdbcSession does, and it
// lives as long as any writable record set.
class OdbcSession : public Session, public std::enable_shared_from_this<OdbcSession> {
public:
    explicit OdbcSession(const ConnectionString& cs) {
        check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_, "ODBC");
        // The ODBC 3 version must be set on the environment before a connection handle is
        // allocated from it.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_, "ODBC");
        ConnectionString odbc;
        // Keys that only the ADO layer uses are dropped; the rest go to the driver as they are.
        for (const auto& [k, v] : cs.items()) {
            if (k.compare(u"Provider", Qt::CaseInsensitive) == 0 ||
                k.compare(u"CursorLocation", Qt::CaseInsensitive) == 0 ||
                k.compare(u"Persist Security Info", Qt::CaseInsensitive) == 0)
                continue;
            odbc.set(k, v);
        }
        QString text;
        for (const auto& [k, v] : odbc.items()) {
            // A value is braced when it holds ';', '{' or '}' or has outer blanks, and '}' is
            // doubled inside: a;b} becomes {a;b}}}.
            bool brace =
                v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v != v.trimmed();
            QString value = v;
            if (brace)
                value = u'{' + value.replace(u'}', QStringLiteral("}}")) + u'}';
            text += k + u'=' + value + u';';
        }
        std::u16string in = wide(text);
        SQLWCHAR out[2048];
        SQLSMALLINT outLen = 0;
        SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, w(in), SQLSMALLINT(in.size()), out, 2048,
                                         &outLen, SQL_DRIVER_NOPROMPT);
        // A throwing constructor runs no destructor, so both handles are freed here, after the
        // diagnostics are read from the connection handle.
        if (!SQL_SUCCEEDED(rc)) {
            DataError e = diagnostics(SQL_HANDLE_DBC, dbc_, QStringLiteral("Connecting failed."));
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            throw e;
        }
        connected_ = true;
        // The DBMS name and procedure support are read once; they decide the PostgreSQL-specific
        // behaviour and the capabilities.
        dbms_ = info(SQL_DBMS_NAME);
        procedures_ = info(SQL_PROCEDURES) == u"Y";
    }

    ~OdbcSession() override {
        if (connected_)
            SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    QString providerName() const override { return QStringLiteral("MSDASQL.1"); }

    Capabilities capabilities() const override {
        Capabilities c;
        c.storedProcedures = procedures_;
        c.outputParameters = procedures_;
        c.serverCursors = false;
        c.transactions = true;
        c.views = true;
        c.dropColumn = true;
        c.jetSql = false;
        c.multipleStatements = dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive);
        return c;
    }

    std::unique_ptr<RecordSet> run(CommandType type, const QString& text, QList<Parameter>& params,
                                   bool wantRows, CursorLocation,
                                   std::int64_t* rowsAffected) override {
        if (rowsAffected)
            *rowsAffected = -1;
        // Table commands select every column of the quoted table; procedure commands become the
        // call text built from the parameters.
        QString sql = text;
        if (type == CommandType::Table)
            sql = QStringLiteral("SELECT * FROM ") + quoteName(text);
        else if (type == CommandType::StoredProcedure)
            sql = callText(text, params);
        Stmt st(dbc_);
        std::vector<Bound> bound;
        std::u16string wsql = wide(sql);
        SQLRETURN rc;
        // Statements with parameters are prepared so that the driver can report its markers; more
        // markers than parameters are refused before anything is bound.
        if (!params.isEmpty()) {
            st.ok(SQLPrepareW(st.h, w(wsql), SQLINTEGER(wsql.size())), "Preparing the statement");
            SQLSMALLINT markers = 0;
            SQLNumParams(st.h, &markers);
            if (markers > params.size())
                throw DataError(
                    QStringLiteral("No value given for one or more required parameters."));
            bindParameters(st, params, bound);
            rc = SQLExecute(st.h);
        } else {
            rc = SQLExecDirectW(st.h, w(wsql), SQLINTEGER(wsql.size()));
        }
        // SQL_NO_DATA from execution, as for a searched UPDATE or DELETE that touched no row, is
        // not an error.
        if (rc != SQL_NO_DATA)
            st.ok(rc, "Running the statement");
        std::unique_ptr<RecordSet> result;
        // Rows first, then the remaining results; output parameters are set
        // only once every result is consumed.
        while (true) {
            SQLSMALLINT ncols = 0;
            SQLNumResultCols(st.h, &ncols);
            if (ncols > 0) {
                // Only the first result with columns becomes the record set, and only when rows
                // are wanted; later row results are skipped. Each result without columns updates
                // rowsAffected when it is asked for, so the last count wins.
                if (wantRows && !result) {
                    QList<Column> cols = describe(st);
                    QList<Parameter> inputs;
                    // The input values are kept so that a later fetch can run the statement again
                    // with the same values.
                    for (const auto& p : params)
                        if (p.direction == ParameterDirection::Input ||
                            p.direction == ParameterDirection::InputOutput)
                            inputs << p;
                    auto rows = fetchAll(st, cols);
                    // Procedure results are plain read-only sets. Other results get an
                    // OdbcQueryStore, which writes back only when its columns come from one table.
                    if (type == CommandType::StoredProcedure)
                        result = std::make_unique<ClientRecordSet>(cols, rows);
                    else
                        result = std::make_unique<ClientRecordSet>(std::make_unique<OdbcQueryStore>(
                            shared_from_this(), sql, inputs, cols, rows));
                }
            } else if (rowsAffected) {
                SQLLEN n = -1;
                SQLRowCount(st.h, &n);
                *rowsAffected = n;
            }
            rc = SQLMoreResults(st.h);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading the next result");
        }
        readOutputs(params, bound);
        return result;
    }

    // Built from the ProcedureParameters catalogue rows: position 3 is the name, 5 the direction
    // code 1 to 4 that catalog assigns, 6 the DataType number and 7 the size. Code 4, and any
    // unexpected code, becomes ReturnValue.
    QList<Parameter> procedureParameters(const QString& procedure) override {
        QList<Parameter> out;
        auto rows = catalog(SchemaKind::ProcedureParameters, {Value(), Value(), procedure});
        for (const auto& r : rows) {
            Parameter p;
            p.name = r[3].toString();
            int io = r[5].toInt();
            p.direction = io == 1   ? ParameterDirection::Input
                          : io == 2 ? ParameterDirection::InputOutput
                          : io == 3 ? ParameterDirection::Output
                                    : ParameterDirection::ReturnValue;
            p.type = DataType(r[6].toInt());
            p.size = r[7].toInt();
            out.append(p);
        }
        return out;
    }

    QString quoted(const QString& name) { return quoteName(name); }
    SQLHDBC connection() const { return dbc_; }
    // Whether an INSERT may end with RETURNING, to read back the row as
    // stored (generated keys, defaults) where nothing else finds it.
    bool insertReturning() const { return dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive); }

    std::unique_ptr<RecordSet> schema(SchemaKind kind, const QList<Value>& r) override {
        return std::make_unique<ClientRecordSet>(schemaColumns(kind), catalog(kind, r));
    }

    void beginTransaction() override {
        // Only one transaction can run at a time. The error thrown here is how
        // OdbcQueryStore::change finds that a caller's transaction is running, so that it joins
        // it.
        if (inTransaction_)
            throw DataError(QStringLiteral("A transaction is already running."));
        // A transaction is the connection with autocommit turned off until commit or rollback.
        check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc_, "Starting a transaction");
        inTransaction_ = true;
    }
    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    QString dbms_;
    bool procedures_ = false;
    bool inTransaction_ = false;

    // The flag is cleared and autocommit restored before the end result is checked, so a failed
    // commit or rollback still leaves no transaction running.
    void endTransaction(SQLSMALLINT how) {
        if (!inTransaction_)
            throw DataError(QStringLiteral("No transaction is running."));
        inTransaction_ = false;
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, how);
        SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        check(rc, SQL_HANDLE_DBC, dbc_, "Ending the transaction");
    }

    QString info(SQLUSMALLINT what) {
        SQLWCHAR buf[256] = {};
        SQLSMALLINT len = 0;
        // The length comes back in bytes; a failed call gives an empty string.
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, what, buf, sizeof buf, &len)))
            return {};
        return fromWide(buf, len / SQLSMALLINT(sizeof(SQLWCHAR)));
    }

    QString quoteName(const QString& name) {
        // The quote character is asked of the driver on each call. A blank one means the driver
        // does not quote, and the name goes as it is. Otherwise inner quotes are doubled: with
        // '"', a"b becomes "a""b".
        QString q = info(SQL_IDENTIFIER_QUOTE_CHAR);
        if (q.trimmed().isEmpty())
            return name;
        QString n = name;
        n.replace(q, q + q);
        return q + n + q;
    }

    // The call text for a procedure: "{call p(?, ...)}", "{? = call p(...)}";
    // a PostgreSQL PROCEDURE needs the native CALL (psqlODBC rewrites the
    // escape into a function call).
    QString callText(const QString& name, const QList<Parameter>& params) {
        // A leading ReturnValue parameter is the marker before '=', so it gets no '?' in the list:
        // three parameters give "{? = call p(?, ?)}".
        bool ret = !params.isEmpty() && params[0].direction == ParameterDirection::ReturnValue;
        QStringList marks;
        for (int i = ret ? 1 : 0; i < params.size(); ++i)
            marks << QStringLiteral("?");
        QString args = marks.join(QStringLiteral(", "));
        if (!ret && dbms_.contains(u"PostgreSQL", Qt::CaseInsensitive) && isProcedure(name))
            return QStringLiteral("CALL %1(%2)").arg(name, args);
        return ret ? QStringLiteral("{? = call %1(%2)}").arg(name, args)
                   : QStringLiteral("{call %1(%2)}").arg(name, args);
    }

    // psqlODBC reports PostgreSQL procedures and functions alike; its own
    // catalogue tells them apart.
    bool isProcedure(const QString& name) {
        // PostgreSQL folds unquoted names to lower case, so the name is lowered unless it holds a
        // quote. It is sent as a bound parameter, not spliced into the text.
        QList<Parameter> p{Parameter{QStringLiteral("n"), DataType::VarWChar,
                                     ParameterDirection::Input, 0,
                                     name.contains(u'"') ? name : name.toLower()}};
        auto rs = run(
            CommandType::Text,
            QStringLiteral("SELECT 1 FROM pg_catalog.pg_proc WHERE prokind = 'p' AND proname = ?"),
            p, true, CursorLocation::Client, nullptr);
        return rs && rs->recordCount() > 0;
    }

    // The column layout of each schema rowset; catalog builds its rows in the same order. Text
    // columns are 128 characters wide.
    static QList<Column> schemaColumns(SchemaKind kind) {
        auto s = [](const char* n) {
            return schemaColumn(QString::fromLatin1(n), DataType::VarWChar, 128);
        };
        auto i = [](const char* n) {
            return schemaColumn(QString::fromLatin1(n), DataType::Integer);
        };
        auto b = [](const char* n) {
            return schemaColumn(QString::fromLatin1(n), DataType::Boolean);
        };
        switch (kind) {
        case SchemaKind::Tables:
            return {s("TABLE_CATALOG"), s("TABLE_SCHEMA"), s("TABLE_NAME"), s("TABLE_TYPE"),
                    s("DESCRIPTION")};
        case SchemaKind::Columns:
            return {s("TABLE_CATALOG"),
                    s("TABLE_SCHEMA"),
                    s("TABLE_NAME"),
                    s("COLUMN_NAME"),
                    i("ORDINAL_POSITION"),
                    b("COLUMN_HASDEFAULT"),
                    schemaColumn(QStringLiteral("COLUMN_DEFAULT"), DataType::LongVarWChar),
                    b("IS_NULLABLE"),
                    i("DATA_TYPE"),
                    i("CHARACTER_MAXIMUM_LENGTH"),
                    i("NUMERIC_PRECISION"),
                    i("NUMERIC_SCALE"),
                    i("COLUMN_FLAGS"),
                    s("TYPE_NAME")};
        case SchemaKind::Indexes:
            return {s("TABLE_CATALOG"), s("TABLE_SCHEMA"), s("TABLE_NAME"),       s("INDEX_NAME"),
                    b("PRIMARY_KEY"),   b("UNIQUE"),       i("ORDINAL_POSITION"), s("COLUMN_NAME")};
        case SchemaKind::PrimaryKeys:
            return {s("TABLE_CATALOG"), s("TABLE_SCHEMA"), s("TABLE_NAME"),
                    s("COLUMN_NAME"),   i("ORDINAL"),      s("PK_NAME")};
        case SchemaKind::Procedures:
            return {s("PROCEDURE_CATALOG"), s("PROCEDURE_SCHEMA"), s("PROCEDURE_NAME"),
                    schemaColumn(QStringLiteral("PROCEDURE_TYPE"), DataType::SmallInt)};
        case SchemaKind::ProcedureParameters:
            return {s("PROCEDURE_CATALOG"),
                    s("PROCEDURE_SCHEMA"),
                    s("PROCEDURE_NAME"),
                    s("PARAMETER_NAME"),
                    i("ORDINAL_POSITION"),
                    schemaColumn(QStringLiteral("PARAMETER_TYPE"), DataType::SmallInt),
                    i("DATA_TYPE"),
                    i("CHARACTER_MAXIMUM_LENGTH"),
                    s("TYPE_NAME")};
        }
        return {};
    }

    // A missing or null restriction becomes an empty string, which the callers treat as no filter.
    static QString restriction(const QList<Value>& r, int i) {
        return i < r.size() && !r[i].isNull() ? r[i].toString() : QString();
    }

    // Reads a catalogue result by position (drivers differ in the labels).
    static QList<QVector<Value>> readCatalog(Stmt& st, const QList<DataType>& types) {
        QList<QVector<Value>> rows;
        while (true) {
            SQLRETURN rc = SQLFetch(st.h);
            if (rc == SQL_NO_DATA)
                break;
            st.ok(rc, "Reading the catalogue");
            QVector<Value> row;
            // Only the first types.size() columns are read, each as its given type.
            for (int i = 0; i < types.size(); ++i)
                row << readValue(st, SQLUSMALLINT(i + 1), types[i]);
            rows << row;
        }
        return rows;
    }

    // PostgreSQL's own schemas are left out of the column, procedure and parameter lists.
    static bool systemSchema(const Value& schema) {
        QString s = schema.toString().toLower();
        return s == u"pg_catalog" || s == u"information_schema";
    }

    QList<QVector<Value>> catalog(SchemaKind kind, const QList<Value>& r) {
        const DataType T = DataType::VarWChar, I = DataType::Integer;
        QList<QVector<Value>> out;
        // An empty restriction is passed as a null pointer, which the catalogue functions read as
        // no filter rather than as an empty name.
        auto str = [](std::u16string& s) { return s.empty() ? nullptr : w(s); };
        auto len = [](std::u16string& s) { return SQLSMALLINT(s.size()); };
        switch (kind) {
        case SchemaKind::Tables: {
            Stmt st(dbc_);
            // Without a type restriction, tables and views are asked for; rows of any other type
            // are dropped, and the type is upper-cased.
            std::u16string name = wide(restriction(r, 2)),
                           types = wide(restriction(r, 3).isEmpty() ? QStringLiteral("TABLE,VIEW")
                                                                    : restriction(r, 3));
            st.ok(SQLTablesW(st.h, nullptr, 0, nullptr, 0, str(name), len(name), str(types),
                             len(types)),
                  "Reading tables");
            for (auto& row : readCatalog(st, {T, T, T, T, T})) {
                QString type = row[3].toString().toUpper();
                if (type != u"TABLE" && type != u"VIEW")
                    continue;
                out.append({row[0], row[1], row[2], type, row[4]});
            }
            break;
        }
        case SchemaKind::Columns: {
            Stmt st(dbc_);
            std::u16string table = wide(restriction(r, 2)), column = wide(restriction(r, 3));
            st.ok(SQLColumnsW(st.h, nullptr, 0, nullptr, 0, str(table), len(table), str(column),
                              len(column)),
                  "Reading columns");
            // SQLColumns positions used (from zero): 4 DATA_TYPE, 5 TYPE_NAME, 6 COLUMN_SIZE, 8
            // DECIMAL_DIGITS, 10 NULLABLE, 12 COLUMN_DEF, 16 ORDINAL_POSITION.
            for (auto& row :
                 readCatalog(st, {T, T, T, T, I, T, I, I, I, I, I, T, T, I, I, I, I, T})) {
                if (systemSchema(row[1]))
                    continue;
                DataType dt = fromSqlType(SQLSMALLINT(row[4].toInt()));
                // A column has a default exactly when COLUMN_DEF is not null.
                bool hasDefault = !row[12].isNull();
                bool nullable = row[10].toInt() != SQL_NO_NULLS;
                // The size is given only for text types without a long form; precision and scale
                // are given only for Numeric.
                Value size =
                    isTextType(dt) && dt != DataType::LongVarChar && dt != DataType::LongVarWChar
                        ? row[6]
                        : Value();
                out.append({row[0], row[1], row[2], row[3], row[16], hasDefault, row[12], nullable,
                            int(dt), size, dt == DataType::Numeric ? row[6] : Value(),
                            dt == DataType::Numeric ? row[8] : Value(), nullable ? 0x20 | 0x40 : 0,
                            row[5]});
            }
            break;
        }
        case SchemaKind::PrimaryKeys:
        case SchemaKind::Indexes: {
            QStringList tables;
            // For primary keys the table is restriction 2. For indexes it is restriction 4, and
            // restriction 2 then filters index names. With no table named, every table of type
            // TABLE is visited.
            QString table = restriction(r, kind == SchemaKind::PrimaryKeys ? 2 : 4);
            if (!table.isEmpty())
                tables << table;
            else
                for (const auto& t : catalog(SchemaKind::Tables,
                                             {Value(), Value(), Value(), QStringLiteral("TABLE")}))
                    tables << t[2].toString();
            for (const QString& t : tables) {
                std::u16string tw = wide(t);
                Stmt pk(dbc_);
                pk.ok(SQLPrimaryKeysW(pk.h, nullptr, 0, nullptr, 0, w(tw), len(tw)),
                      "Reading primary keys");
                auto keys = readCatalog(pk, {T, T, T, T, I, T});
                // The key's name is taken from PK_NAME of its first column row; it is empty when
                // the table has no key.
                QString pkName = keys.isEmpty() ? QString() : keys[0][5].toString();
                if (kind == SchemaKind::PrimaryKeys) {
                    for (auto& k : keys)
                        out.append({k[0], k[1], k[2], k[3], k[4], k[5]});
                    continue;
                }
                Stmt ix(dbc_);
                ix.ok(SQLStatisticsW(ix.h, nullptr, 0, nullptr, 0, w(tw), len(tw), SQL_INDEX_ALL,
                                     SQL_QUICK),
                      "Reading indexes");
                QList<QVector<Value>> found;
                QMap<QString, QStringList> columnsOf;
                // SQLStatistics positions used: 3 NON_UNIQUE, 5 INDEX_NAME, 6 TYPE, 7
                // ORDINAL_POSITION, 8 COLUMN_NAME. Table statistics rows and rows without an index
                // name are skipped.
                for (auto& row : readCatalog(ix, {T, T, T, I, T, T, I, I, T})) {
                    if (row[6].toInt() == SQL_TABLE_STAT || row[5].isNull())
                        continue;
                    QString name = row[5].toString();
                    if (!restriction(r, 2).isEmpty() &&
                        name.compare(restriction(r, 2), Qt::CaseInsensitive) != 0)
                        continue;
                    found << row;
                    // Each index's columns are gathered in row order, which the comparison with
                    // the key's columns below relies on.
                    columnsOf[name] << row[8].toString();
                }
                // Drivers that name the key's index differently from the key:
                // the unique index over exactly the key's columns is the key.
                QStringList keyColumns;
                for (auto& k : keys)
                    keyColumns << k[3].toString();
                bool named = false;
                // When any index carries the key's name, that index alone is primary. Otherwise a
                // unique index is primary when its columns equal the key's in the same order, so
                // for key (a, b) an index on (b, a) is not.
                for (auto& row : found)
                    named = named || (!pkName.isEmpty() && row[5].toString() == pkName);
                for (auto& row : found) {
                    QString name = row[5].toString();
                    // NON_UNIQUE is 0 for a unique index.
                    bool unique = row[3].toInt() == 0;
                    bool primary =
                        named ? name == pkName
                              : unique && !keyColumns.isEmpty() && columnsOf[name] == keyColumns;
                    out.append({row[0], row[1], row[2], name, primary, unique, row[7], row[8]});
                }
            }
            break;
        }
        case SchemaKind::Procedures: {
            Stmt st(dbc_);
            // Without a name, every procedure is listed through the pattern %.
            std::u16string name =
                wide(restriction(r, 2).isEmpty() ? QStringLiteral("%") : restriction(r, 2));
            st.ok(SQLProceduresW(st.h, nullptr, 0, nullptr, 0, w(name), len(name)),
                  "Reading procedures");
            // Position 7 is PROCEDURE_TYPE.
            for (auto& row : readCatalog(st, {T, T, T, I, I, I, T, I}))
                if (!systemSchema(row[1]))
                    out.append({row[0], row[1], row[2], row[7]});
            break;
        }
        case SchemaKind::ProcedureParameters: {
            Stmt st(dbc_);
            std::u16string name = wide(restriction(r, 2));
            // psqlODBC wants a null column pattern here, not "%".
            st.ok(SQLProcedureColumnsW(st.h, nullptr, 0, nullptr, 0, str(name), len(name), nullptr,
                                       0),
                  "Reading procedure parameters");
            // SQLProcedureColumns positions used: 3 COLUMN_NAME, 4 COLUMN_TYPE, 5 DATA_TYPE, 6
            // TYPE_NAME, 7 COLUMN_SIZE, 17 ORDINAL_POSITION.
            for (auto& row :
                 readCatalog(st, {T, T, T, T, I, I, T, I, I, I, I, T, T, I, I, I, I, I})) {
                if (systemSchema(row[1]))
                    continue;
                int io = row[4].toInt();
                // Result-set columns and parameters of unknown kind are not parameters of the
                // call.
                if (io == SQL_RESULT_COL || io == SQL_PARAM_TYPE_UNKNOWN)
                    continue;
                // ODBC's parameter kinds become 1 for input, 2 for input-output, 3 for output and
                // 4 for the return value, the numbers procedureParameters reads back.
                int type = io == SQL_PARAM_INPUT          ? 1
                           : io == SQL_PARAM_INPUT_OUTPUT ? 2
                           : io == SQL_PARAM_OUTPUT       ? 3
                                                          : 4;
                QString pname = row[3].toString();
                if (!restriction(r, 3).isEmpty() &&
                    pname.compare(restriction(r, 3), Qt::CaseInsensitive) != 0)
                    continue;
                DataType dt = fromSqlType(SQLSMALLINT(row[5].toInt()));
                out.append({row[0], row[1], row[2], pname, row[17], type, int(dt),
                            isTextType(dt) ? row[7] : Value(), row[6]});
            }
            break;
        }
        }
        return out;
    }
};

// Writing back needs every column to name a base column and the same base table, in any letter
// case. The first column that does not leaves table_ empty and every column read-only.
OdbcQueryStore::OdbcQueryStore(std::shared_ptr<OdbcSession> session, QString sql,
                               QList<Parameter> inputs, QList<Column> columns,
                               QList<QVector<Value>> rows)
    : session_(std::move(session)), sql_(std::move(sql)), inputs_(std::move(inputs)),
      columns_(std::move(columns)), initial_(std::move(rows)) {
    QString table;
    for (const auto& c : columns_) {
        if (c.baseTable.isEmpty() || c.baseColumn.isEmpty() ||
            (!table.isEmpty() && c.baseTable.compare(table, Qt::CaseInsensitive) != 0))
            return;
        table = c.baseTable;
    }
    if (table.isEmpty())
        return;
    table_ = table;
    // Each key column is looked up by its base column name. If one is missing from the result,
    // keys_ is emptied and rows are located by all values instead.
    auto keys = session_->schema(SchemaKind::PrimaryKeys, {Value(), Value(), table});
    for (; !keys->eof(); keys->moveNext()) {
        QString k = keys->value(QStringLiteral("COLUMN_NAME")).toString();
        const int found = findBaseColumn(columns_, k);
        if (found < 0) {
            keys_.clear();
            break;
        }
        keys_ << found;
    }
    for (int i = 0; i < columns_.size(); ++i) {
        columns_[i].keyColumn = keys_.contains(i);
        // Once a table is found, every column except an auto-increment one becomes writable.
        columns_[i].writable = !columns_[i].autoIncrement;
    }
}

// The first call serves the rows read by run. Each later call runs sql_ again with inputs_ and
// copies values by position, so columns the new result lacks stay null. The rows are dropped once
// served.
void OdbcQueryStore::fetch(const std::function<void(const Value*)>& sink) {
    if (!first_) {
        QList<Parameter> params = inputs_;
        auto again =
            session_->run(CommandType::Text, sql_, params, true, CursorLocation::Client, nullptr);
        initial_.clear();
        if (again)
            for (again->moveFirst(); !again->eof(); again->moveNext()) {
                QVector<Value> r(columns_.size());
                for (int i = 0; i < r.size() && i < again->columnCount(); ++i)
                    r[i] = again->value(i);
                initial_ << r;
            }
    }
    first_ = false;
    for (const auto& r : initial_)
        sink(r.constData());
    initial_.clear();
}

// Builds a WHERE clause from the key columns, or from every non-long column when there is no
// usable key. Each non-null value gets one parameter, in the same order as its marker, and null is
// tested with IS NULL because = never matches it. With '"' quoting, key id with value 7 gives "id"
// = ? with parameter 7.
std::pair<QString, QList<Parameter>> OdbcQueryStore::locate(const QVector<Value>& row) const {
    QStringList parts;
    QList<Parameter> params;
    QList<int> cols = keys_;
    if (cols.isEmpty())
        for (int i = 0; i < columns_.size(); ++i)
            if (!columns_[i].isLong)
                cols << i;
    for (int i : cols) {
        QString name = session_->quoted(columns_[i].baseColumn);
        if (row[i].isNull()) {
            parts << name + QStringLiteral(" IS NULL");
        } else {
            parts << name + QStringLiteral(" = ?");
            params << param(i, row[i]);
        }
    }
    return {parts.join(QStringLiteral(" AND ")), params};
}

// Runs one change in its own transaction when none is running. If beginTransaction refuses because
// one is, the change joins it and leaves ending it to its owner. With exactlyOne, a count other
// than 1 throws rowNotLocated. Any failure rolls back an own transaction before it is rethrown.
void OdbcQueryStore::change(const QString& sql, QList<Parameter> params, bool exactlyOne) {
    bool own = true;
    try {
        session_->beginTransaction();
    } catch (const DataError&) {
        own = false;
    }
    try {
        std::int64_t n = -1;
        session_->run(CommandType::Text, sql, params, false, CursorLocation::Client, &n);
        if (exactlyOne && n != 1)
            throw DataError(QString::fromUtf8(messages::rowNotLocated));
    } catch (...) {
        if (own)
            session_->rollback();
        throw;
    }
    if (own)
        session_->commit();
}

// Selects the base columns from the table in result order. The row is replaced only when exactly
// one row matches; otherwise the result is false.
bool OdbcQueryStore::reread(const QString& where, QList<Parameter> params, QVector<Value>& row) {
    QStringList cols;
    for (const auto& c : columns_)
        cols << session_->quoted(c.baseColumn);
    auto rs = session_->run(CommandType::Text,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(cols.join(u','), session_->quoted(table_), where),
                            params, true, CursorLocation::Client, nullptr);
    if (!rs || rs->recordCount() != 1)
        return false;
    for (int i = 0; i < columns_.size(); ++i)
        row[i] = rs->value(i);
    return true;
}

// Only writable columns that have a value are inserted, so defaults fill the rest; a record with
// no such value is refused.
void OdbcQueryStore::insertRow(QVector<Value>& row) {
    QStringList names, marks;
    QList<Parameter> params;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].writable && !row[i].isNull()) {
            names << session_->quoted(columns_[i].baseColumn);
            marks << QStringLiteral("?");
            params << param(i, row[i]);
        }
    if (names.isEmpty())
        throw DataError(QStringLiteral("The new record has no values."));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(session_->quoted(table_), names.join(u','), marks.join(u','));
    // keysGiven is true only when the table has a key and every key column has a value.
    bool keysGiven = !keys_.isEmpty();
    for (int k : keys_)
        keysGiven = keysGiven && !row[k].isNull();
    if (!keysGiven && session_->insertReturning()) {
        // The key comes from the data store (a serial column): the row as
        // stored comes back with the insert.
        QStringList cols;
        for (const auto& c : columns_)
            cols << session_->quoted(c.baseColumn);
        auto stored = session_->run(CommandType::Text,
                                    insert + QStringLiteral(" RETURNING ") + cols.join(u','),
                                    params, true, CursorLocation::Client, nullptr);
        // The returned row replaces the local one only when exactly one row of full width comes
        // back. This insert runs directly, not through change, so its count is not checked.
        if (stored && stored->recordCount() == 1 && stored->columnCount() == columns_.size()) {
            stored->moveFirst();
            for (int i = 0; i < columns_.size(); ++i)
                row[i] = stored->value(i);
        }
        return;
    }
    // On this path the insert goes through change without a count check. The stored row is read
    // back only when all its key values are known, which picks up defaults and conversions.
    change(insert, params, false);
    if (keysGiven) {
        auto [where, ps] = locate(row);
        QVector<Value> stored = row;
        if (reread(where, ps, stored))
            row = stored;
    }
}

void OdbcQueryStore::updateRow(const QVector<Value>& original, QVector<Value>& row) {
    QStringList sets;
    QList<Parameter> params;
    for (int i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].writable)
            continue;
        // A column is unchanged when both values are null, or both are non-null and equal. Only
        // changed writable columns are set, and nothing is run when none changed.
        bool same =
            original[i].isNull() == row[i].isNull() && (row[i].isNull() || original[i] == row[i]);
        if (!same) {
            sets << session_->quoted(columns_[i].baseColumn) + QStringLiteral(" = ?");
            params << param(i, row[i]);
        }
    }
    if (sets.isEmpty())
        return;
    // The row is located by its original values, so a row changed elsewhere since it was read
    // matches nothing and the exactly-one check reports rowNotLocated. SET parameters come before
    // WHERE parameters, the order of the markers.
    auto [where, ps] = locate(original);
    change(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
               .arg(session_->quoted(table_), sets.join(u','), where),
           params + ps, true);
    // With a key, the row is read again by its new key values.
    if (!keys_.isEmpty()) {
        auto [w2, p2] = locate(row);
        QVector<Value> stored = row;
        if (reread(w2, p2, stored))
            row = stored;
    }
}

void OdbcQueryStore::deleteRow(const QVector<Value>& original) {
    auto [where, ps] = locate(original);
    change(QStringLiteral("DELETE FROM %1 WHERE %2").arg(session_->quoted(table_), where), ps,
           true);
}

// A read-only result has nothing to read again and reports success; otherwise false means the row
// was not found exactly once.
bool OdbcQueryStore::refreshRow(QVector<Value>& row) {
    if (table_.isEmpty())
        return true;
    auto [where, ps] = locate(row);
    return reread(where, ps, row);
}

} // namespace

// make_shared is needed because run hands the session to OdbcQueryStore through shared_from_this.
std::shared_ptr<Session> openOdbcSession(const ConnectionString& cs) {
    return std::make_shared<OdbcSession>(cs);
}

} // namespace kx::data
