#pragma once

#include "store/draft_folder.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quillet::app::testing {

// Files standing where drafts' folders would be, so that no draft can be kept in them, as when
// their disks are full; as root too. release() takes them away.
class RefusingDraftFolders {
public:
    explicit RefusingDraftFolders(const std::vector<DraftFolder>& folders);
    ~RefusingDraftFolders();
    RefusingDraftFolders(const RefusingDraftFolders&) = delete;
    RefusingDraftFolders& operator=(const RefusingDraftFolders&) = delete;

    // Every folder is blocked (none was there already with drafts in it).
    bool active() const { return active_; }
    void release();

private:
    QStringList blockers_;
    bool active_ = true;
};

} // namespace quillet::app::testing
