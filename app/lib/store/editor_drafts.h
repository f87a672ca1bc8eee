#pragma once

#include "platform/console_log.h"
#include "store/draft_folder.h"
#include "store/editor_draft.h"
#include "store/text_keeping.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillet::app {

// The drafts editors left behind, one file per item. A draft goes into the first folder that
// takes it: the app folder; else the spare folder, on a disk that outlives a logout and may still
// have room (/var/tmp); else the runtime folder, in memory, which a full disk does not touch but the
// logout empties. A draft that cannot be brought up to date before a write is set aside under
// another name for that write (a rename takes no room).
class EditorDrafts {
public:
    // A draft holds the body twice (typed and last seen), escaped as JSON: far more than anyone
    // types, and still a bound for a file that never ends.
    static constexpr qint64 maxDraftBytes = 64LL * 1024 * 1024;

    // The steps on disk, for a test to stop at (as a kill would) or to refuse a write at (as a full
    // disk would).
    enum class Step {
        writing,        // a folder's file is about to be written; false refuses it
        removingOthers, // keep's new file is in place, the copies in other folders are still there
        removing,       // remove() is about to take an item's files away
        settingAside,   // a folder's draft is about to be renamed aside; false refuses it
        puttingBack,    // a folder's draft set aside is about to be renamed back; false refuses it
    };
    using Seam = std::function<bool(Step step, const std::string& itemId)>;

    EditorDrafts(std::vector<DraftFolder> folders, std::shared_ptr<ConsoleLog> console);

    // <appFolder>/unsaved, then the spare folder below `spareBase` (none for an empty one), then
    // $XDG_RUNTIME_DIR/quillet/unsaved.
    static std::vector<DraftFolder> defaultFolders(const QString& appFolder, const QString& spareBase,
                                                   uid_t user);
    // Where the desktop keeps files that outlive a reboot.
    static QString defaultSpareBase() { return QStringLiteral("/var/tmp"); }
    // <spareBase>/quillet-<user>/<hash of the app folder's canonical path>: another user's or
    // another app folder's (a second profile) drafts are never read here.
    static DraftFolder spareFolder(const QString& appFolder, const QString& spareBase, uid_t user);

    // How long the folder that took it keeps it; nowhere, with one console line, when none did.
    // The copy in another folder, and any draft of the item set aside, go once this one is in place.
    TextKeeping keep(const EditorDraft& draft);
    // Every draft found, one per item, oldest file first, those set aside marked so; unreadable
    // files (too big, not a plain file) are left where they are, with one console line each. Of
    // two copies of one item's draft (a keep or a put-back that ended before the older one went)
    // the one not set aside, else the newer, is taken and the other removed.
    std::vector<EditorDraft> all();
    // Takes the item's files away, those set aside too.
    void remove(const std::string& itemId);
    // Renames the item's draft aside before a write that may make it older than what is stored; a
    // draft whose rename is refused stays as it is.
    void setAside(const std::string& itemId);
    // The write was refused: the draft set aside is the item's draft again, unless a newer one was
    // kept meanwhile (then it goes).
    void putBack(const std::string& itemId);

    void setSeam(Seam seam) { seam_ = std::move(seam); }
    const std::vector<DraftFolder>& folders() const { return folders_; }

private:
    struct Copy {
        EditorDraft draft;
        // Each keep numbers its file above every copy of the draft left in another folder.
        std::int64_t revision = 0;
    };

    struct Read {
        std::optional<Copy> copy; // none also for a file that is no draft this app wrote
        QString error;            // why the file could not be read
    };

    QString fileName(const std::string& itemId) const;
    QString asideFileName(const std::string& itemId) const;
    // Whether any folder holds the item's draft, not set aside.
    bool holdsDraft(const std::string& itemId) const;
    Read read(const QString& path) const;
    // The revision a keep into `folder` gives its file.
    std::int64_t nextRevision(const QString& folder, const std::string& itemId) const;

    // The paths of the folders that may be used now.
    std::vector<QString> usablePaths() const;

    std::vector<DraftFolder> folders_;
    std::shared_ptr<ConsoleLog> console_;
    Seam seam_;
};

} // namespace quillet::app
