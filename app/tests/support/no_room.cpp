/*
 * Engages up to three guards over the store's storage, chosen by the kind: a full disk, a held
 * write lock, and files blocking draft folders. They are lifted in two steps, since
 * roomForDrafts() leaves the lock in place and room() drops it too.
 */
#include "support/no_room.h"

#include "store/app_store.h"

#include <vector>

namespace quillet::app::testing {

NoRoom::NoRoom(Kind kind, AppStore& store) {
    const std::vector<DraftFolder>& all = store.editorDrafts().folders();
    std::vector<DraftFolder> onDisk;
    for (const DraftFolder& folder : all)
        if (folder.keeps() == TextKeeping::onDisk) onDisk.push_back(folder);
    switch (kind) {
    case Kind::fullDisk:
        disk_.emplace();
        break;
    case Kind::heldAndNoDraftFolder:
        folders_.emplace(all);
        lock_.emplace(store);
        break;
    case Kind::heldAndOnlyTheRuntimeFolder:
        folders_.emplace(onDisk);
        lock_.emplace(store);
        break;
    case Kind::heldAndNoAppDraftFolder:
        // Only the first entry of folders() is blocked, so this case depends on the order of that
        // list.
        folders_.emplace(std::vector<DraftFolder>{all.front()});
        lock_.emplace(store);
        break;
    case Kind::heldOnly:
        lock_.emplace(store);
        break;
    }
}

bool NoRoom::active() const {
    // A guard that was never engaged, or was already lifted, counts as in effect.
    return (!disk_ || disk_->active()) && (!folders_ || folders_->active());
}

void NoRoom::roomForDrafts() {
    disk_.reset();
    folders_.reset();
}

void NoRoom::room() {
    roomForDrafts();
    lock_.reset();
}

} // namespace quillet::app::testing
