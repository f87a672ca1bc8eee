#include "quillet/canvas_formatter.h"

#include "canvas_patterns.h"

#include <unicode/utf8.h>

#include <unordered_set>

namespace quillet {

using canvas_patterns::group;
using canvas_patterns::groupMatched;
using canvas_patterns::unicode;
using canvas_patterns::utf8;

namespace {

CanvasToken tokenOfMatch(const icu::RegexMatcher& m) {
    if (groupMatched(m, 1)) return CanvasToken::file(group(m, 1), group(m, 2));
    if (groupMatched(m, 3)) return CanvasToken::tag(group(m, 3), group(m, 4));
    if (groupMatched(m, 5)) return CanvasToken::goal(group(m, 5), group(m, 6));
    if (groupMatched(m, 7)) return CanvasToken::location(group(m, 7), group(m, 8));
    return CanvasToken::person(group(m, 9), group(m, 10));
}

} // namespace

std::string QuilletCanvasFormatter::sanitizeLocPart(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    bool pendingSpace = false;
    std::size_t i = 0;
    while (i < input.size()) {
        const std::size_t start = i;
        UChar32 c;
        int32_t pos = static_cast<int32_t>(i);
        U8_NEXT(reinterpret_cast<const uint8_t*>(input.data()), pos, static_cast<int32_t>(input.size()), c);
        i = static_cast<std::size_t>(pos);
        const char32_t cp = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        // The markup characters become white space, then white space collapses to one space.
        if (cp == U'[' || cp == U']' || cp == U'|' || text::isWhitespaceOrNewline(cp)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(input.substr(start, i - start));
        }
    }
    return out;
}

std::vector<CanvasSegment> QuilletCanvasFormatter::parseSegments(std::string_view body) {
    std::vector<CanvasSegment> segments;
    if (body.empty()) return segments;
    const icu::UnicodeString text = unicode(body);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(canvas_patterns::tokenRegex().matcher(text, status));
    if (U_FAILURE(status)) return {CanvasSegment::text(std::string(body))};
    int32_t cursor = 0;
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t start = m->start(status);
        if (cursor < start)
            segments.push_back(CanvasSegment::text(utf8(text.tempSubStringBetween(cursor, start))));
        segments.push_back(CanvasSegment::token(tokenOfMatch(*m)));
        cursor = m->end(status);
    }
    if (segments.empty()) return {CanvasSegment::text(std::string(body))};
    if (cursor < text.length()) segments.push_back(CanvasSegment::text(utf8(text.tempSubString(cursor))));
    return segments;
}

std::string QuilletCanvasFormatter::serialize(const std::vector<CanvasSegment>& segments) {
    std::string out;
    for (const auto& segment : segments) {
        if (segment.kind() == CanvasSegment::Kind::text) {
            out += std::get<std::string>(segment.value);
        } else {
            out += std::get<CanvasToken>(segment.value).markdownString();
        }
    }
    return out;
}

std::vector<CanvasToken> QuilletCanvasFormatter::extractTokens(std::string_view body) {
    std::vector<CanvasToken> tokens;
    for (auto& segment : parseSegments(body)) {
        if (segment.kind() == CanvasSegment::Kind::token)
            tokens.push_back(std::move(std::get<CanvasToken>(segment.value)));
    }
    return tokens;
}

std::vector<QuilletCanvasFormatter::PersonTokenRef>
QuilletCanvasFormatter::extractPersonTokens(const std::vector<std::string>& texts) {
    std::vector<PersonTokenRef> result;
    std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual> seen;
    for (const auto& t : texts) {
        if (t.empty()) continue;
        const icu::UnicodeString text = unicode(t);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(canvas_patterns::personTokenRegex().matcher(text, status));
        if (U_FAILURE(status)) continue;
        while (m->find(status) && U_SUCCESS(status)) {
            std::string id = sanitizeLocPart(group(*m, 1));
            std::string name = sanitizeLocPart(group(*m, 2));
            if (id.empty() || name.empty() || !seen.insert(id).second) continue;
            result.push_back({std::move(id), std::move(name)});
        }
    }
    return result;
}

} // namespace quillet
