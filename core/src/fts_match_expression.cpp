#include "fts_match_expression.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "quillet/text.h"

namespace quillet {

namespace {

// Whether the unicode61 tokenizer indexes anything of `piece` (letters, digits, private use).
bool hasTokenCharacter(std::string_view piece) {
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(piece.size());
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(piece.data(), offset, length, c);
        if (c < 0) continue;
        const auto category = U_GET_GC_MASK(c);
        if ((category & (U_GC_L_MASK | U_GC_N_MASK | U_GC_CO_MASK)) != 0) return true;
    }
    return false;
}

bool isSyntaxCharacter(char c) {
    return c == '"' || c == '\'' || c == '*' || c == '(' || c == ')';
}

} // namespace

std::string ftsMatchExpression(std::string_view trimmed) {
    std::vector<std::string> terms;
    const auto addTerm = [&terms](std::string piece) {
        std::erase_if(piece, isSyntaxCharacter);
        piece = text::graphemePrefix(piece, maximumSearchTermLength);
        // A piece like "-" would become a phrase of no tokens, which matches no row at all and so
        // would empty every search that contains it.
        if (piece.empty() || !hasTokenCharacter(piece)) return;
        if (std::find(terms.begin(), terms.end(), piece) == terms.end()) terms.push_back(std::move(piece));
    };

    std::string piece;
    for (const std::string& grapheme : text::graphemes(trimmed)) {
        if (terms.size() == maximumSearchTerms) break;
        const UChar32 first = icu::UnicodeString::fromUTF8(grapheme).char32At(0);
        if (!u_isUWhiteSpace(first)) {
            piece += grapheme;
        } else if (!piece.empty()) {
            addTerm(std::exchange(piece, std::string()));
        }
    }
    if (!piece.empty() && terms.size() < maximumSearchTerms) addTerm(std::move(piece));

    std::string expression;
    for (const std::string& term : terms) {
        if (!expression.empty()) expression += " AND ";
        expression += '"' + term + "\"*";
    }
    return expression;
}

} // namespace quillet
