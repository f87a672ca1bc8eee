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
// Quoted-printable bytes decoded and read in `charset` (UTF-8 when empty); the input unchanged
// when they are not valid text in it.
std::string decodeQuotedPrintable(std::string_view text, std::string_view charset);

} // namespace quillet::contact_import
