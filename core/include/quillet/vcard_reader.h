#pragma once

// Reads vCard 2.1/3.0/4.0 cards field by field, with the contact importer's decoding, unfolding
// and value rules. Pure and stateless; malformed lines are skipped, never an error.

#include "quillet/vcard_card.h"

#include <string_view>
#include <vector>

namespace quillet {

struct QuilletVCardReader {
    QuilletVCardReader() = delete;

    // Every card of the text in order, empty ones included (so a card's index is its position).
    // A card never ended is kept at the end of the text and dropped when a new one begins.
    static std::vector<VCardCard> readCards(std::string_view text);
    // The same on a file's bytes, decoded as the contact importer decodes them.
    static std::vector<VCardCard> readFile(std::string_view bytes);
};

} // namespace quillet
