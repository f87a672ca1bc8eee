// Drafts left by editors: where they go when a disk is full, and which files are read back.
#include "platform/recording_console_log.h"
#include "store/editor_drafts.h"
#include "support/full_disk_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet::app;
using quillet::testing::FullDiskGuard;

namespace {

EditorDraft draftOf(const std::string& itemId, const std::string& body) {
    EditorDraft draft;
    draft.itemId = itemId;
    draft.title = "Laporan";
    draft.bodyMd = body;
    draft.seenTitle = "Laporan";
    draft.seenUpdatedAt = "2025-01-01T10:00:00Z";
    return draft;
}

struct Folders {
    // The spare folder is made for `user`: another user's when it is not this process's.
    explicit Folders(uid_t user = ::getuid()) : user(user) { QDir().mkpath(base()); }

    QTemporaryDir dir;
    uid_t user;
    QString base() const { return dir.filePath("var-tmp"); }
    // The app folder's, the spare folder (on disk, below what stands for /var/tmp), then the runtime
    // folder's.
    std::vector<DraftFolder> paths{DraftFolder::own(dir.filePath("app/unsaved"), TextKeeping::onDisk),
                                   EditorDrafts::spareFolder(dir.filePath("app"), base(), user),
                                   DraftFolder::own(dir.filePath("runtime/unsaved"), TextKeeping::untilLogout)};
    std::shared_ptr<RecordingConsoleLog> console = std::make_shared<RecordingConsoleLog>();
    EditorDrafts drafts{paths, console};

    QString path(int folder) const { return paths[std::size_t(folder)].path(); }
    QFileInfoList files(int folder) const {
        return QDir(path(folder)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    }
    qsizetype allFiles() const { return files(0).size() + files(1).size() + files(2).size(); }
    // Whether the folder holds a file of `draft`, as typed.
    bool holds(int folder, const EditorDraft& draft) const {
        for (const QFileInfo& info : files(folder)) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly) && EditorDraft::fromJson(file.readAll()) == draft) return true;
        }
        return false;
    }
    // A file where the folder would be, as for a full disk, for root too.
    bool block(int folder) const {
        QDir().mkpath(QFileInfo(path(folder)).path());
        QFile blocker(path(folder));
        return blocker.open(QIODevice::WriteOnly);
    }
};

} // namespace

