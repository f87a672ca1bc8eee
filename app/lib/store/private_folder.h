#pragma once

#include <QString>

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
};

} // namespace quillet::app
