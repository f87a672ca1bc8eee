#pragma once

// Stateless canvas, link and phone operations. Everything here is a pure function that may run
// on any thread; lazily built tables and patterns are created once and shared. Positions exchanged
// with the editor count UTF-16 code units; links are absolute link texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "quillet/canvas_token.h"
#include "quillet/slash_query_match.h"
#include "quillet/smart_enter_action.h"
#include "quillet/text.h"

namespace quillet {

struct InlineTagState;
struct ItemLocation;

struct QuilletCanvasFormatter {
    QuilletCanvasFormatter() = delete;

    // --- Canvas tokens (canvas_formatter_tokens.cpp) -------------------------------------------

    // An (id, name) pair read from a person token.
    struct PersonTokenRef {
        std::string id;
        std::string name;
        friend bool operator==(const PersonTokenRef&, const PersonTokenRef&) = default;
    };

    // Cleans a text for use inside a location or person token: runs of "[", "]", "|", CR and LF
    // become one space, then white space is collapsed and trimmed.
    static std::string sanitizeLocPart(std::string_view text);
    // Splits a body into text and token segments; no text segment is empty, none are adjacent.
    static std::vector<CanvasSegment> parseSegments(std::string_view body);
    static std::string serialize(const std::vector<CanvasSegment>& segments);
    static std::vector<CanvasToken> extractTokens(std::string_view body);
    // Person tokens of all texts, cleaned, first occurrence of each id.
    static std::vector<PersonTokenRef> extractPersonTokens(const std::vector<std::string>& texts);

    // --- Inline tag state (canvas_formatter_tags.cpp) -------------------------------------------

    static InlineTagState extractInlineTagState(std::string_view body);

    // --- Map links and locations (canvas_formatter_maps.cpp) ------------------------------------

    // A pasted coordinate pair or maps web link as a location; absent for anything else.
    static std::optional<ItemLocation> parseMapsPaste(std::string_view text);
    // The link that opens a place in the maps app; absent when there is nothing to open.
    static std::optional<std::string> appleMapsURL(std::string_view label, std::string_view target);
    // Replaces every location token by one space.
    static std::string stripLocTokens(std::string_view text);
    static std::vector<ItemLocation> extractLocations(const std::vector<std::string>& texts);
    // Web links of the texts outside location tokens, without sentence punctuation, each once.
    static std::vector<std::string> extractURLs(const std::vector<std::string>& texts);
    // "lat,lon" exactly as written when the whole text is an in-range coordinate pair.
    static std::optional<std::string> parseValidCoords(std::string_view text);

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

    // Where a checklist line's mark is and the mark that ticks or unticks it.
    struct CheckboxToggle {
        std::int64_t utf16Offset = 0;
        std::string mark;
        friend bool operator==(const CheckboxToggle&, const CheckboxToggle&) = default;
    };
    // For a checklist line (after any indent, "☐" or "☑" and white space), its mark turned the
    // other way; absent for any other line.
    static std::optional<CheckboxToggle> checkboxToggle(std::string_view line);
    // Tidies a body: checkbox and bullet shorthands, rules, short "Label:" lines as headings,
    // runs of blank lines.
    static std::string autoFormatMarkdown(std::string_view text);
    // A body as one line for list previews: tokens become their labels, emphasis marks and
    // heading and quote markers go, rules and blank lines are dropped, lines join with " · ".
    static std::string cleanPreviewText(std::string_view text);
};

} // namespace quillet
