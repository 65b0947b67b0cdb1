/*
 * Turns sort texts into SortKeys and orders rows by them. parseSortText maps each comma-separated
 * part to a column index and direction, matched against the same columns that sortRows' valueOf is
 * later asked for. compareValues sorts values into kinds: nulls, numbers, times and bytes compare
 * within their kind, and anything else compares as case-insensitive text. sortRows reads each
 * needed value once into a cache and stable-sorts row positions with compareValues, applying each
 * key's direction.
 */
#include "platform/data/SortText.h"

#include "platform/data/Currency.h"
#include "platform/data/DataError.h"

#include <QDateTime>
#include <algorithm>

namespace kx::data {

std::vector<SortKey> parseSortText(const QString& text, const QList<Column>& columns) {
    std::vector<SortKey> keys;
    const QStringList parts = text.split(u',');
    for (const QString& raw : parts) {
        QString part = raw.trimmed();
        // Empty or blank text yields a single empty part and so no keys. An empty part among
        // several, as in "A,,B" or "A,", is rejected.
        if (part.isEmpty()) {
            if (parts.size() == 1)
                break;
            throw DataError(QStringLiteral("The sort text '%1' is not valid.").arg(text));
        }
        QString name, rest;
        if (part.startsWith(u'[')) {
            // A bracketed name ends at the first ']', and what follows is the direction. Example:
            // "[City] DESC" gives name "City" and rest "DESC".
            int close = part.indexOf(u']');
            if (close < 0)
                throw DataError(QStringLiteral("The sort text '%1' is not valid.").arg(text));
            name = part.mid(1, close - 1);
            rest = part.mid(close + 1).trimmed();
        } else {
            // The direction word, if any, is the last blank-separated word.
            int sp = part.lastIndexOf(u' ');
            // Example: "Unit Price DESC" gives name "Unit Price" and direction "DESC". For "Unit
            // Price" the last word is not a direction, so the whole part is the name. Only spaces
            // separate words here.
            QString last = sp < 0 ? QString() : part.mid(sp + 1);
            if (last.compare(u"ASC", Qt::CaseInsensitive) == 0 ||
                last.compare(u"DESC", Qt::CaseInsensitive) == 0) {
                name = part.left(sp).trimmed();
                rest = last;
            } else {
                name = part;
            }
        }
        SortKey key;
        // rest must be empty, ASC or DESC; "[A] DOWN" throws.
        if (rest.compare(u"DESC", Qt::CaseInsensitive) == 0)
            key.descending = true;
        else if (!rest.isEmpty() && rest.compare(u"ASC", Qt::CaseInsensitive) != 0)
            throw DataError(QStringLiteral("The sort text '%1' is not valid.").arg(text));
        key.column = -1;
        // When several columns match a name, the first one wins.
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                key.column = i;
                break;
            }
        if (key.column < 0)
            throw DataError(
                QStringLiteral("Item cannot be found in the collection corresponding to the "
                               "requested name or ordinal. (%1)")
                    .arg(name));
        keys.push_back(key);
    }
    return keys;
}

namespace {

enum Kind { kNull, kInteger, kNumber, kText, kTime, kBytes, kOther };

Kind kindOf(const Value& v) {
    if (v.isNull())
        return kNull;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    // Bool counts as an integer, so false < true and booleans compare with numbers as 0 and 1.
    case QMetaType::Bool:
        return kInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return kNumber;
    case QMetaType::QString:
        return kText;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return kTime;
    case QMetaType::QByteArray:
        return kBytes;
    default:
        // Currency is a user type, so it is recognized after the switch and compared as a number.
        return v.userType() == qMetaTypeId<Currency>() ? kNumber : kOther;
    }
}

double asDouble(const Value& v) {
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

qint64 timeKey(const Value& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        // Dates and date-times share one millisecond scale counted from Julian day 0, and a date
        // alone is midnight; day 2 gives 172800000. A bare time has no day, so it sorts as if on
        // day 0.
        return v.toDate().toJulianDay() * 86400000LL;
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay();
    default: {
        QDateTime dt = v.toDateTime();
        return dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
    }
    }
}

template <typename T> int cmp(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compareValues(const Value& a, const Value& b) {
    Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == kNull || kb == kNull)
        return cmp(int(ka != kNull), int(kb != kNull));
    bool na = ka == kInteger || ka == kNumber, nb = kb == kInteger || kb == kNumber;
    if (na && nb) {
        // Two integers compare as 64-bit values, keeping precision that double loses beyond 2^53.
        // Mixed integers and floats compare as doubles.
        if (ka == kInteger && kb == kInteger)
            return cmp(a.toLongLong(), b.toLongLong());
        return cmp(asDouble(a), asDouble(b));
    }
    if (ka == kTime && kb == kTime)
        return cmp(timeKey(a), timeKey(b));
    if (ka == kBytes && kb == kBytes)
        return cmp(a.toByteArray(), b.toByteArray());
    // Mixed kinds, such as text against a number, compare as case-insensitive text. The result is
    // clamped to -1, 0 or 1.
    int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void sortRows(std::vector<std::int32_t>& ids, const std::vector<SortKey>& keys,
              const std::function<Value(std::int32_t, int)>& valueOf) {
    if (keys.empty() || ids.size() < 2)
        return;
    // Decode each key value once; positions index into these vectors.
    std::vector<std::vector<Value>> cache(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        cache[k].reserve(ids.size());
        for (std::int32_t id : ids)
            cache[k].push_back(valueOf(id, keys[k].column));
    }
    std::vector<std::int32_t> pos(ids.size());
    for (std::size_t i = 0; i < pos.size(); ++i)
        pos[i] = std::int32_t(i);
    // Sorting positions keeps the cache indexes valid, and the stable sort keeps the incoming
    // order among equal rows. DESC reverses only its own key, which puts nulls last.
    std::stable_sort(pos.begin(), pos.end(), [&](std::int32_t x, std::int32_t y) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            int c = compareValues(cache[k][std::size_t(x)], cache[k][std::size_t(y)]);
            if (c)
                return keys[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    // Example: ids {7, 3} with sorted positions {1, 0} become {3, 7}.
    std::vector<std::int32_t> sorted(ids.size());
    for (std::size_t i = 0; i < pos.size(); ++i)
        sorted[i] = ids[std::size_t(pos[i])];
    ids.swap(sorted);
}

} // namespace kx::data
