/*
 * Wraps one SQLite connection and its prepared statements for the Jet engine, moving values
 * between Qt's variant types and SQLite's storage classes. SqliteDb opens the file through a
 * KxSqliteApi table, applies the busy timeout and, when given one, the key, and turns failure
 * codes into DataError. SqliteStmt shares ownership of its SqliteDb, so the connection stays open
 * while any statement exists; it binds parameters by Jet's conventions (True as -1, dates as text)
 * and reads columns back by the Jet type jetTypeOf derives from a declared type. Short texts and
 * dates are bound from per-parameter buffers that the statement keeps.
 */
#include "platform/data/jet/SqliteEngine.h"

#include "platform/data/Currency.h"
#include "platform/data/DataError.h"
#include "platform/data/DateTimeValue.h"
#include "platform/data/jet/JetSql.h"

#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <sqlite3.h>

namespace kx::data {

// Maps a declared type to Jet's type by its first word and up to two numbers in parentheses.
// Example: "NUMERIC(10, 2)" gives word NUMERIC, a 10, b 2, so precision 10 and scale 2;
// "VARCHAR(50)" gives String of size 50; an empty declaration leaves the type Empty.
JetType jetTypeOf(const QString& declaredType) {
    QString d = declaredType.trimmed().toUpper();
    // The word ends at the first '(' or space, so "INTEGER PRIMARY KEY" yields INTEGER.
    QString word = d.section(u'(', 0, 0).section(u' ', 0, 0).trimmed();
    int a = 0, b = 0;
    // Without parentheses a and b stay 0, and the defaults below apply.
    if (int open = int(d.indexOf(u'(')); open >= 0) {
        QString inner = d.mid(open + 1).section(u')', 0, 0);
        a = inner.section(u',', 0, 0).trimmed().toInt();
        b = inner.section(u',', 1, 1).trimmed().toInt();
    }
    JetType t;
    auto set = [&](DataType type, const char* name) {
        t.type = type;
        t.name = QString::fromLatin1(name);
    };
    if (word.isEmpty())
        return t;
    if (word == u"INTEGER" || word == u"INT" || word == u"LONG" || word == u"MEDIUMINT")
        set(DataType::Integer, "Integer");
    else if (word == u"BIGINT" || word == u"INT8")
        set(DataType::BigInt, "BigInt");
    else if (word == u"SMALLINT" || word == u"SHORT" || word == u"INT2")
        set(DataType::SmallInt, "SmallInt");
    else if (word == u"TINYINT" || word == u"BYTE")
        set(DataType::UnsignedTinyInt, "Byte");
    else if (word == u"DOUBLE" || word == u"FLOAT" || word == u"NUMBER")
        set(DataType::Double, "Float");
    else if (word == u"REAL" || word == u"SINGLE")
        set(DataType::Single, "Single");
    else if (word == u"CURRENCY" || word == u"MONEY")
        set(DataType::Currency, "Currency");
    else if (word == u"BIT" || word == u"BOOLEAN" || word == u"BOOL" || word == u"YESNO" ||
             word == u"LOGICAL")
        set(DataType::Boolean, "Boolean");
    else if (word == u"DATETIME" || word == u"DATE" || word == u"TIME" || word == u"TIMESTAMP")
        set(DataType::Date, "DateTime");
    else if (word.contains(u"CHAR") || word == u"STRING") {
        set(DataType::VarWChar, "String");
        // Any word containing CHAR (VARCHAR, NCHAR, CHARACTER) lands here; without a length the
        // size is 255.
        t.size = a > 0 ? a : 255;
    } else if (word.contains(u"TEXT") || word.contains(u"CLOB") || word == u"MEMO") {
        set(DataType::LongVarWChar, "Memo");
        t.isLong = true;
    } else if (word == u"BLOB" || word == u"LONGBINARY" || word == u"IMAGE" ||
               word == u"OLEOBJECT") {
        set(DataType::LongVarBinary, "Picture");
        t.isLong = true;
    } else if (word == u"VARBINARY" || word == u"BINARY") {
        set(DataType::VarBinary, "Binary");
        t.size = a > 0 ? a : 255;
    } else if (word == u"GUID" || word == u"UNIQUEIDENTIFIER") {
        set(DataType::Guid, "Guid");
        t.size = 38;
    } else if (word == u"NUMERIC" || word == u"DECIMAL") {
        set(DataType::Numeric, "Numeric");
        t.precision = a > 0 ? a : 18;
        t.scale = b;
    } else if (word.contains(u"INT")) // SQLite's affinity rule
        set(DataType::BigInt, "BigInt");
    else
        set(DataType::VarWChar, "String"), t.size = 255;
    return t;
}

SqliteDb::SqliteDb(const KxSqliteApi* api, const QString& path, int flags, const QByteArray& key)
    : api_(api), encrypted_(!key.isEmpty()), path_(path) {
    // The path goes through QFile::encodeName, the local file name encoding.
    int rc = api_->open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite returns a handle even on most failures and leaves it null only when it could not
        // allocate one.
        QString msg = db_ ? QString::fromUtf8(api_->errmsg(db_)) : QStringLiteral("out of memory");
        if (db_)
            api_->close_v2(db_);
        db_ = nullptr;
        throw DataError(msg, {}, rc);
    }
    // A locked file is retried for up to 5000 ms before a statement fails with SQLITE_BUSY.
    api_->busy_timeout(db_, 5000);
    // The key is applied right after open and before any statement reads the file.
    if (!key.isEmpty()) {
        // A table without key is plain SQLite, which cannot read an encrypted file.
        if (!api_->key) {
            api_->close_v2(db_);
            throw DataError(QStringLiteral("Encryption is not available."));
        }
        api_->key(db_, key.constData(), int(key.size()));
    }
}

