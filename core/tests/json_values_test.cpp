/*
 * Checks that reading loosely typed JSON never guesses: a value of the wrong type gives nullopt as
 * a number and an empty string as text.
 */
#include "json_values.h"

#include <gtest/gtest.h>

using nlohmann::json;
using quillet::jsonNumber;
using quillet::jsonText;

TEST(JsonValues, NumbersTruncateAndBooleansCount) {
    // Fractions are cut towards zero, so -12.9 gives -12 and not -13. Values beyond the 64-bit
    // signed range stop at its ends, as 2^64 - 1 does at INT64_MAX.
    struct Case {
        json value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {12.9, 12},
        {-12.9, -12},
        {7, 7},
        {true, 1},
        {false, 0},
        {"12", std::nullopt},
        {nullptr, std::nullopt},
        {json::array(), std::nullopt},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {18446744073709551615ull, INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonNumber(c.value), c.expected) << c.value.dump();
}

TEST(JsonValues, OnlyStringsAreText) {
    json object = {{"a", "x"}, {"b", 5}, {"c", nullptr}};
    EXPECT_EQ(jsonText(object, "a"), "x");
    EXPECT_EQ(jsonText(object, "b"), "");
    EXPECT_EQ(jsonText(object, "c"), "");
    EXPECT_EQ(jsonText(object, "missing"), "");
    // A value that is not an object is treated like a missing key.
    EXPECT_EQ(jsonText(json("x"), "a"), "");
    EXPECT_EQ(jsonNumber(object, "b"), 5);
    EXPECT_EQ(jsonNumber(object, "missing"), std::nullopt);
}
