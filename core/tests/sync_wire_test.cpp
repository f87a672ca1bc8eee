/*
 * Pins the pure helpers behind the sync protocol: path escaping, SHA-256 digests, and the reading
 * of JSON bodies and integers. The helpers are called directly with literal inputs, so the tests
 * share no state and can run in any order. The body tests rest on one rule: malformed, too deeply
 * nested or non-object input reads as an empty object, so a caller gets an object either way.
 */
#include "sync_wire.h"

#include <gtest/gtest.h>

using nlohmann::json;
namespace wire = quillet::wire;

TEST(SyncWire, PercentEncodesOutsideThePathSet) {
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"report 1.pdf", "report%201.pdf"},
        {"caf\xC3\xA9.txt", "caf%C3%A9.txt"},
        {"a/b:c@d=e+f,g;h?i#j%k", "a/b:c@d=e+f,g%3Bh%3Fi%23j%25k"},
        {"-._~!$&'()*", "-._~!$&'()*"},
        {"line\r\nX-Evil: 1", "line%0D%0AX-Evil:%201"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wire::percentEncodePath(c.input), c.expected) << c.input;
}

TEST(SyncWire, IdentifiersAreOnePathSegment) {
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"../x", "..%2Fx"},
        {"a/b/", "a%2Fb%2F"},
        {"0123abcdef-4567", "0123abcdef-4567"},
        {"a b?c", "a%20b%3Fc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wire::percentEncodePathSegment(c.input), c.expected) << c.input;
    // Dots pass through the segment encoder unchanged, as in "..%2Fx", so encoding cannot
    // neutralise a segment that is exactly "." or "..". This separate check is what recognises
    // them.
    EXPECT_TRUE(wire::isDotSegment(".."));
    EXPECT_TRUE(wire::isDotSegment("."));
    EXPECT_FALSE(wire::isDotSegment("..."));
}

TEST(SyncWire, NestingDeeperThanTheBoundIsMalformed) {
    const auto nested = [](std::size_t depth) {
        // The outer object counts as one level, hence depth - 1 arrays: nested(3) gives
        // {"a":[[]]}.
        return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    EXPECT_EQ(wire::objectFromBody(nested(wire::maxJSONDepth)).size(), 1u);
    EXPECT_EQ(wire::objectFromBody(nested(wire::maxJSONDepth + 1)), json::object());
    EXPECT_EQ(wire::objectFromBody(nested(60000)), json::object());
    // Brackets inside strings, escaped quotes included, are text.
    const std::string inString = "{\"a\":\"\\\"" + std::string(1000, '[') + "\"}";
    EXPECT_EQ(wire::objectFromBody(inString).size(), 1u);
}

TEST(SyncWire, Sha256IsLowerCaseHex) {
    EXPECT_EQ(wire::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(wire::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(wire::sha256Hex(std::string("a\0b", 3)).size(), 64u);
    // Splitting the input across updates must not change the digest: "a" then "bc" hashes as
    // "abc".
    wire::Sha256Stream stream;
    stream.update("a");
    stream.update("bc");
    EXPECT_EQ(stream.hex(), wire::sha256Hex("abc"));
}

TEST(SyncWire, BodiesThatAreNotObjectsReadAsEmptyObjects) {
    for (const char* body : {"", "not json", "[1,2]", "42", "\"ok\"", "{\"a\":", "null"})
        EXPECT_EQ(wire::objectFromBody(body), json::object()) << body;
    EXPECT_EQ(wire::objectFromBody(R"({"a":1})"), json({{"a", 1}}));
}

TEST(SyncWire, IntegersComeFromAnyNumber) {
    // Fractions truncate toward zero (-7.9 gives -7), and numbers above the int64 range saturate
    // at INT64_MAX. Text, booleans, null and a missing key give the fallback, here -1.
    const json object = json::parse(R"({"int": 7, "neg": -3, "frac": 7.9, "negfrac": -7.9, "huge": 1e300,
        "big": 18446744073709551615, "text": "7", "flag": true, "nil": null})");
    struct Case {
        const char* key;
        std::int64_t expected;
    } cases[] = {
        {"int", 7},         {"neg", -3},  {"frac", 7},  {"negfrac", -7}, {"huge", INT64_MAX},
        {"big", INT64_MAX}, {"text", -1}, {"flag", -1}, {"nil", -1},     {"missing", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wire::integerAt(object, c.key, -1), c.expected) << c.key;
    EXPECT_EQ(wire::integerAt(json::array(), "int", -1), -1);
}
