/*
 * Describes a drafts folder and sends its making and checking to PrivateFolder, by one of two
 * routes.
 */
#include "store/draft_folder.h"

#include "store/private_folder.h"

namespace quillet::app {

DraftFolder DraftFolder::own(const QString& path, TextKeeping keeps) { return DraftFolder(path, keeps); }

DraftFolder DraftFolder::below(const QString& base, const QString& relative, uid_t user, TextKeeping keeps) {
    DraftFolder folder(base + QLatin1Char('/') + relative, keeps);
    folder.base_ = base;
    folder.relative_ = relative;
    folder.user_ = user;
    return folder;
}

bool DraftFolder::make() const {
    // An empty base_ marks a folder from own(), so below() must be given a base that is not empty,
    // or its ownership checks are skipped.
    if (base_.isEmpty()) return PrivateFolder::ensure(path_);
    return PrivateFolder::ensureBelow(base_, relative_, user_);
}

bool DraftFolder::usable() const {
    return base_.isEmpty() || PrivateFolder::ownedBelow(base_, relative_, user_);
}

} // namespace quillet::app
