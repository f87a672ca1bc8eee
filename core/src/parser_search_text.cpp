/*
 * Builds the index of one line once, then answers many word lookups from it. The constructor folds
 * the text, keeps maps between original and folded positions, lists where a word may start and
 * marks the first letters found there. Lookups first ask those marks, which can reject a word but
 * not confirm it, then walk the start list and compare folded text. A hit is translated back, so
 * ranges are in units of the original text. A word that folds to one code point takes a separate
 * path over the original units.
 */
#include "parser_search_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "quillet/text.h"

namespace quillet {
namespace {

// \s of the pattern syntax: the White_Space property.
bool isSpaceAt(std::u16string_view s, std::size_t i) {
    // The end of the text is not white space, so a needle or digit that closes the line does not
    // pass as followed by a space.
    if (i >= s.size()) return false;
    UChar32 c;
    U16_GET(s.data(), 0, i, s.size(), c);
    return u_isUWhiteSpace(c);
}

// Appends the full case folding of the code point at `units[i]`, `length` units long.
void appendFullFolding(std::u16string& out, const char16_t* units, int32_t length) {
    UChar buffer[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(buffer, 8, units, length, U_FOLD_CASE_DEFAULT, &status);
    // When ICU reports a failure the character goes in unfolded, so the folded text still has
    // something at its place and the position maps stay aligned.
    if (U_FAILURE(status)) {
        out.append(units, static_cast<std::size_t>(length));
        return;
    }
    out.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

ParserSearchText::ParserSearchText(std::u16string text) : units_(std::move(text)) {
    const std::size_t n = units_.size();
    bool ascii = true;
    for (char16_t u : units_) {
        if (u >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII folds unit for unit, so both position maps stay empty and identity_ makes an index
    // stand for itself.
    if (ascii) {
        folded_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t u = units_[i];
            folded_[i] = asciiLower(u);
            mayHaveDigit_ = mayHaveDigit_ || (u >= u'0' && u <= u'9');
        }
    } else {
        identity_ = false;
        folded_.reserve(n + 8);
        // For "aßb" the folded text is "assb", foldedAt_ becomes 0, 1, 3, 4 and unitAt_ becomes 0,
        // 1, -1, 2, 3.
        foldedAt_.assign(n + 1, 0);
        unitAt_.reserve(n + 9);
        for (std::size_t i = 0; i < n;) {
            const std::size_t start = i;
            UChar32 c;
            U16_NEXT(units_.data(), i, n, c);
            // Both halves of a surrogate pair point to the start of the same folding.
            for (std::size_t k = start; k < i; ++k)
                foldedAt_[k] = static_cast<std::uint32_t>(folded_.size());
            const std::size_t before = folded_.size();
            if (c < 0x80) {
                folded_.push_back(asciiLower(static_cast<char16_t>(c)));
            } else {
                appendFullFolding(folded_, units_.data() + start, static_cast<int32_t>(i - start));
            }
            unitAt_.push_back(static_cast<std::int64_t>(start));
            for (std::size_t k = before + 1; k < folded_.size(); ++k)
                unitAt_.push_back(-1);
            mayHaveDigit_ = mayHaveDigit_ || u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
        }
        // The extra last entry in each map lets a match that reaches the end of the text be
        // translated like any other.
        foldedAt_[n] = static_cast<std::uint32_t>(folded_.size());
        unitAt_.push_back(static_cast<std::int64_t>(n));
    }

    starts_.reserve(n / 3 + 2);
    for (std::size_t i = 0; i < n; ++i) {
        // The second half of a surrogate pair is no start, or a match could begin inside a
        // character.
        if (U16_IS_TRAIL(units_[i]) && i > 0 && U16_IS_LEAD(units_[i - 1])) continue;
        if (i > 0 && isWordUnit(units_[i - 1])) continue;
        starts_.push_back(static_cast<std::uint32_t>(i));
        const std::size_t f = foldedIndexOf(i);
        if (f < folded_.size() && folded_[f] < 0x80) {
            const char16_t u = folded_[f];
            // mayHoldWord looks up the first letter as typed, without folding it, so "Note" in the
            // text must mark both n and N.
            const char16_t upper = (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
            firstUnits_[u >> 6] |= std::uint64_t(1) << (u & 63);
            firstUnits_[upper >> 6] |= std::uint64_t(1) << (upper & 63);
        }
        // Each length gets its own mark because a short word hashes only the units it has: "note"
        // marks "no", "not" and "note". Heads may run on past a space, which lets names of several
        // words pass the filter too.
        for (std::size_t length = 2; length <= kMaxHead && f + length <= folded_.size(); ++length) {
            const auto bit = headBit(headHash(std::u16string_view(folded_).substr(f, length)));
            heads_[bit >> 6] |= std::uint64_t(1) << (bit & 63);
        }
    }
}

bool ParserSearchText::foldedContainsBeforeSpace(std::u16string_view needle) const {
    const std::u16string_view folded(folded_);
    for (std::size_t at = folded.find(needle); at != std::u16string_view::npos;
         at = folded.find(needle, at + 1)) {
        if (isSpaceAt(folded, at + needle.size())) return true;
    }
    return false;
}

bool ParserSearchText::hasDigitSpaceThen(const std::vector<std::u16string>& foldedHeads) const {
    if (!mayHaveDigit_) return false;
    const std::size_t n = units_.size();
    for (std::size_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(units_.data(), i, n, c);
        // U16_NEXT has already moved i past the digit, so this tests the character after it. In
        // "12 jam" the 1 fails and the 2 passes.
        if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER || !isSpaceAt(units_, i)) continue;
        std::size_t j = i;
        while (j < n && isSpaceAt(units_, j))
            j += U16_IS_LEAD(units_[j]) && j + 1 < n ? 2 : 1;
        // Only white space was left after this digit, so no later digit exists to try.
        if (j >= n) return false;
        const std::u16string_view rest = std::u16string_view(folded_).substr(foldedIndexOf(j));
        for (const auto& head : foldedHeads)
            if (rest.starts_with(head)) return true;
    }
    return false;
}

std::optional<Utf16Range> ParserSearchText::findWord(std::string_view word) const {
    // Trimming comes first because the length tests below decide which search runs.
    while (!word.empty() && isAsciiSpace(static_cast<unsigned char>(word.front())))
        word.remove_prefix(1);
    while (!word.empty() && isAsciiSpace(static_cast<unsigned char>(word.back())))
        word.remove_suffix(1);
    if (word.empty()) return std::nullopt;
    // Most names and keywords are rejected by their first letters alone.
    if (!mayHoldWord(word)) return std::nullopt;
    for (unsigned char c : word) {
        if (c >= 0x80) return findWord(std::u16string_view(text::toUtf16(word)));
    }
    // ASCII: full case folding is ASCII lower-casing, done on the fly.
    if (word.size() == 1) return findSingle(asciiLower(static_cast<char16_t>(word[0])));
    return findAsciiWordFrom(word, 0);
}

std::optional<Utf16Range> ParserSearchText::findAsciiWordFrom(std::string_view word, std::size_t from) const {
    const std::size_t length = word.size();
    if (length < 2) return std::nullopt;
    for (const std::uint32_t start : starts_) {
        if (start < from) continue;
        const std::size_t f = foldedIndexOf(start);
        // Starts ascend and so do their folded positions, so once the word no longer fits, no
        // later start has room for it.
        if (f + length > folded_.size()) break;
        std::size_t k = 0;
        while (k < length && folded_[f + k] == asciiLower(static_cast<char16_t>(word[k])))
            ++k;
        if (k < length) continue;
        // A match must end where a character's folding ends. Searching "as" in "aß" matches the
        // first two units of "ass", but the map gives -1 there and the hit is refused.
        const std::int64_t end = unitIndexOf(f + length);
        if (end >= 0 && endsWordAt(static_cast<std::size_t>(end)))
            return Utf16Range{start, static_cast<std::size_t>(end) - start};
    }
    return std::nullopt;
}

std::optional<Utf16Range> ParserSearchText::findWord(std::u16string_view word) const {
    word = text::trimmedView(word);
    if (word.empty()) return std::nullopt;
    std::u16string folded;
    folded.reserve(word.size() + 4);
    for (std::size_t i = 0; i < word.size();) {
        const std::size_t start = i;
        UChar32 c;
        U16_NEXT(word.data(), i, word.size(), c);
        if (c < 0x80) {
            folded.push_back(asciiLower(static_cast<char16_t>(c)));
        } else {
            appendFullFolding(folded, word.data() + start, static_cast<int32_t>(i - start));
        }
    }
    // ICU matches a literal that folds to one code point by simple case folding.
    UChar32 first;
    std::size_t afterFirst = 0;
    U16_NEXT(folded.data(), afterFirst, folded.size(), first);
    // The count is taken after folding: "ß" becomes "ss", two code points, and goes to findFolded
    // although it is one character.
    if (afterFirst == folded.size()) return findSingle(static_cast<char32_t>(first));
    return findFolded(folded);
}

std::optional<Utf16Range> ParserSearchText::findFolded(std::u16string_view folded) const {
    // The folded word has at least two units here, the shortest head the constructor marks, so a
    // missing mark proves its absence.
    if (!mayStartWith(folded)) return std::nullopt;
    for (const std::uint32_t start : starts_) {
        const std::size_t f = foldedIndexOf(start);
        if (f + folded.size() > folded_.size()) break;
        if (std::u16string_view(folded_).substr(f, folded.size()) != folded) continue;
        const std::int64_t end = unitIndexOf(f + folded.size());
        if (end >= 0 && endsWordAt(static_cast<std::size_t>(end)))
            return Utf16Range{start, static_cast<std::size_t>(end) - start};
    }
    return std::nullopt;
}

std::optional<Utf16Range> ParserSearchText::findSingle(char32_t folded) const {
    for (const std::uint32_t start : starts_) {
        std::size_t i = start;
        UChar32 c;
        U16_NEXT(units_.data(), i, units_.size(), c);
        // Folds the original character again, because folded_ holds the full folding: there "ß" is
        // "ss", while simple folding keeps it a single character.
        const UChar32 f =
            c < 0x80 ? asciiLower(static_cast<char16_t>(c)) : u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (static_cast<char32_t>(f) == folded && endsWordAt(i)) return Utf16Range{start, i - start};
    }
    return std::nullopt;
}

} // namespace quillet
