/*
 * Pins down how SQLRow and SQLValue convert values: text and doubles to integers and booleans,
 * numbers to text, and untyped JSON to SQL values. Each test walks a table of cases and compares
 * the conversion with the expected result, with rowWith putting the value in a one-column row
 * where a row accessor is under test. SCOPED_TRACE names the case's value in a failure, since a
 * whole table shares the same checks.
 */
#include "quillet/sql_row.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillet {
namespace {

// The column is named "c", so asking for another name exercises the absent column.
SQLRow rowWith(SQLValue value) {
    return SQLRow{{{"c", std::move(value)}}};
}

TEST(SQLRow, IntFollowsTheStrictIntegerRule) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        SQLValue value;
        std::optional<std::int64_t> expected;
    };
    // Text must be an optional sign and ASCII digits, nothing else, and fit in 64 bits; one past
    // either limit gives no value, not the nearest limit. Doubles lose their fraction towards
    // zero, so -2.9 gives -2. As a double, -2^63 still fits, while 2^63 is already too large.
    const std::vector<Case> cases{
        {SQLValue("+7"), 7},
        {SQLValue("-0"), 0},
        {SQLValue("007"), 7},
        {SQLValue("-12"), -12},
        {SQLValue("9223372036854775807"), INT64_MAX},
        {SQLValue("-9223372036854775808"), INT64_MIN},
        {SQLValue("9223372036854775808"), std::nullopt},
        {SQLValue("-9223372036854775809"), std::nullopt},
        {SQLValue(" 7"), std::nullopt},
        {SQLValue("7 "), std::nullopt},
        {SQLValue("7.0"), std::nullopt},
        {SQLValue("+"), std::nullopt},
        {SQLValue("-"), std::nullopt},
        {SQLValue(""), std::nullopt},
        {SQLValue("true"), std::nullopt},
        {SQLValue("\xd9\xa7"), std::nullopt}, // ARABIC-INDIC SEVEN is not an ASCII digit
        {SQLValue(2.9), 2},
        {SQLValue(-2.9), -2},
        {SQLValue(1e19), std::nullopt},
        {SQLValue(-9223372036854775808.0), INT64_MIN},
        {SQLValue(9223372036854775808.0), std::nullopt},
        {SQLValue(inf), std::nullopt},
        {SQLValue(-inf), std::nullopt},
        {SQLValue(std::nan("")), std::nullopt},
        {SQLValue(-5), -5},
        {SQLValue(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        EXPECT_EQ(rowWith(c.value).int_("c"), c.expected);
        // No value counts as 0 here, and bool_ follows the integer: 2.9 is true, the text "true"
        // is false.
        EXPECT_EQ(rowWith(c.value).intOrZero("c"), c.expected.value_or(0));
        EXPECT_EQ(rowWith(c.value).bool_("c"), c.expected.value_or(0) != 0);
    }
    EXPECT_EQ(rowWith(SQLValue(1)).int_("missing"), std::nullopt);
    EXPECT_FALSE(rowWith(SQLValue(1)).bool_("missing"));
}

TEST(SQLRow, StringWritesNumbersAsDecimalText) {
    struct Case {
        SQLValue value;
        std::optional<std::string> expected;
    };
    // A double stays recognisable in its text: 3.0 keeps its fraction and -0.0 its sign. Null
    // gives no text, while an empty string stays one.
    const std::vector<Case> cases{
        {SQLValue(-5), "-5"},       {SQLValue(3.0), "3.0"},   {SQLValue(2.5), "2.5"},
        {SQLValue(0.1), "0.1"},     {SQLValue(-0.0), "-0.0"}, {SQLValue(1e300), "1e+300"},
        {SQLValue("text"), "text"}, {SQLValue(""), ""},       {SQLValue(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        EXPECT_EQ(rowWith(c.value).string("c"), c.expected);
        EXPECT_EQ(rowWith(c.value).stringOrEmpty("c"), c.expected.value_or(""));
    }
    EXPECT_EQ(rowWith(SQLValue(1)).string("missing"), std::nullopt);
    // Every double text reads back as the same double.
    for (const double d : {0.1 + 0.2, 1.0 / 3.0, 123456789.125, -2.5e-8}) {
        // 0.1 + 0.2 is not the same double as 0.3, so text rounded to a few digits would fail
        // here.
        EXPECT_EQ(std::stod(*rowWith(SQLValue(d)).string("c")), d);
    }
}

TEST(SQLValue, FromUntypedJson) {
    using nlohmann::json;
    struct Case {
        json value;
        SQLValue expected;
    };
    // A whole number that fits in 64 signed bits is expected as an integer even when written 3.0;
    // 18446744073709551615 does not fit and becomes a double. Arrays and objects become their
    // compact JSON text.
    const std::vector<Case> cases{
        {json(nullptr), SQLValue()},
        {json(), SQLValue()},
        {json("x"), SQLValue("x")},
        {json(true), SQLValue(1)},
        {json(false), SQLValue(0)},
        {json::parse("3"), SQLValue(3)},
        {json::parse("3.0"), SQLValue(3)},
        {json::parse("-4"), SQLValue(-4)},
        {json::parse("2.5"), SQLValue(2.5)},
        {json::parse("9223372036854775807"), SQLValue(INT64_MAX)},
        {json::parse("18446744073709551615"), SQLValue(18446744073709551615.0)},
        {json::parse("1e19"), SQLValue(1e19)},
        {json::parse("-9223372036854775808.0"), SQLValue(INT64_MIN)},
        {json::parse("[1,\"a\"]"), SQLValue("[1,\"a\"]")},
        {json::parse("{\"k\":null}"), SQLValue("{\"k\":null}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(SQLValue::from(c.value), c.expected);
    }
}

} // namespace
} // namespace quillet
