#pragma once

#include "support/full_disk_guard.h"
#include "support/held_write_lock.h"
#include "support/refusing_draft_folders.h"

#include <optional>

namespace quillet::app {
class AppStore;
}

namespace quillet::app::testing {

// Storage refusing the typed text, and the drafts' folders too or not.
class NoRoom {
public:
    enum class Kind {
        // The disks are full: no file of the process grows, the database's nor a draft's.
        fullDisk,
        // Another program holds the database, and files stand where the draft folders would be.
        heldAndNoDraftFolder,
        // Another program holds the database, and files stand where the draft folders on disk would
        // be: only the runtime folder, in memory, takes a draft.
        heldAndOnlyTheRuntimeFolder,
        // Another program holds the database, and a file stands where the app folder's drafts would
        // be: the spare folder takes them.
        heldAndNoAppDraftFolder,
        // Another program holds the database; drafts are kept.
        heldOnly,
    };

    NoRoom(Kind kind, AppStore& store);

    // Every refusal took effect.
    bool active() const;
    // Drafts may be kept again; a full disk has room for everything then.
    void roomForDrafts();
    // Storage and drafts work again.
    void room();

private:
    std::optional<quillet::testing::FullDiskGuard> disk_;
    std::optional<HeldWriteLock> lock_;
    std::optional<RefusingDraftFolders> folders_;
};

} // namespace quillet::app::testing
