// The app folder and the attachments cache are the user's alone after every start, whatever the
// umask made of them before.
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

} // namespace

TEST(AppFolderPermissions, OwnerOnlyAfterStart) {
    const struct {
        const char* name;
        int earlierMode; // of both folders before the start; 0: not there yet
    } cases[] = {
        {"first start", 0},
        {"made 0755 earlier", 0755},
        {"made 0777 earlier", 0777},
        {"already 0700", 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        const QString cache = f.appFolder() + "/attachments_cache";
        if (c.earlierMode) {
            ASSERT_TRUE(QDir().mkpath(cache));
            ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), mode_t(c.earlierMode)), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(f.appFolder()).constData(), mode_t(c.earlierMode)), 0);
        }
        const auto store = f.makeStore();
        EXPECT_EQ(modeOf(f.appFolder()), 0700);
        EXPECT_EQ(store->attachmentsCacheDir(), cache);
        // The cache is made with the first attachment.
        EXPECT_EQ(modeOf(cache), c.earlierMode ? 0700 : -1);
    }
}

// The cache made by the first attachment is owner-only.
TEST(AppFolderPermissions, CacheMadeByTheFirstAttachmentIsOwnerOnly) {
    StoreFixture f;
    AppStore& store = f.store();
    const auto item = store.repo().createItem("scan", "scan", quillet::ItemKind::task, quillet::ItemStatus::todo,
                                              quillet::ItemPriority::normal);
    ASSERT_TRUE(store.addAttachment(QString::fromStdString(item.id), "a.txt", "x", "text/plain"));
    EXPECT_EQ(modeOf(store.attachmentsCacheDir()), 0700);
}
