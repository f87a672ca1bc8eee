// A power cut, a dead battery or a crash of the system puts a file back to its last sync to disk:
// commits SQLite had taken but the disk had not are gone, and nothing in the file shows it. A
// restored backup does the same by hand. Either way, what the Host PC was told before must not be
// told again as something else, and each edit is kept once.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "quillet/attachment.h"
#include "quillet/attachment_cache_file.h"
#include "quillet/database.h"
#include "quillet/repository.h"
#include "quillet/sync_client.h"
#include "support/host_pc_model.h"
#include "support/in_process_host.h"
#include "support/power_cut_disk.h"
#include "support/temp_dir.h"
#include "sync_wire.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::InProcessHost;
using testing::PowerCutDisk;
using testing::TempDir;

constexpr const char* hostURL = "http://host-pc.test:8000";
constexpr Instant start = 1767225600.0;

struct Form {
    const char* name;
    HostPcModel::Options options;
};

// Both ways a Host PC may answer an outbox id it took before, and both ways it may hand out
// changes, one of them in pages of two.
const std::vector<Form>& forms() {
    static const std::vector<Form> all{
        {"latest records, first acknowledgement again",
         {.pullForm = HostPcModel::PullForm::latestRecords, .oncePerOutboxId = true, .conflictRestatesOriginal = true}},
        {"latest records, applied again", {.pullForm = HostPcModel::PullForm::latestRecords}},
        {"change log in pages of two, first acknowledgement again",
         {.pullForm = HostPcModel::PullForm::changeLog, .oncePerOutboxId = true, .pageCap = 2}},
        {"change log, applied again",
         {.pullForm = HostPcModel::PullForm::changeLog, .conflictRestatesOriginal = true}},
    };
    return all;
}

// Two computers and the Host PC, on a disk whose power can be cut.
class World {
public:
    struct Device {
        fs::path folder;
        fs::path cache;
        Clock clock;
        std::shared_ptr<QuilletDatabase> db;
        std::unique_ptr<QuilletRepository> repo;
    };

    World(PowerCutDisk& disk, const HostPcModel::Options& options) : disk_(disk), host(options) {
        for (int i = 0; i < 2; ++i) {
            Device& d = devices_[i];
            d.folder = dir_ / ("device" + std::to_string(i));
            d.cache = d.folder / "attachments_cache";
            fs::create_directories(d.cache);
            auto bits = std::make_shared<std::mt19937_64>(1000 + i);
            d.clock.now = [time = time_] { return *time; };
            d.clock.timeZone = Clock::fixed(start, "Asia/Jakarta").timeZone;
            d.clock.randomBytes = [bits](unsigned char* bytes, std::size_t count) {
                for (std::size_t k = 0; k < count; ++k) bytes[k] = static_cast<unsigned char>((*bits)() & 0xFF);
            };
            open(d);
        }
    }
    ~World() {
        for (Device& d : devices_) close(d);
    }

    Device& a() { return devices_[0]; }
    Device& b() { return devices_[1]; }

    SyncResult sync(Device& d) {
        *time_ += 30;
        return client(d)->syncOnce();
    }
    // The file as the app shows it, through the freshness check.
    std::optional<fs::path> open(Device& d, const std::string& attachmentId) {
        *time_ += 30;
        const auto stored = d.repo->getAttachment(attachmentId);
        if (!stored) return std::nullopt;
        return client(d)->ensureLatestAttachment(*stored);
    }

    // The power goes: the device's files are as their last sync to disk left them; renames into
    // folders not synced since gone, or, with `renamesKept`, written out by the file system already.
    void cut(Device& d, bool renamesKept = false) {
        disk_.powerOff(d.folder);
        close(d);
        disk_.cut(d.folder, renamesKept);
        open(d);
    }
    // The power goes right after the device's `n`th commit from now; the rest of what runs then
    // fails, as on a machine that is off. cutIfOff() ends it.
    void powerOffAfterCommit(Device& d, int n) {
        disk_.onCommit(d.folder, [this, folder = d.folder, n, count = std::make_shared<int>(0)] {
            if (++*count == n) disk_.powerOff(folder);
        });
    }
    int commitsDuring(Device& d, const std::function<void()>& run) {
        int commits = 0;
        disk_.onCommit(d.folder, [&commits] { ++commits; });
        run();
        disk_.onCommit(d.folder, {});
        return commits;
    }
    bool cutIfOff(Device& d, bool renamesKept = false) {
        disk_.onCommit(d.folder, {});
        if (!disk_.isOff(d.folder)) return false;
        close(d);
        disk_.cut(d.folder, renamesKept);
        open(d);
        return true;
    }

