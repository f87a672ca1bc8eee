#pragma once

// Pieces shared by the vCard and CSV readers of QuilletContactImporter.

#include "quillet/imported_contact_candidate.h"
#include "quillet/text.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>

namespace quillet::contact_import {

// A contact as a reader produced it, before merging.
struct RawContact {
    std::string name;
    std::string phone; // normalised
    std::string rawPhone;
    std::string org;
    std::string nickname;
};

// One phone of a contact with its preference score.
struct PhoneEntry {
    int score = 0;
    std::string norm;
    std::string raw;
};

// The entry with the highest score, the earliest among equals; null when there is none.
const PhoneEntry* bestPhone(const std::vector<PhoneEntry>& entries);

// Inner runs of whitespace and newlines become one space; the result is trimmed.
std::string collapseSpaces(std::string_view text);
// The first text that is not empty after trimming, trimmed; "" when none.
std::string firstNonEmpty(std::initializer_list<std::string_view> texts);
// Merges contacts by phone (else by name) and sorts them by name, case-insensitively in `locale`.
std::vector<ImportedContactCandidate> dedupeAndSort(const std::vector<RawContact>& raws, bool onlyWithPhone,
                                                    const icu::Locale& locale);

using text::normalizeLineEnds;
using text::replaceAll;
// Splits at `sep`, keeping empty pieces.
std::vector<std::string> split(std::string_view s, std::string_view sep);
bool contains(std::string_view s, std::string_view part);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// Bytes in `charset` as UTF-8; absent when ICU does not know the charset or, when `strict`,
// when the bytes are not valid in it (otherwise bad bytes become U+FFFD).
std::optional<std::string> decodeCharset(std::string_view bytes, const char* charset, bool strict);
// The text of a contact file's bytes.
std::string decodeFileBytes(std::string_view bytes);
// ---- vCard lines ----

// Folded lines (leading space or tab) and quoted-printable soft line breaks ("=" at the end)
// are joined into logical lines.
std::vector<std::string> unfoldVCardLines(std::string_view text);

// One property line: name upper-cased without its group, parameters as written (trimmed, empty
// ones dropped) and upper-cased joined by ";", the value as written.
struct VCardProperty {
    std::string name;
    std::vector<std::string> params;
    std::string paramsUpper;
    std::string_view rawValue; // into the line
};
// Absent for a line without ":" or without a name part.
std::optional<VCardProperty> splitVCardProperty(const std::string& line);

// A value with its escapes resolved and its spaces collapsed; quoted-printable is decoded first
// unless the caller already did (a structured value is decoded whole, then split).
std::string decodeVCardValue(std::string_view value, std::string_view paramsUpper, bool decodeQP = true);
// A structured value (N, ORG) with its quoted-printable decoded, ready to be split.
std::string structuredValue(std::string_view rawValue, std::string_view paramsUpper);
// "BEGIN:VCARD" or "END:VCARD" (upper-cased) for such a line, also with a group prefix
// ("home.begin:vcard"); anything else unchanged.
std::string_view withoutGroup(std::string_view upper);

// Walks the cards of a vCard text in order: `begin` opens a card (dropping one still open),
// `property` takes each non-blank line inside a card, `end` closes it; a card still open when
// the text ends is closed too.
template <typename Begin, typename Property, typename End>
void forEachVCardCard(std::string_view text, Begin&& begin, Property&& property, End&& end) {
    bool open = false;
    for (const std::string& rawLine : unfoldVCardLines(text)) {
        const std::string line = text::trimWhitespaceAndNewlines(rawLine);
        if (line.empty()) continue;
        const std::string upperLine = text::uppercased(line);
        const std::string_view upper = withoutGroup(upperLine);
        if (upper == "BEGIN:VCARD") {
            begin();
            open = true;
        } else if (upper == "END:VCARD") {
            if (open) end();
            open = false;
        } else if (open) {
            property(line);
        }
    }
    if (open) end();
}

// Quoted-printable bytes decoded and read in `charset` (UTF-8 when empty); the input unchanged
// when they are not valid text in it.
std::string decodeQuotedPrintable(std::string_view text, std::string_view charset);

} // namespace quillet::contact_import
