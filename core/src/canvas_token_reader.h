#pragma once

// Reads the canvas markup tokens of a text in one left-to-right pass. It finds exactly the
// tokens the token patterns would (leftmost, non-overlapping, the same fields), but never scans
// past the same character twice for one opener, so a body full of unclosed openers costs no
// more than a plain one.

#include <cstddef>
#include <string_view>

#include "quillet/canvas_token.h"

namespace quillet {

class CanvasTokenReader {
public:
    // Which kinds a reader looks for; a text of other kinds' markup is plain text to it.
    enum Kinds : unsigned {
        files = 1u << 0,
        tags = 1u << 1,
        goals = 1u << 2,
        locations = 1u << 3,
        people = 1u << 4,
        allKinds = files | tags | goals | locations | people,
    };

    struct Match {
        std::size_t start; // byte offsets of the whole token
        std::size_t end;
        CanvasToken token;
    };

    // `text` must be valid UTF-8 (see validText) and outlive the reader.
    CanvasTokenReader(std::string_view text, unsigned kinds);

    // The next token after the previous one, or false when there is none.
    bool next(Match& match);

    // `text` itself when it is valid UTF-8; otherwise `repaired` holds it with every invalid
    // sequence replaced by U+FFFD, and is returned.
    static std::string_view validText(std::string_view text, std::string& repaired);

private:
    // The first position at or after a query where a character of a set stands (the text's end
    // when none does), remembering its last answer: a query between the last query and its answer
    // has the same answer. Queries of one finder never move backwards, so every finder reads each
    // character at most once and the whole pass stays linear.
    struct Finder {
        std::size_t query = 1;
        std::size_t found = 0;
    };
    std::size_t find(Finder& finder, std::size_t from, bool barToo);
    bool matchAt(std::size_t at, Match& match);
    bool closesAt(std::size_t at) const;

    std::string_view text_;
    unsigned kinds_;
    std::size_t cursor_ = 0;
    Finder stops_;        // "|" or "]" after an opener's first field begins
    Finder fieldEnds_;    // "]" after a second field (name, title, target) begins
    Finder argumentEnds_; // "]" after a tag argument begins
};

} // namespace quillet
