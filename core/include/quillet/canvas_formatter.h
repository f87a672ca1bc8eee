#pragma once

// Stateless canvas, link and phone operations. Everything here is a pure function that may run
// on any thread; lazily built tables and patterns are created once and shared.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "quillet/slash_query_match.h"
#include "quillet/smart_enter_action.h"
#include "quillet/text.h"

namespace quillet {

struct QuilletCanvasFormatter {
    QuilletCanvasFormatter() = delete;

    // --- Phone numbers and messaging links ---------------------------------------------------

    using WordSet = std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual>;

    // Lower-case honorifics and generic words that are never kept as a person's alias.
    static const WordSet& genericSkipAliases();

    // The canonical stored form of a phone number: 7 to 15 number characters, international,
    // without "+" or punctuation; Indonesian national numbers get country code 62.
    // "" when the text holds no usable number.
    static std::string normalizePhoneWA(std::string_view phone);
    // "+62 812-3456-7890" for Indonesian numbers, "+<digits>" for others, and the trimmed
    // input when it is no number at all.
    static std::string formatPhoneDisplay(std::string_view phone);

    // Links built from the normalised number; absent when there is none.
    static std::optional<std::string> whatsappURL(std::string_view phone);
    static std::optional<std::string> whatsappWebURL(std::string_view phone);
    static std::optional<std::string> telURL(std::string_view phone);

    // Trimmed, lower-cased aliases without repeats, generic words and one-character entries;
    // the cleaned name (when it qualifies) comes first.
    static std::vector<std::string> cleanPersonAliases(std::string_view name,
                                                       const std::vector<std::string>& aliases);

    // --- Editor line helpers (positions in UTF-16 code units) ---------------------------------

    // The "/" trigger nearest before the caret on its line, when it starts the line or follows
    // white space and only non-space characters lie between it and the caret.
    static std::optional<SlashQueryMatch> slashQuery(std::string_view text, std::int64_t utf16Cursor);
    // The same for the "@" trigger.
    static std::optional<SlashQueryMatch> mentionQuery(std::string_view text, std::int64_t utf16Cursor);
    // What Return does at the end of `line` (checkbox, bullet and numbered lists continue).
    static SmartEnterAction smartEnterAction(std::string_view line);
    // Tidies a body: checkbox and bullet shorthands, rules, short "Label:" lines as headings,
    // runs of blank lines.
    static std::string autoFormatMarkdown(std::string_view text);
};

} // namespace quillet
