#pragma once

// One line prepared for the capture parser's searches: its UTF-16 units for the fixed patterns,
// and a case-folded copy with the places where a whole word may begin. Hundreds of names, aliases
// and keywords are then looked up per line without compiling a pattern for each of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

#include "quillet/deterministic_local_parser.h"

namespace quillet {

class ParserSearchText {
public:
    explicit ParserSearchText(std::u16string text);
    ParserSearchText(const ParserSearchText&) = delete;
    ParserSearchText& operator=(const ParserSearchText&) = delete;

    const std::u16string& units() const { return units_; }
    // A read-only ICU view of the units, for a RegexMatcher; it must not outlive this object.
    icu::UnicodeString unicode() const {
        return icu::UnicodeString(false, units_.data(), static_cast<int32_t>(units_.size()));
    }

    // The first case-insensitive whole-word occurrence of `word` trimmed of whitespace and newlines.
    // Gives exactly the match of the pattern (?i)(?<![A-Za-z0-9_])WORD(?![A-Za-z0-9_]) with WORD
    // quoted, as ICU runs it: a word that folds to one code point is compared with simple case
    // folding, a longer one with full case folding and never ending inside the folding of one
    // character; under (?i) the boundary class also holds U+017F and U+212A.
    std::optional<Utf16Range> findWord(std::string_view utf8Word) const;
    std::optional<Utf16Range> findWord(std::u16string_view word) const;

    // Cheap necessary conditions that let the parser skip a pattern that cannot match.
    bool hasUnit(char16_t unit) const { return units_.find(unit) != std::u16string::npos; }
    // Whether the folded text contains `foldedNeedle` (already case folded) anywhere.
    bool foldedContains(std::u16string_view foldedNeedle) const {
        return std::u16string_view(folded_).find(foldedNeedle) != std::u16string_view::npos;
    }
    // False only when the text surely holds no decimal digit (\d is any Nd character).
    bool mayHaveDigit() const { return mayHaveDigit_; }

    // The boundary class of the whole-word pattern, [A-Za-z0-9_] under (?i).
    static bool isWordUnit(char16_t u) {
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'_' || u == 0x017F || u == 0x212A;
    }

private:
    std::optional<Utf16Range> findFolded(std::u16string_view folded) const;
    std::optional<Utf16Range> findSingle(char32_t folded) const;
    bool endsWordAt(std::size_t index) const { return index >= units_.size() || !isWordUnit(units_[index]); }
    std::size_t foldedIndexOf(std::size_t unitIndex) const {
        return identity_ ? unitIndex : foldedAt_[unitIndex];
    }
    // The unit index whose folding starts at `foldedIndex`, or -1 inside the folding of one character.
    std::int64_t unitIndexOf(std::size_t foldedIndex) const {
        return identity_ ? static_cast<std::int64_t>(foldedIndex) : unitAt_[foldedIndex];
    }
    static std::uint32_t pairBit(char16_t a, char16_t b) { return (std::uint32_t(a) * 131u + b) & 1023u; }
    bool mayStartWith(char16_t a, char16_t b) const {
        const auto bit = pairBit(a, b);
        return (pairs_[bit >> 6] >> (bit & 63)) & 1u;
    }

    std::u16string units_;
    std::u16string folded_;
    bool identity_ = true; // every unit folds to exactly one unit (ASCII text)
    bool mayHaveDigit_ = false;
    std::vector<std::uint32_t> foldedAt_;   // unit index -> folded index (size n + 1)
    std::vector<std::int64_t> unitAt_;      // folded index -> unit index or -1 (size folded + 1)
    std::vector<std::uint32_t> starts_;     // unit indices where the look-behind admits a word
    std::array<std::uint64_t, 16> pairs_{}; // first two folded units at each start, hashed
};

} // namespace quillet