SqliteDb::~SqliteDb() {
    if (db_)
        api_->close_v2(db_);
}

void SqliteDb::fail(int rc) const {
    // errmsg reports the connection's most recent failure, so this must run before any other call
    // on the handle.
    throw DataError(QString::fromUtf8(api_->errmsg(db_)), {}, rc);
}

void SqliteDb::exec(const QString& sql) {
    char* err = nullptr;
    int rc = api_->exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // Prefers exec's own message, then the connection's; err must be freed by SQLite's free.
        QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(api_->errmsg(db_));
        api_->free(err);
        throw DataError(msg, {}, rc);
    }
}

std::int64_t SqliteDb::changes() const {
    return api_->changes(db_);
}
std::int64_t SqliteDb::lastInsertRowid() const {
    return api_->last_insert_rowid(db_);
}
bool SqliteDb::inTransaction() const {
    // SQLite leaves autocommit only inside an explicit transaction.
    return api_->get_autocommit(db_) == 0;
}

SqliteStmt::SqliteStmt(std::shared_ptr<SqliteDb> db, const QString& sql) : db_(std::move(db)) {
    QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    int rc =
        db_->api()->prepare_v2(db_->handle(), utf8.constData(), int(utf8.size()), &stmt_, &tail);
    if (rc != SQLITE_OK)
        db_->fail(rc);
    if (tail && *tail)
        tail_ = QString::fromUtf8(tail).trimmed();
}

SqliteStmt::~SqliteStmt() {
    if (stmt_)
        db_->api()->finalize(stmt_);
}

int SqliteStmt::parameterCount() const {
    // A statement prepared from blanks has no parameters.
    return stmt_ ? db_->api()->bind_parameter_count(stmt_) : 0;
}

namespace {

// dt as jetDateTimeText writes it, into buf (at least 24 bytes) without
// building strings; 0 for years it leaves to jetDateTimeText.
int dateTimeChars(const QDateTime& dt, char* buf) {
    // put writes digits right to left, zero-padded: put(11, 9, 2) writes '0' then '9'. The result
    // is 19 characters without milliseconds and 23 with them.
    int y, m, d;
    dt.date().getDate(&y, &m, &d);
    if (y < 1 || y > 9999)
        return 0;
    const QTime t = dt.time();
    auto put = [&](int at, int v, int width) {
        for (int i = at + width - 1; i >= at; --i, v /= 10)
            buf[i] = char('0' + v % 10);
    };
    put(0, y, 4);
    buf[4] = '-';
    put(5, m, 2);
    buf[7] = '-';
    put(8, d, 2);
    buf[10] = ' ';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    if (!t.msec())
        return 19;
    buf[19] = '.';
    put(20, t.msec(), 3);
    return 23;
}

} // namespace

