#pragma once

// Reads contact files (vCard 2.1/3.0/4.0, CSV address-book exports) into sorted, merged import
// candidates. Pure and stateless; malformed input yields fewer or no candidates, never an error.

#include "quillet/imported_contact_candidate.h"

#include <string_view>
#include <vector>

#include <unicode/locid.h>

namespace quillet {

struct QuilletContactImporter {
    QuilletContactImporter() = delete;

    // Decodes the bytes (UTF-8, UTF-16 with a byte-order mark or NUL evidence, else ISO Latin-1)
    // and reads them as vCard (by extension "vcf"/"vcard" or by content) or as CSV.
    // `fileExtension` has no dot and may be empty. Names are sorted case-insensitively in `locale`.
    static std::vector<ImportedContactCandidate>
    parseFile(std::string_view data, std::string_view fileExtension, bool onlyWithPhone,
              const icu::Locale& locale = icu::Locale::getDefault());

    // One or more vCards.
    static std::vector<ImportedContactCandidate>
    parseVCard(std::string_view text, bool onlyWithPhone,
               const icu::Locale& locale = icu::Locale::getDefault());

    // A comma- or semicolon-separated table whose first row is the header.
    static std::vector<ImportedContactCandidate>
    parseCSV(std::string_view text, bool onlyWithPhone,
             const icu::Locale& locale = icu::Locale::getDefault());
};

} // namespace quillet
