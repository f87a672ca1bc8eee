#pragma once

// Stateless canvas, link and phone operations. Everything here is a pure function that may run
// on any thread; lazily built tables and patterns are created once and shared.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
};

} // namespace quillet