    // The app is closed and its file copied aside (with everything beside it, or alone), then the
    // copy put back in its place.
    void backUp(Device& d, bool wholeFolder = false) {
        close(d);
        fs::remove_all(dir_ / "backup");
        fs::create_directories(dir_ / "backup");
        for (const auto& entry : fs::directory_iterator(d.folder))
            if (entry.path().filename() == "quillet.db" ||
                (wholeFolder && entry.path().filename().string().starts_with("quillet.db")))
                fs::copy_file(entry.path(), dir_ / "backup" / entry.path().filename());
        open(d);
    }
    void restoreBackup(Device& d) {
        close(d);
        for (const auto& entry : fs::directory_iterator(dir_ / "backup"))
            fs::copy_file(entry.path(), d.folder / entry.path().filename(), fs::copy_options::overwrite_existing);
        for (const char* companion : {"-wal", "-shm"})
            fs::remove(d.folder / (std::string("quillet.db") + companion));
        disk_.forget(d.folder);
        open(d);
    }

    // A file added to an item, as the app adds one.
    void attach(Device& d, const std::string& id, const std::string& itemId, const std::string& bytes) {
        const fs::path file = attachmentCachePath(d.cache, id, "notes.txt");
        ASSERT_TRUE(writeFileAtomically(file, bytes));
        d.repo->addAttachment(id, itemId, "notes.txt", std::nullopt, "text/plain",
                              static_cast<std::int64_t>(bytes.size()), wire::sha256Hex(bytes), file.string());
    }
    // The user edits the file's bytes.
    void edit(Device& d, const std::string& id, const std::string& bytes) {
        const auto stored = d.repo->getAttachment(id);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(writeFileAtomically(stored->localCachePath, bytes));
        d.repo->markAttachmentDirty(id, static_cast<std::int64_t>(bytes.size()), wire::sha256Hex(bytes));
    }

    // Every device synced until nothing moves, and every file opened, as a user going on would.
    void settle() {
        for (int round = 0; round < 3; ++round)
            for (Device& d : devices_) {
                sync(d);
                for (const auto& row : d.db->query("SELECT id FROM attachments WHERE deleted_at IS NULL ORDER BY id"))
                    open(d, row.stringOrEmpty("id"));
            }
    }

