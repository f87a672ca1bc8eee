#include "support/refusing_draft_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace quillet::app::testing {

RefusingDraftFolders::RefusingDraftFolders(const std::vector<DraftFolder>& folders) {
    for (const DraftFolder& draftFolder : folders) {
        const QString& folder = draftFolder.path();
        QDir().mkpath(QFileInfo(folder).path());
        // An empty folder left by an earlier draft gives way; one with drafts in it does not.
        if (QFileInfo(folder).isDir()) QDir().rmdir(folder);
        QFile blocker(folder);
        if (QFileInfo::exists(folder) || !blocker.open(QIODevice::WriteOnly)) {
            active_ = false;
            continue;
        }
        blockers_ << folder;
    }
}

RefusingDraftFolders::~RefusingDraftFolders() {
    release();
}

void RefusingDraftFolders::release() {
    for (const QString& blocker : std::exchange(blockers_, {}))
        QFile::remove(blocker);
}

} // namespace quillet::app::testing
