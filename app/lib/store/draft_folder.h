#pragma once

#include "store/text_keeping.h"

#include <QString>
#include <sys/types.h>

namespace quillet::app {

// One folder drafts are kept in, and how long what it holds lasts.
class DraftFolder {
public:
    // A folder in a place of the user's own (the app folder, the runtime folder): made owner-only.
    static DraftFolder own(const QString& path, TextKeeping keeps);
    // `base/relative`, made in a place others may write in (/var/tmp): everything below `base` is
    // checked as the user's alone before each use, and a folder that fails is passed over, so that
    // nobody else decides what a start reads back or where typed text goes.
    static DraftFolder below(const QString& base, const QString& relative, uid_t user, TextKeeping keeps);

    const QString& path() const { return path_; }
    // onDisk or untilLogout.
    TextKeeping keeps() const { return keeps_; }
    // Makes the folder when missing; false when it cannot be made or is not the user's alone.
    bool make() const;
    // Whether drafts may be read from it and taken out of it (true for a missing own folder, which
    // holds none).
    bool usable() const;

private:
    DraftFolder(QString path, TextKeeping keeps) : path_(std::move(path)), keeps_(keeps) {}

    QString path_;
    TextKeeping keeps_;
    // Set for a folder below a shared place.
    QString base_;
    QString relative_;
    uid_t user_ = 0;
};

} // namespace quillet::app