    // What a user sees of the items and files, on the Host PC and on each device.
    std::string shownByHost() const {
        std::ostringstream out;
        for (const json& item : host.records("items"))
            out << "item " << item.value("id", "") << " " << item.value("title", "") << " | "
                << item.value("body_md", "") << " | " << item.value("status", "") << " "
                << item.value("priority", "") << (removed(item) ? " removed" : "") << "\n";
        for (const json& file : host.records("attachments")) {
            if (removed(file)) continue;
            const auto bytes = host.blob(file.value("id", ""));
            out << "file " << file.value("id", "") << " " << file.value("file_name", "") << " "
                << file.value("size_bytes", -1) << " " << (bytes ? *bytes : "(no bytes)") << "\n";
        }
        return out.str();
    }
    std::string shownBy(Device& d) {
        std::ostringstream out;
        for (const auto& row :
             d.db->query("SELECT id, title, body_md, status, priority, deleted_at FROM items ORDER BY id"))
            out << "item " << row.stringOrEmpty("id") << " " << row.stringOrEmpty("title") << " | "
                << row.stringOrEmpty("body_md") << " | " << row.stringOrEmpty("status") << " "
                << row.stringOrEmpty("priority") << (row.stringOrEmpty("deleted_at").empty() ? "" : " removed")
                << "\n";
        for (const auto& row : d.db->query(
                 "SELECT id, file_name, size_bytes, local_cache_path FROM attachments WHERE deleted_at IS NULL "
                 "ORDER BY id"))
            out << "file " << row.stringOrEmpty("id") << " " << row.stringOrEmpty("file_name") << " "
                << row.intOrZero("size_bytes") << " " << readFileBytes(row.stringOrEmpty("local_cache_path")).value_or("(no bytes)") << "\n";
        return out.str();
    }
    // The Host PC and both devices show the same, and every device has sent all it had.
    void expectAllAgree() {
        const std::string hostView = shownByHost();
        EXPECT_EQ(shownBy(a()), hostView);
        EXPECT_EQ(shownBy(b()), hostView);
        EXPECT_EQ(a().repo->outboxCount(), 0);
        EXPECT_EQ(b().repo->outboxCount(), 0);
    }
    std::vector<std::string> hostTitles() const {
        std::vector<std::string> titles;
        for (const json& item : host.records("items"))
            if (!removed(item)) titles.push_back(item.value("title", ""));
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    std::vector<std::string> hostFiles() const {
        std::vector<std::string> files;
        for (const json& file : host.records("attachments"))
            if (!removed(file)) files.push_back(file.value("file_name", "") + ": " + host.blob(file.value("id", "")).value_or(""));
        std::sort(files.begin(), files.end());
        return files;
    }

    bool reachable = true;
    bool filesReachable = true;

private:
    static bool removed(const json& record) {
        return record.contains("deleted_at") && !record["deleted_at"].is_null();
    }
    void open(Device& d) {
        d.db = std::make_shared<QuilletDatabase>((d.folder / "quillet.db").string(), d.clock);
        d.repo = std::make_unique<QuilletRepository>(d.db, d.clock);
    }
    void close(Device& d) {
        d.repo.reset();
        if (d.db) d.db->close();
        d.db.reset();
    }
    std::unique_ptr<QuilletSyncClient> client(Device& d) {
        InProcessHost::Road road{&host,
                                 [this, folder = d.folder](const HttpRequest& request) {
                                     return reachable && !disk_.isOff(folder) &&
                                            (filesReachable || request.url.find("/attachments/") == std::string::npos);
                                 },
                                 {}};
        return std::make_unique<QuilletSyncClient>(*d.repo, hostURL, "", d.cache,
                                                   std::make_unique<InProcessHost>(std::move(road)));
    }

    PowerCutDisk& disk_;
    TempDir dir_;
    std::shared_ptr<Instant> time_ = std::make_shared<Instant>(start);
    Device devices_[2];

public:
    HostPcModel host;
};

// Item ids as the devices read them back.
std::string itemTitled(World::Device& d, const std::string& title) {
    const auto row = d.db->queryOne("SELECT id FROM items WHERE title = ?", {title});
    return row ? row->stringOrEmpty("id") : "";
}

void editTitle(World::Device& d, const std::string& title, const std::string& to) {
    ItemPatch patch;
    patch.title = to;
    ASSERT_TRUE(d.repo->updateItem(itemTitled(d, title), patch));
}

Item task(World::Device& d, const std::string& title) {
    return d.repo->createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal);
}

class SyncPowerCut : public ::testing::Test {
protected:
    PowerCutDisk disk;
};

