/*
 * Asks the providers in order and stops at the first payload, leaving later ones unread.
 */
#include "shared_items_search.h"

#include "contact_extraction.h"

namespace quillet::share {

SharedItemsFound findFirstContactPayload(const ItemProviders& providers) {
    SharedItemsFound found;
    for (const auto& provider : providers) {
        ExtractionOutcome outcome = extractContactPayload(*provider);
        found.tooLarge = found.tooLarge || outcome.tooLarge;
        if (!outcome.payload) continue;
        // The preview needs the payload's bytes, so it is made before the payload is moved out.
        found.preview = quickPreview(outcome.payload->data, outcome.payload->fileName);
        found.payload = std::move(outcome.payload);
        // An earlier oversized input no longer matters once a contact is found.
        found.tooLarge = false;
        break;
    }
    return found;
}

} // namespace quillet::share
