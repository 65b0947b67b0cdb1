/*
 * Converts a fixed-point money value, held as a signed 64-bit count of units, in three ways: from
 * a double by rounding and clamping, from plain decimal text with at most four decimals, and back
 * to the shortest decimal text.
 */
#include "platform/data/Currency.h"

#include <cmath>
#include <limits>

namespace kx::data {

Currency Currency::fromDouble(double d) {
    // NaN yields a default-constructed value rather than a clamp.
    if (std::isnan(d))
        return {};
    double scaled = std::round(d * double(scale));
    // 2^63 is exactly representable; anything at or beyond it is clamped.
    if (scaled >= 9223372036854775807.0)
        return fromUnits(std::numeric_limits<std::int64_t>::max());
    if (scaled <= -9223372036854775808.0)
        return fromUnits(std::numeric_limits<std::int64_t>::min());
    return fromUnits(std::int64_t(scaled));
}

std::optional<Currency> Currency::fromText(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    int i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    // Accumulate as a negative number so that the minimum fits.
    std::int64_t acc = 0;
    int digits = 0, decimals = -1;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c == u'.') {
            if (decimals >= 0)
                return std::nullopt;
            decimals = 0;
            continue;
        }
        // Only digits and one "." are accepted: no separators, exponents or inner spaces.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (decimals >= 0 && ++decimals > 4)
            return std::nullopt;
        int v = c.unicode() - '0';
        // Rejects a digit whose accumulation would pass the 64-bit minimum.
        if (acc < (std::numeric_limits<std::int64_t>::min() + v) / 10)
            return std::nullopt;
        acc = acc * 10 - v;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // Scales up to four decimals: ".5" accumulates -5 with one decimal, becomes -5000, then 5000
    // units.
    for (int k = decimals < 0 ? 0 : decimals; k < 4; ++k) {
        if (acc < std::numeric_limits<std::int64_t>::min() / 10)
            return std::nullopt;
        acc *= 10;
    }
    // A positive text whose magnitude equals the minimum cannot be negated and is rejected.
    if (!negative) {
        if (acc == std::numeric_limits<std::int64_t>::min())
            return std::nullopt;
        acc = -acc;
    }
    return fromUnits(acc);
}

QString Currency::toText() const {
    // Work on the magnitude as unsigned so that the minimum converts.
    bool negative = units_ < 0;
    std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(units_) : std::uint64_t(units_);
    std::uint64_t whole = mag / scale, frac = mag % scale;
    QString s = QString::number(whole);
    if (frac) {
        // The remainder is padded to four digits and trailing zeros are dropped, so 500 gives
        // ".05".
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return negative ? u'-' + s : s;
}

} // namespace kx::data