TEST_F(SyncPowerCut, WhatTheHostPcWasToldIsNeverToldAgainAsSomethingElse) {
    struct Case {
        const char* name;
        std::function<void(World&)> run;
        // The files every device lists at the end, as name and bytes; none: not looked at.
        std::vector<std::string> files;
        // The titles of the live items the Host PC holds at the end; none: not looked at.
        std::vector<std::string> titles = {};
    };
    // Changes sent after a backup, the backup put back, and changes made then; `wholeFolder`: the
    // mark beside the file went back with it.
    const auto backupPutBack = [](bool wholeFolder) {
        return [wholeFolder](World& w) {
            task(w.a(), "before");
            w.sync(w.a());
            w.backUp(w.a(), wholeFolder);
            for (const char* title : {"one", "two"}) task(w.a(), title);
            editTitle(w.a(), "before", "before edited");
            w.sync(w.a());
            w.restoreBackup(w.a());
            task(w.a(), "after the restore");
            editTitle(w.a(), "before", "edited after the restore");
        };
    };
    // A file made on one computer, synced to both, edited there to its second version, and both
    // synced: the other has heard of the second version, not yet fetched it.
    const auto fileEditedOnA = [](World& w) {
        const Item item = task(w.a(), "with a file");
        w.attach(w.a(), "f1", item.id, "version 1");
        w.settle();
        w.edit(w.a(), "f1", "version 2");
        w.sync(w.a());
        w.sync(w.b());
    };
    const std::vector<Case> cases{
        {"outbox ids acknowledged, then taken back by a cut",
         [](World& w) {
             for (const char* title : {"one", "two", "three"}) task(w.a(), title);
             editTitle(w.a(), "three", "three edited");
             w.sync(w.a());
             w.cut(w.a());
             // Made after the cut: their ids must be new to the Host PC.
             task(w.a(), "four");
             editTitle(w.a(), "one", "one edited");
         },
         {}},
        {"a backup put back after its changes were sent", backupPutBack(false), {}},
        // Nothing beside the file tells that it went back: the Host PC's answers do.
        {"a backup of the whole folder put back after its changes were sent", backupPutBack(true), {}},
        // The copy gives the first change after it the same id each time it starts; the Host PC
        // answers the second change with the first one's acknowledgement, which names its record.
        {"a backup of the whole folder put back, one record changed first after it both times",
         [](World& w) {
             task(w.a(), "shared");
             w.sync(w.a());
             w.backUp(w.a(), true);
             editTitle(w.a(), "shared", "edited before the restore");
             w.sync(w.a());
             w.restoreBackup(w.a());
             editTitle(w.a(), "shared", "edited after the restore");
         },
         {},
         {"edited after the restore"}},
        {"a backup put back after a file's edit went without its bytes",
         [](World& w) {
             const Item item = task(w.a(), "with a file");
             w.attach(w.a(), "f1", item.id, "version 1");
             w.settle();
             w.backUp(w.a());
             w.edit(w.a(), "f1", "edited after the backup");
             // The edit's record goes; its bytes cannot.
             w.filesReachable = false;
             w.sync(w.a());
             w.restoreBackup(w.a());
             // The pull brings the Host PC's record, which names the edit's bytes.
             w.sync(w.a());
             w.filesReachable = true;
             w.reachable = false;
             w.open(w.a(), "f1");
             w.reachable = true;
         },
         {"notes.txt: edited after the backup"}},
        {"an upload the Host PC took, its record taken by a cut",
         [](World& w) {
             const Item item = task(w.a(), "with a file");
             w.attach(w.a(), "f1", item.id, "version 1");
             w.settle();
             w.edit(w.a(), "f1", "version 2");
             w.sync(w.a());
             w.cut(w.a());
         },
         {"notes.txt: version 2"}},
        // The Host PC took the file's first bytes, whose record the cut took: nothing tells they
        // were this device's, so the edit made since goes beside them.
        {"a new file edited before its first upload, the edit's record taken by a cut",
         [](World& w) {
             const Item item = task(w.a(), "with a file");
             w.sync(w.a());
             w.attach(w.a(), "f1", item.id, "first");
             w.sync(w.a());
             w.edit(w.a(), "f1", "edited before it went");
             w.cut(w.a());
         },
         {"notes.txt (conflict): edited before it went", "notes.txt: first"}},
        {"a conflict copy made, its commits taken by a cut",
         [](World& w) {
             const Item item = task(w.a(), "with a file");
             w.attach(w.a(), "f1", item.id, "version 1");
             w.settle();
             w.edit(w.a(), "f1", "edited on a");
             w.edit(w.b(), "f1", "edited on b");
             w.sync(w.a());
             w.sync(w.b());
             w.cut(w.b());
         },
         {"notes.txt (conflict): edited on b", "notes.txt: edited on a"}},
        // The file is in place before the record that names it: a cut that keeps a later commit
        // keeps the rename.
        {"a download whose rename a cut took back, its record on disk",
         [&](World& w) {
             fileEditedOnA(w);
             ASSERT_EQ(readFileBytes(*w.open(w.b(), "f1")), "version 2");
             task(w.b(), "typed after the download");
             w.cut(w.b());
             ASSERT_EQ(itemTitled(w.b(), "typed after the download"), "") << "the cut took nothing back";
             EXPECT_EQ(w.b().repo->getAttachment("f1")->syncedSha256, wire::sha256Hex("version 2"));
             EXPECT_EQ(readFileBytes(w.b().repo->getAttachment("f1")->localCachePath), "version 2");
         },
         {"notes.txt: version 2"}},
        // The download's bytes are the Host PC's whatever a later pull names; the cut comes after
        // the rename, which is on disk, and before the commit that records the file is.
        {"a download's record taken by a cut, the file edited again elsewhere",
         [&](World& w) {
             fileEditedOnA(w);
             w.powerOffAfterCommit(w.b(), 2);
             w.open(w.b(), "f1");
             ASSERT_TRUE(w.cutIfOff(w.b(), true));
             ASSERT_EQ(w.b().repo->getAttachment("f1")->syncedSha256, wire::sha256Hex("version 1"))
                 << "the cut took nothing back";
             ASSERT_EQ(readFileBytes(w.b().repo->getAttachment("f1")->localCachePath), "version 2");
             w.edit(w.a(), "f1", "version 3");
             w.sync(w.a());
             w.sync(w.b());
             const auto shown = w.open(w.b(), "f1");
             ASSERT_TRUE(shown);
             EXPECT_EQ(readFileBytes(*shown), "version 3");
         },
         {"notes.txt: version 3"}},
        {"a download taken by a cut, the file opened offline",
         [&](World& w) {
             fileEditedOnA(w);
             ASSERT_EQ(readFileBytes(*w.open(w.b(), "f1")), "version 2");
             w.cut(w.b());
             w.reachable = false;
             const auto shown = w.open(w.b(), "f1");
             ASSERT_TRUE(shown);
             EXPECT_EQ(readFileBytes(*shown), "version 2");
             EXPECT_FALSE(w.b().repo->getAttachment("f1")->dirtyLocal) << "the Host PC's bytes taken for an edit";
             w.reachable = true;
         },
         {"notes.txt: version 2"}},
    };
    for (const Form& form : forms())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + form.name);
            World world(disk, form.options);
            c.run(world);
            world.settle();
            world.expectAllAgree();
            if (!c.files.empty()) {
                EXPECT_EQ(world.hostFiles(), c.files);
            }
            if (!c.titles.empty()) {
                EXPECT_EQ(world.hostTitles(), c.titles);
            }
        }
}

