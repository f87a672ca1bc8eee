#pragma once

// Unicode text helpers shared by the whole core. Texts are UTF-8 std::string;
// positions exchanged with the editor and regular expressions count UTF-16 code units;
// lengths, counts and prefixes seen by the user count extended grapheme clusters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::text {

// Conversions. Invalid UTF-8 input and unpaired surrogates become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

bool isValidUtf8(std::string_view bytes);
// The same text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// UTF-16 code-unit length of a UTF-8 text.
std::size_t utf16Length(std::string_view utf8);
// Byte offset in `utf8` of the UTF-16 offset `utf16Offset` (clamped to the text's end).
std::size_t utf8OffsetFromUtf16(std::string_view utf8, std::size_t utf16Offset);
// UTF-16 offset of the byte offset `byteOffset` (clamped to the text's end).
std::size_t utf16OffsetFromUtf8(std::string_view utf8, std::size_t byteOffset);

// Extended grapheme clusters ("characters" as a user sees them).
std::vector<std::string> graphemes(std::string_view utf8);
std::size_t graphemeCount(std::string_view utf8);
// The first `n` clusters (the whole text when it is shorter).
std::string graphemePrefix(std::string_view utf8, std::size_t n);
// The text without its first `n` clusters.
std::string graphemeDropPrefix(std::string_view utf8, std::size_t n);

// The whitespace-and-newline set: categories Zs, Zl, Zp, U+0009..U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
// The whitespace set: category Zs and tab.
bool isWhitespace(char32_t c);
std::string trimWhitespaceAndNewlines(std::string_view utf8);
// The whitespace-and-newline trim as a view into the argument (no copy).
std::string_view trimmedView(std::string_view utf8);
std::u16string_view trimmedView(std::u16string_view utf16);
std::string trimWhitespace(std::string_view utf8);

// Every occurrence of `from` (not empty) in `s` replaced by `to`, in one pass.
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
// CR LF and lone CR become LF.
std::string normalizeLineEnds(std::string_view s);

// Full Unicode case mappings, independent of the user's locale.
std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);

// Canonical equivalence: texts are compared and hashed in NFC.
std::string nfc(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);
std::size_t canonicalHash(std::string_view utf8);
// Keeps the first of each canonically equivalent text, in order.
std::vector<std::string> uniqueCanonical(const std::vector<std::string>& texts);
bool containsCanonical(const std::vector<std::string>& texts, std::string_view needle);

struct CanonicalHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return canonicalHash(s); }
};
struct CanonicalEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return canonicallyEqual(a, b); }
};

} // namespace quillet::text
