#pragma once

#include <QString>
#include <sys/types.h>

namespace quillet::app {

// Folders only the user may enter: the app folder holds the database and the attachments, which
// other local users must not read whatever the umask.
class PrivateFolder {
public:
    PrivateFolder() = delete;

    // Creates `path` (with its parents) and leaves it owner-only (0700), tightening a folder that
    // was looser. False when it cannot be made or tightened.
    static bool ensure(const QString& path);
    // Leaves an existing folder owner-only; a missing one stays missing. False when it cannot be
    // tightened.
    static bool tighten(const QString& path);

    // Folders made below `base`, a folder others may write in (/var/tmp), checked as the hand-over
    // folder is: each one from `base` down to `base/relative` (made when missing) is a real folder,
    // never a link, owned by `user` and owner-only (a looser one of the user's is tightened).
    // `base` may be a link, but no folder others may write in without its sticky bit: there they
    // could swap the user's folder for one of theirs after the check. False when any of it fails.
    static bool ensureBelow(const QString& base, const QString& relative, uid_t user);
    // The same check, making nothing: false for a folder that is missing, too.
    static bool ownedBelow(const QString& base, const QString& relative, uid_t user);
};

} // namespace quillet::app
