#include "support/no_room.h"

namespace quillet::app::testing {

NoRoom::NoRoom(Kind kind, AppStore& store, const QString& appFolder) {
    switch (kind) {
    case Kind::fullDisk:
        disk_.emplace();
        break;
    case Kind::heldAndNoDraftFolder:
        folders_.emplace(appFolder);
        lock_.emplace(store);
        break;
    case Kind::heldOnly:
        lock_.emplace(store);
        break;
    }
}

bool NoRoom::active() const {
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
