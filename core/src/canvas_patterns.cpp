#include "canvas_patterns.h"

#include <memory>
#include <stdexcept>

namespace quillet::canvas_patterns {
namespace {

std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !compiled) throw std::logic_error(std::string("bad pattern: ") + pattern);
    return compiled;
}

} // namespace

const icu::RegexPattern& tokenRegex() {
    static const auto pattern = compile(
        R"re(\[\[file:([^|\]]+)\|([^\]]+)\]\]|\[\[tag:([a-z_]+)(?::([^\]]*))?\]\]|\[\[goal:([^|\]]+)\|([^\]]+)\]\]|\[\[loc:([^|\]]+)(?:\|([^\]]*))?\]\]|\[\[person:([^|\]]+)\|([^\]]+)\]\])re");
    return *pattern;
}

const icu::RegexPattern& locTokenRegex() {
    static const auto pattern = compile(R"re(\[\[loc:([^|\]]+)(?:\|([^\]]*))?\]\])re");
    return *pattern;
}

const icu::RegexPattern& personTokenRegex() {
    static const auto pattern = compile(R"re(\[\[person:([^|\]]+)\|([^\]]+)\]\])re");
    return *pattern;
}

} // namespace quillet::canvas_patterns
