/*
 * Checks Currency as a signed 64-bit count of ten-thousandths: exact text round trips, refusal of
 * malformed or out-of-range text, rounding from double, and coercion of text through coerceValue.
 */
#include "platform/data/Currency.h"
#include "platform/data/DataType.h"

#include <gtest/gtest.h>

using kx::data::Currency;

// Units are the amount times 10000, so 12.5 is 125000 and INT64_MAX prints as
// 922337203685477.5807; printing drops a leading plus and trailing zeros.
TEST(Currency, TextRoundTripsExactly) {
    struct Case {
        const char* text;
        std::int64_t units;
        const char* back;
    } cases[] = {
        {"0", 0, "0"},
        {"12.5", 125000, "12.5"},
        {"-0.0001", -1, "-0.0001"},
        {"+3", 30000, "3"},
        {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
        {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808"},
    };
    for (const auto& c : cases) {
        auto v = Currency::fromText(QString::fromLatin1(c.text));
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->units(), c.units) << c.text;
        EXPECT_EQ(v->toText(), QString::fromLatin1(c.back));
    }
}

// Five decimals, a comma separator and INT64_MAX plus one unit are all refused, while the same
// digits with a minus sign are exactly INT64_MIN.
TEST(Currency, RejectsWhatIsNotAnAmount) {
    for (const char* t : {"", "1.23456", "1,5", "abc", "922337203685477.5808", "1.2.3", "-", "."})
        EXPECT_FALSE(Currency::fromText(QString::fromLatin1(t))) << t;
}

// 0.1 + 0.2 lands just above 0.3 and still gives 3000; a double far out of range saturates at
// INT64_MAX.
TEST(Currency, FromDoubleRoundsToFourDecimals) {
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).units(), 3000);
    EXPECT_EQ(Currency::fromDouble(-1.00005).units(), -10001);
    EXPECT_EQ(Currency::fromDouble(1e30).units(), INT64_MAX);
}

TEST(Currency, CoercionKeepsExactText) {
    auto v = kx::data::coerceValue(QStringLiteral("19.99"), kx::data::DataType::Currency);
    EXPECT_EQ(v.value<Currency>().units(), 199900);
    EXPECT_THROW(kx::data::coerceValue(QStringLiteral("x"), kx::data::DataType::Currency),
                 std::runtime_error);
}
