/*
 * Converts, validates, measures, splits, trims and compares UTF-8 text on top of ICU. The length
 * and offset functions step through nextCodePoint, so they agree on how malformed bytes are
 * counted. The grapheme functions hang small callbacks on forEachGraphemeBoundary, while canonical
 * comparison, hashing and de-duplication go through nfc and so share one notion of sameness. State
 * kept between calls is a break iterator per thread and a pointer to ICU's NFC normalizer.
 */
#include "quillet/text.h"

#include "icu_string.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>
#include <functional>
#include <memory>
#include <unordered_set>

namespace quillet::text {
namespace {

// Reads the code point at byte offset i, advancing i; invalid sequences give U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    UChar32 c;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(pos);
    // U8_NEXT reports an ill-formed sequence as a negative value but still moves past at least one
    // byte, which is what lets the callers' loops end.
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Iterates grapheme boundaries of a UTF-8 text, as byte offsets.
template <typename F> void forEachGraphemeBoundary(std::string_view utf8, F&& f) {
    // Offset 0 is not reported, so each offset is the end of a cluster: "ab" gives 1, then 2, and
    // empty text gives nothing. f returns true to go on and false to stop.
    if (utf8.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    // An iterator is costly to create and holds the text and position it works on, so one is
    // reused per thread, separately for each F.
    thread_local std::unique_ptr<icu::BreakIterator> iter(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the whole text counts as a single grapheme.
    if (!iter) {
        f(utf8.size());
        return;
    }
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    iter->setText(&ut, status);
    for (int32_t b = iter->next(); b != icu::BreakIterator::DONE; b = iter->next()) {
        // Leaves the loop only: stopping early must still run the detaching and closing below.
        if (!f(static_cast<std::size_t>(b))) break;
    }
    // Detach the iterator from the UText before it goes out of scope.
    UText empty = UTEXT_INITIALIZER;
    utext_openUTF8(&empty, "", 0, &status);
    iter->setText(&empty, status);
    utext_close(&empty);
    utext_close(&ut);
}

const icu::Normalizer2* nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    // Looked up on first use; the instance belongs to ICU and must not be deleted. It is null if
    // ICU could not supply it, which nfc checks.
    static const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return n;
}

} // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: four bytes give two units, shorter sequences one.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = nextCodePoint(utf8, i);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Above U+FFFF a character takes a surrogate pair: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    std::size_t i = 0;
    while (i < utf16.size()) {
        UChar32 c;
        U16_NEXT(utf16.data(), i, utf16.size(), c);
        // U16_NEXT joins proper pairs, so a surrogate seen here is unpaired. UTF-8 cannot encode
        // it, hence U+FFFD.
        if (U_IS_SURROGATE(c)) c = 0xFFFD;
        char buf[4];
        int32_t len = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), len, c);
        out.append(buf, static_cast<std::size_t>(len));
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            std::uint64_t word;
            // Copied because the text may start at any address, where reading a 64-bit word
            // directly would be undefined.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // A set top bit in any of the eight bytes means non-ASCII; the code below then
            // advances one character before trying a word again.
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        int32_t pos = static_cast<int32_t>(i);
        U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), pos, static_cast<int32_t>(bytes.size()), c);
        if (c < 0) return false;
        i = static_cast<std::size_t>(pos);
    }
    return true;
}

std::string sanitizeUtf8(std::string_view bytes) {
    // Valid text is copied whole; only text with a bad sequence takes the rebuild, where each such
    // sequence becomes U+FFFD.
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t start = i;
        UChar32 c;
        int32_t pos = static_cast<int32_t>(i);
        U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), pos, static_cast<int32_t>(bytes.size()), c);
        i = static_cast<std::size_t>(pos);
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.substr(start, i - start));
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0, i = 0;
    while (i < utf8.size())
        n += nextCodePoint(utf8, i) > 0xFFFF ? 2 : 1;
    return n;
}

// Steps over whole characters, so an offset inside a surrogate pair lands after the character:
// with U+1F600 followed by x, offset 1 gives byte 4. An offset past the end gives utf8.size().
std::size_t utf8OffsetFromUtf16(std::string_view utf8, std::size_t utf16Offset) {
    std::size_t units = 0, i = 0;
    while (i < utf8.size() && units < utf16Offset)
        units += nextCodePoint(utf8, i) > 0xFFFF ? 2 : 1;
    return i;
}

// Rounds up in the same way: byte 1 of a four-byte character gives 2 units.
std::size_t utf16OffsetFromUtf8(std::string_view utf8, std::size_t byteOffset) {
    std::size_t units = 0, i = 0;
    while (i < utf8.size() && i < byteOffset)
        units += nextCodePoint(utf8, i) > 0xFFFF ? 2 : 1;
    return units;
}

// Each boundary closes the piece begun at the previous one, so the pieces joined together are the
// input again.
std::vector<std::string> graphemes(std::string_view utf8) {
    std::vector<std::string> out;
    std::size_t start = 0;
    forEachGraphemeBoundary(utf8, [&](std::size_t b) {
        out.emplace_back(utf8.substr(start, b - start));
        start = b;
        return true;
    });
    return out;
}