std::string& SqliteStmt::textBuffer(int index) {
    // Sized once for every parameter: growing the vector would move short
    // strings (kept inside the string object) that are already bound.
    if (texts_.size() < std::size_t(index))
        texts_.resize(std::size_t(std::max(index, parameterCount())));
    return texts_[std::size_t(index - 1)];
}

void SqliteStmt::bind(int index, const Value& v) {
    const KxSqliteApi* a = db_->api();
    int rc;
    if (v.isNull()) {
        rc = a->bind_null(stmt_, index);
    } else if (v.userType() == qMetaTypeId<Currency>()) {
        Currency c = v.value<Currency>();
        // Whole amounts are bound as integers of whole units, others as doubles.
        rc = c.units() % Currency::scale == 0
                 ? a->bind_int64(stmt_, index, c.units() / Currency::scale)
                 : a->bind_double(stmt_, index, c.toDouble());
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = a->bind_int64(stmt_, index, v.toBool() ? -1 : 0); // Jet's True
            break;
        case QMetaType::Int:
            // An int is read straight from the variant's storage, without conversion.
            rc = a->bind_int64(stmt_, index, *static_cast<const int*>(v.constData()));
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = a->bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = a->bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b dies at the end of this case.
            rc = a->bind_blob(stmt_, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime: {
            // A date alone becomes midnight of that day; a time alone is placed on the fixed day
            // given here.
            QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                           : v.typeId() == QMetaType::QDate
                               ? makeDateTime(v.toDate(), QTime(0, 0))
                               : makeDateTime(QDate(1899, 12, 30), v.toTime());
            std::string& buf = textBuffer(index);
            // 32 bytes is more than the 24 dateTimeChars needs.
            buf.resize(32);
            int n = dateTimeChars(dt, buf.data());
            if (n > 0) {
                // SQLITE_STATIC lets SQLite read buf in place; texts_ keeps it until this
                // parameter is bound again.
                rc = a->bind_text(stmt_, index, buf.data(), n, SQLITE_STATIC);
            } else {
                // Years outside 1 to 9999 are written by jetDateTimeText and copied by SQLite.
                QByteArray t = jetDateTimeText(dt).toUtf8();
                rc = a->bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(v.constData());
            // Each UTF-16 unit becomes at most 3 UTF-8 bytes, so 256 units fit in 769 bytes. index
            // must be at least 1 because textBuffer reads texts_[index - 1].
            if (s.size() <= 256 && index >= 1) {
                std::string& buf = textBuffer(index);
                buf.resize(std::size_t(s.size()) * 3 + 1);
                QStringEncoder utf8(QStringEncoder::Utf8);
                const char* end = utf8.appendToBuffer(buf.data(), s);
                rc = a->bind_text(stmt_, index, buf.data(), int(end - buf.data()), SQLITE_STATIC);
                break;
            }
            // Longer texts are encoded into a temporary that SQLite copies.
            QByteArray t = s.toUtf8();
            rc = a->bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Any other type goes in as the text of its toString().
            QByteArray t = v.toString().toUtf8();
            rc = a->bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    // Any bind failure, such as an index out of range, throws with SQLite's message.
    if (rc != SQLITE_OK)
        db_->fail(rc);
}

bool SqliteStmt::step() {
    int rc = db_->api()->step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before the error is thrown, so it can be stepped again; fail never
    // returns.
    db_->api()->reset(stmt_);
    db_->fail(rc);
}

void SqliteStmt::reset() {
    db_->api()->reset(stmt_);
}

int SqliteStmt::columnCount() const {
    return stmt_ ? db_->api()->column_count(stmt_) : 0;
}

static QString text(const char* s) {
    // A null pointer, as column_table_name gives for an expression, becomes a null QString.
    return s ? QString::fromUtf8(s) : QString();
}

QString SqliteStmt::columnName(int i) const {
    return text(db_->api()->column_name(stmt_, i));
}
QString SqliteStmt::declaredType(int i) const {
    return text(db_->api()->column_decltype(stmt_, i));
}
QString SqliteStmt::tableName(int i) const {
    return text(db_->api()->column_table_name(stmt_, i));
}
QString SqliteStmt::originName(int i) const {
    return text(db_->api()->column_origin_name(stmt_, i));
}
int SqliteStmt::storageClass(int i) const {
    return db_->api()->column_type(stmt_, i);
}

bool SqliteStmt::rawText(int i, const char** utf8, qsizetype* size) const {
    const KxSqliteApi* a = db_->api();
    const int sc = a->column_type(stmt_, i);
    // Floats are excluded because value() formats them itself with 15 significant digits; integers
    // and blobs come back as SQLite's text of them.
    if (sc == SQLITE_NULL || sc == SQLITE_FLOAT)
        return false;
    *utf8 = reinterpret_cast<const char*>(a->column_text(stmt_, i));
    *size = a->column_bytes(stmt_, i);
    // A null pointer is accepted only with size 0, as empty text.
    return *utf8 != nullptr || *size == 0;
}

qint64 SqliteStmt::int64(int i) const {
    return db_->api()->column_int64(stmt_, i);
}

Value SqliteStmt::value(int i, DataType t) const {
    const KxSqliteApi* a = db_->api();
    int sc = a->column_type(stmt_, i);
    // NULL is an empty Value whatever t asks for.
    if (sc == SQLITE_NULL)
        return {};
    auto asText = [&] {
        const unsigned char* p = a->column_text(stmt_, i);
        return QString::fromUtf8(reinterpret_cast<const char*>(p), a->column_bytes(stmt_, i));
    };
    auto asInt = [&]() -> Value {
        long long n = a->column_int64(stmt_, i);
        // Values that fit in 32 bits come back as int, others as qlonglong.
        if (n >= INT_MIN && n <= INT_MAX)
            return int(n);
        return qlonglong(n);
    };
    switch (t) {
    case DataType::Integer:
    case DataType::SmallInt:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
        if (sc == SQLITE_INTEGER)
            return asInt();
        break;
    case DataType::BigInt:
        if (sc == SQLITE_INTEGER)
            return qlonglong(a->column_int64(stmt_, i));
        break;
    case DataType::Double:
    case DataType::Single:
    case DataType::Numeric:
    case DataType::Decimal:
        if (sc == SQLITE_INTEGER || sc == SQLITE_FLOAT)
            return a->column_double(stmt_, i);
        break;
    case DataType::Currency:
        if (sc == SQLITE_INTEGER) {
            long long n = a->column_int64(stmt_, i);
            // Whole numbers inside this bound become exact units; beyond it, and for floats, the
            // value goes through a double.
            if (n > -922337203685477LL && n < 922337203685477LL)
                return QVariant::fromValue(Currency::fromUnits(n * Currency::scale));
        }
        if (sc == SQLITE_INTEGER || sc == SQLITE_FLOAT)
            return QVariant::fromValue(Currency::fromDouble(a->column_double(stmt_, i)));
        break;
    case DataType::Boolean:
        if (sc == SQLITE_INTEGER || sc == SQLITE_FLOAT)
            return a->column_double(stmt_, i) != 0;
        break;
    case DataType::Date: {
        // Text is parsed as date text, numbers are read as a day count; if neither gives a valid
        // date the raw value is returned.
        Value raw = sc == SQLITE_TEXT ? Value(asText()) : Value(a->column_double(stmt_, i));
        QDateTime dt = jetDateTimeFromValue(raw);
        if (dt.isValid())
            return dt;
        return raw;
    }
    case DataType::LongVarBinary:
    case DataType::VarBinary:
    case DataType::Binary: {
        // Binary types take the bytes whatever the storage class, letting SQLite convert text or
        // numbers.
        const char* p = static_cast<const char*>(a->column_blob(stmt_, i));
        return QByteArray(p, a->column_bytes(stmt_, i));
    }
    default:
        if (isTextType(t) || t == DataType::Guid) {
            if (sc == SQLITE_FLOAT)
                return QString::number(a->column_double(stmt_, i), 'g', 15);
            return asText();
        }
        break;
    }
    // Reached when t is Empty or the storage class does not fit t, for example text held in an
    // Integer column.
    switch (sc) {
    case SQLITE_INTEGER:
        return asInt();
    case SQLITE_FLOAT:
        return a->column_double(stmt_, i);
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(a->column_blob(stmt_, i));
        return QByteArray(p, a->column_bytes(stmt_, i));
    }
    default:
        return asText();
    }
}

} // namespace kx::data
