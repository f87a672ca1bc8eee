/*
 * Splits a body into text and token segments, writes segments back to markup, and extracts tokens
 * or distinct people from texts. CanvasTokenReader finds the tokens; parseSegments fills the gaps
 * between them with text, and extractTokens keeps only its token segments. extractPersonTokens
 * runs a reader of its own that looks for people alone, and cleans the fields with
 * sanitizeLocPart.
 */
#include "quillet/canvas_formatter.h"

#include "canvas_token_reader.h"

#include <unicode/utf8.h>

#include <unordered_set>

namespace quillet {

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
            // A space is only noted here and written before the next kept character, so leading
            // and trailing runs vanish: " a |] b " becomes "a b".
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
    // The view below may point into this string, so it has to live as long as the reader and the
    // loop.
    std::string repaired;
    const std::string_view text = CanvasTokenReader::validText(body, repaired);
    CanvasTokenReader reader(text, CanvasTokenReader::allKinds);
    CanvasTokenReader::Match match;
    std::size_t cursor = 0;
    while (reader.next(match)) {
        // Adjacent tokens produce no empty text between them. "a[[tag:pin]]b" matches from 1 to 12
        // and gives text "a", the token, then text "b".
        if (cursor < match.start)
            segments.push_back(CanvasSegment::text(std::string(text.substr(cursor, match.start - cursor))));
        segments.push_back(CanvasSegment::token(std::move(match.token)));
        cursor = match.end;
    }
    // Without a token the original body is returned, not the repaired copy, so invalid bytes
    // survive in plain text.
    if (segments.empty()) return {CanvasSegment::text(std::string(body))};
    if (cursor < text.size()) segments.push_back(CanvasSegment::text(std::string(text.substr(cursor))));
    return segments;
}

// Not an exact inverse of parseSegments: tokens are written afresh by markdownString, so a person
// name with two spaces in a row comes back with one.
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
        // Every token begins "[["; most texts have none.
        if (t.find("[[") == std::string::npos) continue;
        std::string repaired;
        CanvasTokenReader reader(CanvasTokenReader::validText(t, repaired), CanvasTokenReader::people);
        CanvasTokenReader::Match match;
        while (reader.next(match)) {
            const auto& person = std::get<CanvasToken::Person>(match.token.value);
            std::string id = sanitizeLocPart(person.personId);
            std::string name = sanitizeLocPart(person.name);
            // The insertion has to stay last: an entry with an empty name then does not claim its
            // id, and a later one with a name is still taken. The set spans all texts, so the
            // first usable name wins.
            if (id.empty() || name.empty() || !seen.insert(id).second) continue;
            result.push_back({std::move(id), std::move(name)});
        }
    }
    return result;
}

} // namespace quillet