std::size_t graphemeCount(std::string_view utf8) {
    std::size_t n = 0;
    forEachGraphemeBoundary(utf8, [&](std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::string graphemePrefix(std::string_view utf8, std::size_t n) {
    // Needs its own case: count is already 1 at the first boundary, so it would never equal 0 and
    // the whole text would come back.
    if (n == 0) return {};
    // The full size is the answer when the text has fewer than n graphemes.
    std::size_t count = 0, end = utf8.size();
    forEachGraphemeBoundary(utf8, [&](std::size_t b) {
        if (++count == n) {
            end = b;
            return false;
        }
        return true;
    });
    return std::string(utf8.substr(0, end));
}

std::string graphemeDropPrefix(std::string_view utf8, std::size_t n) {
    // Cutting at the prefix's byte length makes prefix and rest join to the input; the rest is
    // empty if n is too large.
    return std::string(utf8.substr(graphemePrefix(utf8, n).size()));
}

bool isWhitespace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
    // These are control characters, which the separator categories below do not include.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

namespace {
std::string_view trimBy(std::string_view s, bool (*pred)(char32_t)) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        // A malformed sequence reads as U+FFFD, which is no whitespace, so trimming stops there
        // and keeps the bytes.
        if (!pred(nextCodePoint(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        int32_t pos = static_cast<int32_t>(end);
        UChar32 c;
        // Looks back no further than begin, so the two scans cannot cross.
        U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(begin), pos, c);
        if (c < 0 || !pred(static_cast<char32_t>(c))) break;
        end = static_cast<std::size_t>(pos);
    }
    return s.substr(begin, end - begin);
}
} // namespace

// The result points into the argument's storage and is valid only as long as that text.
std::string_view trimmedView(std::string_view utf8) {
    return trimBy(utf8, isWhitespaceOrNewline);
}

std::u16string_view trimmedView(std::u16string_view s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        std::size_t i = begin;
        UChar32 c;
        U16_NEXT(s.data(), i, end, c);
        if (!isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        begin = i;
    }
    while (end > begin) {
        std::size_t i = end;
        UChar32 c;
        U16_PREV(s.data(), begin, i, c);
        if (!isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        end = i;
    }
    return s.substr(begin, end - begin);
}

std::string trimWhitespaceAndNewlines(std::string_view utf8) {
    return std::string(trimBy(utf8, isWhitespaceOrNewline));
}
std::string trimWhitespace(std::string_view utf8) {
    return std::string(trimBy(utf8, isWhitespace));
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    // Built afresh: replacing in place would move the tail once per match.
    std::size_t pos = s.find(from);
    if (pos == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t begin = 0;
    // The search goes on in s behind the match, so inserted text is not matched again: replacing
    // "a" by "aa" ends.
    for (; pos != std::string::npos; pos = s.find(from, begin)) {
        out.append(s, begin, pos - begin);
        out.append(to);
        begin = pos + from.size();
    }
    out.append(s, begin, std::string::npos);
    return out;
}

std::string normalizeLineEnds(std::string_view s) {
    // CR LF must go first; the other way round "a\r\nb" would get two line ends.
    return replaceAll(replaceAll(std::string(s), "\r\n", "\n"), "\r", "\n");
}

namespace {
// ASCII texts (the common case) skip ICU.
std::string mapCase(std::string_view utf8, bool upper) {
    bool ascii = true;
    for (unsigned char ch : utf8)
        ascii = ascii && ch < 0x80;
    if (ascii) {
        std::string out(utf8);
        const char from = upper ? 'a' : 'A', to = upper ? 'A' : 'a';
        for (auto& ch : out)
            if (ch >= from && ch <= from + 25) ch = static_cast<char>(ch - from + to);
        return out;
    }
    auto u = icu_string::fromUtf8(utf8);
    if (upper)
        u.toUpper(icu::Locale::getRoot());
    else
        u.toLower(icu::Locale::getRoot());
    return icu_string::toUtf8(u);
}
} // namespace

std::string lowercased(std::string_view utf8) {
    return mapCase(utf8, false);
}
std::string uppercased(std::string_view utf8) {
    return mapCase(utf8, true);
}

std::string nfc(std::string_view utf8) {
    const auto* normalizer = nfcNormalizer();
    if (!normalizer) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    auto u = icu_string::fromUtf8(utf8);
    // Text already in NFC is not converted back from UTF-16; sanitizing still replaces malformed
    // bytes.
    if (normalizer->isNormalized(u, status) && U_SUCCESS(status)) return sanitizeUtf8(utf8);
    // ICU calls do nothing when handed a failed status, so a failed check must not carry over into
    // normalize.
    status = U_ZERO_ERROR;
    auto normalized = normalizer->normalize(u, status);
    return U_SUCCESS(status) ? icu_string::toUtf8(normalized) : std::string(utf8);
}

// Identical bytes skip normalizing. Otherwise e followed by U+0301 equals the single U+00E9.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    return a == b || nfc(a) == nfc(b);
}

std::size_t canonicalHash(std::string_view utf8) {
    return std::hash<std::string>{}(nfc(utf8));
}

std::vector<std::string> uniqueCanonical(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& t : texts) {
        // Only the key is normalized; the first spelling met is kept as written, in input order.
        if (seen.insert(nfc(t)).second) out.push_back(t);
    }
    return out;
}

bool containsCanonical(const std::vector<std::string>& texts, std::string_view needle) {
    auto n = nfc(needle);
    for (const auto& t : texts)
        if (t == needle || nfc(t) == n) return true;
    return false;
}

} // namespace quillet::text