// A full disk under the app folder sends the draft on to the next folder; with every disk full
// the draft kept before stays whole. No folder is left with an empty or cut-short draft.
TEST(EditorDrafts, AFullDiskNeverLeavesAnEmptyDraft) {
    const struct {
        const char* name;
        FullDiskGuard::Lasts lasts;
        bool kept;
    } cases[] = {
        {"the app folder's disk full", FullDiskGuard::Lasts::untilFirstRefusedWrite, true},
        {"every disk full", FullDiskGuard::Lasts::whileHeld, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        const EditorDraft older = draftOf("item-1", "rapat jam 3");
        const EditorDraft newer = draftOf("item-1", "rapat jam 3, ruang B");
        ASSERT_EQ(f.drafts.keep(older), TextKeeping::onDisk);
        bool kept = false;
        {
            const FullDiskGuard full(0, c.lasts);
            ASSERT_TRUE(full.active());
            kept = f.drafts.keep(newer) != TextKeeping::nowhere;
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(f.drafts.all(), std::vector<EditorDraft>{c.kept ? newer : older});
        // The older draft goes once the newer one is kept elsewhere; nothing else is left behind.
        EXPECT_EQ(f.files(0).size(), c.kept ? 0 : 1);
        for (const QFileInfo& info : f.files(0)) {
            QFile file(info.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(EditorDraft::fromJson(file.readAll()), older);
        }
        EXPECT_EQ(f.files(1).size(), c.kept ? 1 : 0);
        const QStringList failures = f.console->linesStartingWith("[Quillet draft error] ");
        if (c.kept) {
            EXPECT_TRUE(failures.isEmpty()) << f.console->lines.join('\n').toStdString();
        } else {
            ASSERT_EQ(failures.size(), 1) << f.console->lines.join('\n').toStdString();
            EXPECT_TRUE(failures[0].endsWith(": File too large")) << failures[0].toStdString();
        }
    }
}

// A draft file that never ends (a link to /dev/zero) or is bigger than any draft is passed over at
// once, with a console line; the other drafts still come back.
TEST(EditorDrafts, FilesNoDraftCouldBeAreSkipped) {
    const struct {
        const char* name;
        std::function<bool(const QString& path)> make;
        const char* said;
    } cases[] = {
        {"link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); },
         "not a regular file"},
        {"bigger than any draft",
         [](const QString& path) {
             QFile file(path);
             // Sparse: no data is written.
             return file.open(QIODevice::WriteOnly) && file.resize(EditorDrafts::maxDraftBytes + 1);
         },
         "more than the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        const EditorDraft draft = draftOf("item-1", "rapat jam 3");
        ASSERT_EQ(f.drafts.keep(draft), TextKeeping::onDisk);
        const QString odd = QDir(f.path(0)).filePath("odd.json");
        ASSERT_TRUE(c.make(odd));

        EXPECT_EQ(f.drafts.all(), std::vector<EditorDraft>{draft});
        const QStringList lines = f.console->linesStartingWith("[Quillet draft error] " + odd + ": ");
        ASSERT_EQ(lines.size(), 1) << f.console->lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(c.said)) << lines[0].toStdString();
    }
}

// A keep that ends between putting the newer draft in one folder and taking the older copy out of
// the other leaves both: reading takes the newer one, whichever folder it is in, and drops the
// older, so no start sees two drafts of one item.
TEST(EditorDrafts, AKeepEndingBeforeTheOlderCopyGoesLeavesOneDraft) {
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };
    // A full disk only for the app folder's write sends the draft on to the spare folder.
    const auto keep = [](EditorDrafts& drafts, const EditorDraft& draft, bool appFolderFull) {
        std::optional<FullDiskGuard> full;
        if (appFolderFull) full.emplace(0, FullDiskGuard::Lasts::untilFirstRefusedWrite);
        return drafts.keep(draft);
    };
    for (const bool newerInAppFolder : {true, false}) {
        SCOPED_TRACE(newerInAppFolder ? "newer in the app folder" : "newer in the spare folder");
        Folders f;
        const EditorDraft older = draftOf("item-1", "rapat jam 3");
        const EditorDraft newer = draftOf("item-1", "rapat jam 3, ruang B");
        ASSERT_EQ(keep(f.drafts, older, newerInAppFolder), TextKeeping::onDisk);
        f.drafts.setSeam([](EditorDrafts::Step step, const std::string&) {
            if (step == EditorDrafts::Step::removingOthers) throw Killed();
            return true;
        });
        EXPECT_THROW(keep(f.drafts, newer, !newerInAppFolder), Killed);
        ASSERT_EQ(f.files(0).size(), 1);
        ASSERT_EQ(f.files(1).size(), 1);

        // The next start, and the one after.
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(EditorDrafts(f.paths, f.console).all(), std::vector<EditorDraft>{newer}) << start;
            EXPECT_EQ(f.files(0).size(), newerInAppFolder ? 1 : 0) << start;
            EXPECT_EQ(f.files(1).size(), newerInAppFolder ? 0 : 1) << start;
        }
    }
}

// A draft set aside for a write is still the item's one draft: read back marked so, back in its
// place once put back, gone with a newer keep or a remove. A step that is refused or ends half way
// (a kill) leaves one draft, the newer where there are two.
TEST(EditorDrafts, ADraftSetAsideIsStillTheOneDraftOfItsItem) {
    struct Killed {};
    const EditorDraft older = draftOf("item-1", "rapat jam 3");
    const EditorDraft newer = draftOf("item-1", "rapat jam 3, ruang B");
    EditorDraft olderAside = older;
    olderAside.aside = true;
    const auto killAt = [](EditorDrafts& drafts, EditorDrafts::Step at) {
        drafts.setSeam([at](EditorDrafts::Step step, const std::string&) {
            if (step == at) throw Killed();
            return true;
        });
    };
    struct Case {
        const char* name;
        bool inSpareFolder; // the app folder's disk full when the older draft was kept
        std::function<void(EditorDrafts&)> steps;
        std::vector<EditorDraft> read;
    };
    const std::vector<Case> cases{
        {"set aside", false, [](EditorDrafts& d) { d.setAside("item-1"); }, {olderAside}},
        {"set aside in the spare folder",
         true,
         [](EditorDrafts& d) { d.setAside("item-1"); },
         {olderAside}},
        {"the rename refused",
         false,
         [](EditorDrafts& d) {
             d.setSeam([](EditorDrafts::Step step, const std::string&) {
                 return step != EditorDrafts::Step::settingAside;
             });
             d.setAside("item-1");
         },
         {older}},
        {"put back",
         true,
         [](EditorDrafts& d) {
             d.setAside("item-1");
             d.putBack("item-1");
         },
         {older}},
        {"killed while put back",
         false,
         [&](EditorDrafts& d) {
             d.setAside("item-1");
             killAt(d, EditorDrafts::Step::puttingBack);
             EXPECT_THROW(d.putBack("item-1"), Killed);
         },
         {olderAside}},
        {"a newer one kept, then put back",
         false,
         [&](EditorDrafts& d) {
             d.setAside("item-1");
             ASSERT_EQ(d.keep(newer), TextKeeping::onDisk);
             d.putBack("item-1");
         },
         {newer}},
        {"a newer one kept elsewhere, killed before the older goes",
         false,
         [&](EditorDrafts& d) {
             d.setAside("item-1");
             killAt(d, EditorDrafts::Step::removingOthers);
             const FullDiskGuard full(0, FullDiskGuard::Lasts::untilFirstRefusedWrite);
             EXPECT_THROW(d.keep(newer), Killed);
         },
         {newer}},
        {"removed",
         true,
         [](EditorDrafts& d) {
             d.setAside("item-1");
             d.remove("item-1");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        {
            std::optional<FullDiskGuard> full;
            if (c.inSpareFolder) full.emplace(0, FullDiskGuard::Lasts::untilFirstRefusedWrite);
            ASSERT_EQ(f.drafts.keep(older), TextKeeping::onDisk);
        }
        c.steps(f.drafts);
        // The next start, and the one after.
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(EditorDrafts(f.paths, f.console).all(), c.read) << start;
            EXPECT_EQ(f.allFiles(), c.read.size()) << start;
        }
    }
}

// Each draft goes to the first folder that takes it, which says how long it lasts: the app folder's
// and the spare folder's outlive a logout (the runtime folder emptied), the runtime folder's does
// not. A spare folder that is not the user's alone is passed over for writing and for reading, so a
// draft planted there never comes back as typed text.
TEST(EditorDrafts, ADraftGoesToTheFirstFolderThatTakesItAndOutlivesALogoutOnDisk) {
    // A draft of another item in `folder`, as someone else could leave one.
    const auto plant = [](const QString& folder) {
        EditorDrafts there({DraftFolder::own(folder, TextKeeping::onDisk)},
                           std::make_shared<RecordingConsoleLog>());
        return there.keep(draftOf("planted", "bukan ketikan saya")) == TextKeeping::onDisk;
    };
    // The folder the spare folder is made in, named for its user.
    const auto userFolder = [](const Folders& f) { return QFileInfo(f.path(1)).path(); };
    struct Case {
        const char* name;
        bool otherUser; // the spare folder is made for another user than this process's
        std::function<bool(Folders&)> setUp;
        TextKeeping kept;
        int folder; // the one holding the draft; -1 for none
    };
    const std::vector<Case> cases{
        {"every folder takes it", false, [](Folders&) { return true; }, TextKeeping::onDisk, 0},
        {"the app folder refuses", false, [](Folders& f) { return f.block(0); }, TextKeeping::onDisk, 1},
        {"the app and spare folders refuse", false, [](Folders& f) { return f.block(0) && f.block(1); },
         TextKeeping::untilLogout, 2},
        {"every folder refuses", false, [](Folders& f) { return f.block(0) && f.block(1) && f.block(2); },
         TextKeeping::nowhere, -1},
        {"the spare folder is another user's", true,
         [&](Folders& f) { return f.block(0) && plant(f.path(1)); }, TextKeeping::untilLogout, 2},
        {"the user's folder below the base is a link", false,
         [&](Folders& f) {
             const QString elsewhere = f.dir.filePath("elsewhere");
             return f.block(0) && QDir().mkpath(elsewhere) && QFile::link(elsewhere, userFolder(f)) &&
                    plant(QDir(elsewhere).filePath(QFileInfo(f.path(1)).fileName()));
         },
         TextKeeping::untilLogout, 2},
        {"the spare folder is a link", false,
         [&](Folders& f) {
             const QString elsewhere = f.dir.filePath("elsewhere");
             return f.block(0) && QDir().mkpath(userFolder(f)) && plant(elsewhere) &&
                    QFile::link(elsewhere, f.path(1));
         },
         TextKeeping::untilLogout, 2},
        {"anyone may swap folders in the base", false,
         [&](Folders& f) {
             return f.block(0) && plant(f.path(1)) && ::chmod(QFile::encodeName(f.base()).constData(), 0777) == 0;
         },
         TextKeeping::untilLogout, 2},
        {"the user's own spare folder, left open to others", false,
         [&](Folders& f) {
             return f.block(0) && QDir().mkpath(f.path(1)) &&
                    ::chmod(QFile::encodeName(f.path(1)).constData(), 0755) == 0 &&
                    ::chmod(QFile::encodeName(userFolder(f)).constData(), 0755) == 0;
         },
         TextKeeping::onDisk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f(c.otherUser ? ::getuid() + 1 : ::getuid());
        ASSERT_TRUE(c.setUp(f));
        const EditorDraft draft = draftOf("item-1", "rapat jam 3");
        EXPECT_EQ(f.drafts.keep(draft), c.kept);
        for (int folder = 0; folder < 3; ++folder)
            EXPECT_EQ(f.holds(folder, draft), folder == c.folder) << folder;
        EXPECT_EQ(EditorDrafts(f.paths, f.console).all(),
                  c.kept == TextKeeping::nowhere ? std::vector<EditorDraft>{} : std::vector<EditorDraft>{draft});
        if (c.folder == 1) {
            for (const QString& made : {userFolder(f), f.path(1)})
                EXPECT_EQ(QFileInfo(made).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                             QFileDevice::WriteUser | QFileDevice::ExeUser)
                    << made.toStdString();
        }

        // The logout empties the runtime folder; the next start reads what is left.
        ASSERT_TRUE(QDir(f.dir.filePath("runtime")).removeRecursively());
        EXPECT_EQ(EditorDrafts(f.paths, f.console).all(),
                  c.kept == TextKeeping::onDisk ? std::vector<EditorDraft>{draft} : std::vector<EditorDraft>{});
    }
}

// A spare folder on a file system kept in memory (a /var/tmp made a tmpfs) is told as lasting no
// longer than the runtime folder, so a quit over text kept there is held as over any in memory.
TEST(EditorDrafts, ASpareFolderInMemoryLastsNoLongerThanTheRuntimeFolder) {
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    EXPECT_EQ(EditorDrafts::spareFolder(app.path(), app.path(), ::getuid()).keeps(), TextKeeping::onDisk);
    if (QStorageInfo(QStringLiteral("/dev/shm")).fileSystemType() != "tmpfs")
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    EXPECT_EQ(EditorDrafts::spareFolder(app.path(), QStringLiteral("/dev/shm"), ::getuid()).keeps(),
              TextKeeping::untilLogout);
}
