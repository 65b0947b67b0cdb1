// An exact currency amount: a signed 64-bit count of ten-thousandths, the
// range and precision of the Jet CURRENCY type.
#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace kx::data {

class Currency {
public:
    static constexpr std::int64_t scale = 10000;

    constexpr Currency() = default;
    // An amount of exactly units / 10000.
    static constexpr Currency fromUnits(std::int64_t units) {
        Currency c;
        c.units_ = units;
        return c;
    }
    // The nearest amount to d, halves rounded away from zero. Values outside
    // the range are clamped.
    static Currency fromDouble(double d);
    // Parses "-123.4567", "12", "+0.5" ("." only, at most four decimals,
    // no grouping); nothing when the text is not such a number or out of range.
    static std::optional<Currency> fromText(const QString& text);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / scale; }
    // Shortest exact text: "12.5", "-0.0001", "3".
    QString toText() const;

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    std::int64_t units_ = 0;
};

} // namespace kx::data

Q_DECLARE_METATYPE(kx::data::Currency)
