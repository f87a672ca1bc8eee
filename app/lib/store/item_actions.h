#pragma once

#include "store/action_context.h"

#include <QString>
#include <functional>
#include <optional>
#include <quillet/item_patch.h>
#include <quillet/records.h>
#include <string>
#include <vector>

namespace quillet::app {

// The changes of one item (or of the whole carry-over list) the screens ask for, with their
// haptic, toast and undo. A change that reaches storage runs: repository, haptic, reload,
// debounced sync, toast. A failed repository call logs one line and does nothing else.
class ItemActions {
public:
    explicit ItemActions(ActionContext context) : ctx_(std::move(context)) {}

    // Items are taken by value: the caller's may live in a list the reload replaces.

    // Done (with undo back to the status the item had) or, for a done item, back to todo.
    void toggleDone(Item item);
    void toggleWaiting(Item item);
    void toggleKind(Item item);
    void bringItemToToday(Item item);
    void archiveItem(Item item);
    // The title onto the clipboard; ends any undo on offer.
    void copyItemText(Item item);
    // Soft delete with undo (restore).
    void deleteItem(Item item);
    // False when storage refused it (editors keep their input then).
    bool updateItem(const std::string& itemId, const ItemPatch& patch);
    // An absent or blank day clears the date.
    void setItemDate(const std::string& itemId, const std::optional<std::string>& isoDate);
    // Acts on the undo of the current toast, if it offers one, and takes the toast away.
    void performUndo();
    void bringAllCarryoverToToday();
    void parkAllCarryover();

    // The first `maxGraphemes` characters as a user sees them and "…", or the title unchanged.
    static QString shortenedTitle(const std::string& title, std::size_t maxGraphemes);

private:
    // Moves every carry-over task with `move`; `toast` takes the count as %1.
    void moveAllCarryover(const std::function<void(const std::vector<std::string>&)>& move,
                          const char* operation, const QString& toast);

    ActionContext ctx_;
};

} // namespace quillet::app
