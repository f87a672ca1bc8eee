#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// A search answers within a frame whatever was typed or pasted: only this many distinct terms are
// looked for, each cut to this many characters (a cut term is a prefix of what was typed, so it
// finds at least what the whole term found).
inline constexpr std::size_t maximumSearchTerms = 5;
inline constexpr std::size_t maximumSearchTermLength = 64;

// The FTS5 expression for a trimmed, non-empty search text: each whitespace-separated piece, with
// the FTS5 syntax characters removed, a quoted prefix phrase; repeated pieces once; joined by
// AND. Empty when no piece holds a character the tokenizer indexes. Quoting after stripping the
// syntax characters keeps the user's text from ever being read as FTS5 syntax.
std::string ftsMatchExpression(std::string_view trimmed);

} // namespace quillet
