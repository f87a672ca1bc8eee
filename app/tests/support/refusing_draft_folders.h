#pragma once

#include <QString>
#include <QStringList>

namespace quillet::app::testing {

// Files standing where the drafts' folders would be (the app folder's and the runtime folder's),
// so that no draft can be kept, as when both disks are full; as root too. release() takes them
// away.
class RefusingDraftFolders {
public:
    explicit RefusingDraftFolders(const QString& appFolder);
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