// The files at every cut point of one sync that pushes, uploads a file and pulls another device's
// changes, put beside those of the same history with no cut: each cut costs nothing but time.
TEST_F(SyncPowerCut, ACutAtAnyCommitOfASyncEndsAsWithoutIt) {
    const auto setUp = [](World& w) {
        const Item item = task(w.a(), "shared");
        w.attach(w.a(), "f1", item.id, "version 1");
        w.settle();
        task(w.a(), "new here");
        task(w.a(), "new here too");
        editTitle(w.a(), "shared", "shared, retitled here");
        w.edit(w.a(), "f1", "version 2");
        ItemPatch done;
        done.status = ItemStatus::done;
        ASSERT_TRUE(w.b().repo->updateItem(item.id, done));
        task(w.b(), "new there");
        w.sync(w.b());
    };
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.name);
        std::string uncut;
        int commits = 0;
        {
            World world(disk, form.options);
            setUp(world);
            commits = world.commitsDuring(world.a(), [&] { EXPECT_TRUE(world.sync(world.a()).ok); });
            world.settle();
            world.expectAllAgree();
            uncut = world.shownByHost();
        }
        ASSERT_GT(commits, 3);
        for (int cutAt = 1; cutAt <= commits; ++cutAt) {
            SCOPED_TRACE("cut after commit " + std::to_string(cutAt));
            World world(disk, form.options);
            setUp(world);
            world.powerOffAfterCommit(world.a(), cutAt);
            world.sync(world.a());
            EXPECT_TRUE(world.cutIfOff(world.a()));
            world.settle();
            world.expectAllAgree();
            EXPECT_EQ(world.shownByHost(), uncut);
        }
    }
}

// A capture does not wait for the disk; a sync puts the log there once before its push and once
// before its files.
TEST_F(SyncPowerCut, OnlyWhatGoesOutWaitsForTheDisk) {
    World world(disk, forms().front().options);
    const int before = disk.logSyncs(world.a().folder);
    for (int i = 0; i < 3; ++i) task(world.a(), "item " + std::to_string(i));
    const Item item = task(world.a(), "with a file");
    world.attach(world.a(), "f1", item.id, "bytes");
    EXPECT_EQ(disk.logSyncs(world.a().folder), before);
    EXPECT_TRUE(world.sync(world.a()).ok);
    EXPECT_EQ(disk.logSyncs(world.a().folder), before + 2);
}

} // namespace
} // namespace quillet
