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

#include "utf16_range.h"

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
    // The first whole-word occurrence starting at or after `from` of a word of two or more
    // ASCII characters, compared ignoring ASCII case; the word is taken as given (not trimmed).
    std::optional<Utf16Range> findAsciiWordFrom(std::string_view word, std::size_t from) const;

    // False only when `word` surely has no whole-word occurrence because no word here begins with
    // its first (up to four) letters. Cheap enough to run over hundreds of names on every parse.
    [[gnu::always_inline]] bool mayHoldWord(std::string_view word) const {
        const std::size_t n = word.size();
        if (n < 2) return true;
        const auto* p = reinterpret_cast<const unsigned char*>(word.data());
        // Leading white space or a non-ASCII first letter: no quick answer.
        if (p[0] <= 0x20 || p[0] >= 0x80) return p[0] >= 0x80 || mayHoldTrimmedWord(word);
        // Both cases of every ASCII first unit of a word are marked.
        if (!((firstUnits_[p[0] >> 6] >> (p[0] & 63)) & 1u)) return false;
        if (p[n - 1] <= 0x20) return mayHoldTrimmedWord(word);
        const std::size_t length = n < kMaxHead ? n : kMaxHead;
        std::uint32_t h = static_cast<std::uint32_t>(length);
        for (std::size_t k = 0; k < length; ++k) {
            if (p[k] >= 0x80) return true;
            h = h * 131u + asciiLower(p[k]);
        }
        return testHead(h);
    }

    // Cheap necessary conditions that let the parser skip a pattern that cannot match.
    bool hasUnit(char16_t unit) const { return units_.find(unit) != std::u16string::npos; }
    // Whether the folded text contains `foldedNeedle` (already case folded) anywhere.
    bool foldedContains(std::u16string_view foldedNeedle) const {
        return std::u16string_view(folded_).find(foldedNeedle) != std::u16string_view::npos;
    }
    // False only when the text surely holds no decimal digit (\d is any Nd character).
    bool mayHaveDigit() const { return mayHaveDigit_; }

    // Whether the folded text holds `foldedNeedle` followed by a white-space character.
    bool foldedContainsBeforeSpace(std::u16string_view foldedNeedle) const;
    // Whether a decimal digit is followed by white space and then by a text whose folding begins
    // with one of `foldedHeads`.
    bool hasDigitSpaceThen(const std::vector<std::u16string>& foldedHeads) const;

    static bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
    static char16_t asciiLower(char16_t u) {
        return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
    }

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
    bool mayHoldTrimmedWord(std::string_view word) const {
        while (!word.empty() && isAsciiSpace(static_cast<unsigned char>(word.front())))
            word.remove_prefix(1);
        while (!word.empty() && isAsciiSpace(static_cast<unsigned char>(word.back())))
            word.remove_suffix(1);
        const auto* p = reinterpret_cast<const unsigned char*>(word.data());
        if (word.size() < 2 || p[0] <= 0x20 || p[word.size() - 1] <= 0x20) return true;
        return mayHoldWord(word);
    }

    // The first two to four folded units of a word, hashed into one bit.
    static constexpr std::size_t kMaxHead = 4;
    static std::uint32_t headHash(std::u16string_view head) {
        std::uint32_t h = static_cast<std::uint32_t>(head.size());
        for (char16_t u : head)
            h = h * 131u + u;
        return h;
    }
    static std::uint32_t headBit(std::uint32_t hash) { return (hash * 0x9E3779B1u) >> 20; } // 4096 bits
    bool testHead(std::uint32_t hash) const {
        const auto bit = headBit(hash);
        return (heads_[bit >> 6] >> (bit & 63)) & 1u;
    }
    // Whether some word here may begin with the folded `head` (its first two to four units).
    bool mayStartWith(std::u16string_view head) const {
        return testHead(headHash(head.substr(0, head.size() < kMaxHead ? head.size() : kMaxHead)));
    }

    std::u16string units_;
    std::u16string folded_;
    bool identity_ = true; // every unit folds to exactly one unit (ASCII text)
    bool mayHaveDigit_ = false;
    std::vector<std::uint32_t> foldedAt_;       // unit index -> folded index (size n + 1)
    std::vector<std::int64_t> unitAt_;          // folded index -> unit index or -1 (size folded + 1)
    std::vector<std::uint32_t> starts_;         // unit indices where the look-behind admits a word
    std::array<std::uint64_t, 64> heads_{};     // headBit of the 2, 3 and 4 folded units at each start
    std::array<std::uint64_t, 2> firstUnits_{}; // ASCII first folded unit at each start
};

} // namespace quillet
