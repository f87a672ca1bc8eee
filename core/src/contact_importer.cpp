// Contact files: decoding and the choice between the vCard and the CSV reader.

#include "quillet/contact_importer.h"

#include "contact_importer_internal.h"
#include "quillet/text.h"

namespace quillet {

std::vector<ImportedContactCandidate> QuilletContactImporter::parseFile(std::string_view data,
                                                                        std::string_view fileExtension,
                                                                        bool onlyWithPhone,
                                                                        const icu::Locale& locale) {
    const std::string text = contact_import::decodeFileBytes(data);
    if (text::trimWhitespaceAndNewlines(text).empty()) return {};

    const std::string ext = text::lowercased(text::trimWhitespaceAndNewlines(fileExtension));
    if (ext == "vcf" || ext == "vcard") return parseVCard(text, onlyWithPhone, locale);
    // Cards shared under another extension still show their header near the start.
    if (contact_import::contains(text::uppercased(text::graphemePrefix(text, 1024)), "BEGIN:VCARD"))
        return parseVCard(text, onlyWithPhone, locale);
    return parseCSV(text, onlyWithPhone, locale);
}

} // namespace quillet
