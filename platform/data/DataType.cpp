#include "platform/data/DataType.h"

#include "platform/data/Currency.h"
#include "platform/data/DataError.h"
#include "platform/data/DateTimeValue.h"

#include <QDateTime>
#include <charconv>

namespace kx::data {

bool isTextType(DataType t) {
    switch (t) {
    case DataType::Char:
    case DataType::WChar:
    case DataType::VarChar:
    case DataType::LongVarChar:
    case DataType::VarWChar:
    case DataType::LongVarWChar:
        return true;
    default:
        return false;
    }
}

bool isBinaryType(DataType t) {
    return t == DataType::Binary || t == DataType::VarBinary || t == DataType::LongVarBinary;
}

namespace {

// The message quotes at most 60 characters of the value and names the type by its enum number,
// e.g. 3 for Integer.
[[noreturn]] void cannotConvert(const Value& v, DataType t) {
    throw DataError(QStringLiteral("Cannot convert the value '%1' to the column's type (%2).")
                        .arg(v.toString().left(60))
                        .arg(int(t)));
}

// Plain numbers such as "-12" or "3.25e2" read without the general parsers'
// work (they are most of the cost of loading text); anything else, or
// anything out of range, goes the general way.
bool quickLong(const QString& s, qlonglong* out) {
    const qsizetype n = s.size();
    qsizetype i = n > 0 && (s[0] == u'-' || s[0] == u'+') ? 1 : 0;
    // At most 18 digits are taken, so r stays below 10^18 and cannot overflow; a longer number or
    // a bare sign goes to the general parser. For "-12", i is 1, r is 12 and the result is -12.
    if (n == i || n - i > 18)
        return false;
    qlonglong r = 0;
    for (qsizetype k = i; k < n; ++k) {
        const char16_t c = s[k].unicode();
        if (c < u'0' || c > u'9')
            return false;
        r = r * 10 + (c - u'0');
    }
    *out = s[0] == u'-' ? -r : r;
    return true;
}

bool quickDouble(const QString& s, double* out) {
    const qsizetype n = s.size();
    char buf[40];
    if (n == 0 || n > qsizetype(sizeof buf))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E'))
            return false;
        buf[i] = char(c);
    }
    const auto r = std::from_chars(buf, buf + n, *out);
    return r.ec == std::errc() && r.ptr == buf + n;
}

qlonglong toLong(const Value& v, DataType t) {
    bool ok = false;
    qlonglong r;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = v.toDouble();
        // The test is negated so that NaN, for which both comparisons are false, is refused as
        // well.
        if (!(d > -9.3e18 && d < 9.3e18))
            cannotConvert(v, t);
        r = qlonglong(std::llround(d));
        ok = true;
        break;
    }
    case QMetaType::Bool:
        r = v.toBool() ? -1 : 0; // Jet's True
        ok = true;
        break;
    default:
        if (v.userType() == qMetaTypeId<Currency>()) {
            r = qlonglong(std::llround(v.value<Currency>().toDouble()));
            ok = true;
        } else {
            // A string held in the variant is read in place; other types are turned into text
            // first and parsed like strings.
            const QString s =
                (v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData())
                                                  : v.toString())
                    .trimmed();
            ok = quickLong(s, &r);
            if (!ok)
                r = s.toLongLong(&ok);
        }
    }
    if (!ok)
        cannotConvert(v, t);
    return r;
}

double toDouble(const Value& v, DataType t) {
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = static_cast<const QString*>(v.constData())->trimmed();
        ok = quickDouble(s, &d);
        if (!ok)
            d = s.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok)
        cannotConvert(v, t);
    return d;
}

} // namespace

Value coerceValue(const Value& v, DataType t) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString && isTextType(t))
        return v; // the common case, as it is
    switch (t) {
    case DataType::TinyInt:
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::UnsignedTinyInt: {
        qlonglong n = toLong(v, t);
        // All four small types are stored as int, and only int's range is checked: "300" for
        // TinyInt gives int 300, while "3000000000" is refused.
        if (n < INT_MIN || n > INT_MAX)
            cannotConvert(v, t);
        return int(n);
    }
    case DataType::BigInt:
        return toLong(v, t);
    case DataType::Single:
    case DataType::Double:
    case DataType::Numeric:
    case DataType::Decimal:
        return toDouble(v, t);
    case DataType::Currency: {
        if (v.userType() == qMetaTypeId<Currency>())
            return v;
        if (v.typeId() == QMetaType::QString) {
            // Text is tried as an exact decimal first, so "0.1" becomes exactly 1000 units. Text
            // it refuses, such as "1e2", goes through double and is rounded to the nearest unit.
            if (auto c = Currency::fromText(v.toString()))
                return QVariant::fromValue(*c);
        }
        return QVariant::fromValue(Currency::fromDouble(toDouble(v, t)));
    }
    case DataType::Boolean:
        if (v.typeId() == QMetaType::QString) {
            QString s = v.toString().trimmed();
            // The words True and False are taken in any letter case. Any other value is read as a
            // number, rounded, and true when nonzero, so "-1" and 0.6 give true and 0.4 gives
            // false.
            if (s.compare(u"true", Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(u"false", Qt::CaseInsensitive) == 0)
                return false;
        }
        return toLong(v, t) != 0;
    case DataType::Date:
    case DataType::DBTimeStamp: {
        if (v.typeId() == QMetaType::QDateTime) {
            QDateTime given = v.toDateTime();
            // A date-time already in UTC is in this layer's own form; any other keeps its
            // wall-clock date and time and drops its zone.
            if (given.timeSpec() == Qt::UTC)
                return v;
            return makeDateTime(given.date(), given.time());
        }
        if (v.typeId() == QMetaType::QDate)
            return makeDateTime(v.toDate(), QTime(0, 0));
        // A time alone is placed on day zero of Jet's serial calendar, as jetDateTimeFromValue
        // also does.
        if (v.typeId() == QMetaType::QTime)
            return makeDateTime(QDate(1899, 12, 30), v.toTime());
        // Only text is parsed here, in the stored form, as an ISO time or as an ISO date-time; a
        // number or any other type gives an invalid QDateTime and so an error.
        QDateTime dt = v.typeId() == QMetaType::QString ? jetDateTimeFromValue(v) : QDateTime();
        if (!dt.isValid())
            cannotConvert(v, t);
        return dt;
    }
    case DataType::DBDate: {
        QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            cannotConvert(v, t);
        return d;
    }
    case DataType::DBTime: {
        QTime tm = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        if (!tm.isValid())
            cannotConvert(v, t);
        return tm;
    }
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary:
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    case DataType::Empty:
    case DataType::Variant:
        return v;
    default:
        // The remaining types (text from non-strings, and Guid) become text: Currency in its
        // shortest exact form, bytes decoded as UTF-8, booleans as "True" or "False", and anything
        // else through QVariant::toString.
        if (v.userType() == qMetaTypeId<Currency>())
            return v.value<Currency>().toText();
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
}

Column readOnlyColumn(const QString& name, DataType type, int size) {
    Column c;
    c.name = name;
    c.type = type;
    c.definedSize = size;
    c.writable = false;
    return c;
}

} // namespace kx::data
