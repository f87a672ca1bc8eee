#include "icu_regex.h"

#include <gtest/gtest.h>

using namespace quillet;

// A typo in a pattern written into the code must stop the program at its first use, saying which
// pattern and what ICU found wrong, rather than surface later as a match that never happens.
TEST(IcuRegexDeathTest, PatternThatDoesNotCompileIsReportedAndAborts) {
    struct Case {
        const char* pattern;
        const char* report;
    } cases[] = {
        {"(?i)jam\\s+(\\d{1,2}",
         R"(fixed pattern does not compile: "\(\?i\)jam\\s\+\(\\d\{1,2\}": U_REGEX_MISMATCHED_PAREN at offset 18)"},
        {"[A-Za-z",
         R"(fixed pattern does not compile: "\[A-Za-z": U_REGEX_MISSING_CLOSE_BRACKET at offset 7)"},
        {"a{2,1}", R"(fixed pattern does not compile: "a\{2,1\}": U_REGEX_MAX_LT_MIN at offset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_DEATH(icu_regex::compileFixed(c.pattern), c.report);
        EXPECT_DEATH(icu_regex::compileFixed(icu::UnicodeString::fromUTF8(c.pattern).getTerminatedBuffer()),
                     c.report);
    }
}
