#pragma once

#include "contact_payload.h"
#include "item_provider.h"
#include "quick_preview.h"

#include <memory>
#include <vector>

namespace quillet::share {

using ItemProviders = std::vector<std::shared_ptr<ItemProvider>>;

// The first payload of the shared items and its preview.
struct SharedItemsFound {
    std::optional<ContactPayload> payload;
    ContactPreview preview;
    // Some input went over the size limit (only told when no payload was found).
    bool tooLarge = false;
};

// Tries the providers in order; the ones after the first that yields a payload are not touched.
// Blocks while providers load.
SharedItemsFound findFirstContactPayload(const ItemProviders& providers);

} // namespace quillet::share
