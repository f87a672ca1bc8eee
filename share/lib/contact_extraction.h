#pragma once

#include "contact_payload.h"
#include "item_provider.h"

namespace quillet::share {

// What one provider gave: a payload, or none; `tooLarge` tells that an input went over the size
// limit on the way.
struct ExtractionOutcome {
    std::optional<ContactPayload> payload;
    bool tooLarge = false;
};

// Tries, in order, vCard, contact, comma-separated text and a file URL (its extension vcf, vcard
// or csv, in any case); a step whose load gives nothing falls through to the next. vCard bytes
// leave without photos. Empty bytes are no payload. Blocks while the provider loads.
ExtractionOutcome extractContactPayload(ItemProvider& provider);

// The representation of `type` when it holds bytes, else the item of that type: bytes, the UTF-8
// of a text, or the bounded contents of a file URL.
LoadedData loadData(ItemProvider& provider, SharedType type);
// The item of the file-URL type: a URL, or bytes that spell one.
std::optional<QUrl> loadFileURL(ItemProvider& provider);

} // namespace quillet::share
