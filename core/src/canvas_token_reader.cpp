/*
 * Finds markup tokens in one forward pass. next jumps from "[" to "[" and lets matchAt test each
 * spot, which reads the fields with find and checks the closing brackets with closesAt. The
 * finders and the cursor carry state from one call to the next, so a reader serves a single pass
 * over its text.
 */
#include "canvas_token_reader.h"

#include <cstring>

#include "quillet/text.h"

namespace quillet {

namespace {

bool isTagCommandCharacter(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}

} // namespace

CanvasTokenReader::CanvasTokenReader(std::string_view text, unsigned kinds) : text_(text), kinds_(kinds) {}

// The result points into one of the two arguments, so both have to outlive it. `repaired` is left
// untouched when the text is already valid.
std::string_view CanvasTokenReader::validText(std::string_view text, std::string& repaired) {
    if (text::isValidUtf8(text)) return text;
    repaired = text::sanitizeUtf8(text);
    return repaired;
}

std::size_t CanvasTokenReader::find(Finder& finder, std::size_t from, bool barToo) {
    // A finder starts with query 1 and found 0, an empty range, so its first use always scans. In
    // "[[goal:[[goal:x" the first opener scans from 7 to the end at 15, and the second asks from
    // 14 and gets 15 without reading. Each finder must keep the same barToo, or a remembered
    // answer would belong to another set of characters.
    if (from >= finder.query && from <= finder.found) return finder.found;
    std::size_t at = from;
    while (at < text_.size() && text_[at] != ']' && !(barToo && text_[at] == '|'))
        ++at;
    finder.query = from;
    finder.found = at;
    return at;
}

// Accepts the text's end as a position, which is what find returns when nothing stops it, and
// answers false there.
bool CanvasTokenReader::closesAt(std::size_t at) const {
    return at + 1 < text_.size() && text_[at] == ']' && text_[at + 1] == ']';
}

bool CanvasTokenReader::next(Match& match) {
    while (cursor_ + 1 < text_.size()) {
        const void* found = std::memchr(text_.data() + cursor_, '[', text_.size() - cursor_);
        if (!found) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        if (matchAt(at, match)) {
            cursor_ = match.end;
            return true;
        }
        // Moves on by one byte only, because the real opener may start at the next bracket, as in
        // "[[[tag:pin]]".
        cursor_ = at + 1;
    }
    cursor_ = text_.size();
    return false;
}

// Fills match only on success. At most one keyword fits a position, so a malformed field ends the
// attempt without trying the other kinds.
bool CanvasTokenReader::matchAt(std::size_t at, Match& match) {
    const std::string_view rest = text_.substr(at);
    const auto opens = [&](std::string_view keyword, unsigned kind) {
        return (kinds_ & kind) != 0 && rest.starts_with(keyword);
    };
    const std::size_t n = text_.size();
    const auto field = [&](std::size_t from, std::size_t to) { return std::string(text_.substr(from, to - from)); };

    // "[[kind:" first "|" second "]]": the first field holds neither "|" nor "]", the second no
    // "]"; both hold at least one character.
    const auto twoFields = [&](std::size_t from, std::size_t& firstEnd, std::size_t& secondEnd) {
        firstEnd = find(stops_, from, true);
        if (firstEnd == from || firstEnd >= n || text_[firstEnd] != '|') return false;
        secondEnd = find(fieldEnds_, firstEnd + 1, false);
        // The first "]" has to be the start of "]]", so "[[file:a|b]c]]" is no token. In
        // "[[file:a|b]]" the first field ends at 8, the second at 10 and the token at 12.
        return secondEnd > firstEnd + 1 && closesAt(secondEnd);
    };

    std::size_t firstEnd = 0;
    std::size_t secondEnd = 0;
    if (opens("[[file:", files)) {
        const std::size_t from = at + 7;
        if (!twoFields(from, firstEnd, secondEnd)) return false;
        match = {at, secondEnd + 2, CanvasToken::file(field(from, firstEnd), field(firstEnd + 1, secondEnd))};
        return true;
    }
    if (opens("[[goal:", goals)) {
        const std::size_t from = at + 7;
        if (!twoFields(from, firstEnd, secondEnd)) return false;
        match = {at, secondEnd + 2, CanvasToken::goal(field(from, firstEnd), field(firstEnd + 1, secondEnd))};
        return true;
    }
    if (opens("[[person:", people)) {
        const std::size_t from = at + 9;
        if (!twoFields(from, firstEnd, secondEnd)) return false;
        match = {at, secondEnd + 2, CanvasToken::person(field(from, firstEnd), field(firstEnd + 1, secondEnd))};
        return true;
    }
    if (opens("[[tag:", tags)) {
        // A command of a-z and "_", then either "]]" or ":" and an argument without "]" before "]]".
        const std::size_t from = at + 6;
        // This scan needs no finder: a command contains no "[", so the scans of two openers cannot
        // overlap.
        std::size_t end = from;
        while (end < n && isTagCommandCharacter(text_[end]))
            ++end;
        if (end == from || end >= n) return false;
        if (text_[end] == ':') {
            // The argument may be empty: "[[tag:due:]]" reads the same as "[[tag:due]]".
            const std::size_t argEnd = find(argumentEnds_, end + 1, false);
            if (!closesAt(argEnd)) return false;
            match = {at, argEnd + 2, CanvasToken::tag(field(from, end), field(end + 1, argEnd))};
            return true;
        }
        if (!closesAt(end)) return false;
        match = {at, end + 2, CanvasToken::tag(field(from, end), {})};
        return true;
    }
    if (opens("[[loc:", locations)) {
        // A label without "|" or "]", then "]]" or "|" and a target without "]" (maybe empty).
        const std::size_t from = at + 6;
        const std::size_t labelEnd = find(stops_, from, true);
        if (labelEnd == from || labelEnd >= n) return false;
        if (text_[labelEnd] == '|') {
            const std::size_t targetEnd = find(fieldEnds_, labelEnd + 1, false);
            // No length test here, unlike twoFields, so "[[loc:Home|]]" is a token with an empty
            // target, equal to "[[loc:Home]]".
            if (!closesAt(targetEnd)) return false;
            match = {at, targetEnd + 2,
                     CanvasToken::location(field(from, labelEnd), field(labelEnd + 1, targetEnd))};
            return true;
        }
        if (!closesAt(labelEnd)) return false;
        match = {at, labelEnd + 2, CanvasToken::location(field(from, labelEnd), {})};
        return true;
    }
    return false;
}

} // namespace quillet
