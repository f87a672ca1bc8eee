#pragma once

#include <optional>
#include <quillet/item.h>

namespace quillet::app {

// How an editor's write of the item it shows ended (ItemActions::updateShownItem).
struct ShownItemWrite {
    enum class Outcome {
        // The patch is stored; `stored` is the item as it is now.
        written,
        // The stored item is no longer the version the editor saw (a pull or another writer
        // changed it); nothing was written and `stored` is that version.
        changedElsewhere,
        // No live item has that id any more; nothing was written.
        gone,
        // Storage refused the write (a full disk, a database locked past its time-out).
        failed,
    };

    Outcome outcome = Outcome::failed;
    std::optional<Item> stored;
};

} // namespace quillet::app
