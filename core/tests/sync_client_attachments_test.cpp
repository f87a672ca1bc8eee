/*
 * Runs the sync client's attachment work against a fake Host PC: uploads, conflicts, downloads and
 * the freshness check before a file is opened. A test puts bytes in the cache and a row in the
 * database, lets the client act, then compares the row, the files on disk and the requests the
 * host received. The rule behind many of them is that bytes the host has not kept must survive on
 * the device and stay marked as unsent. Tables of cases that need a clean start call startOver()
 * and then SetUp() again, with a host of their own.
 */
#include <algorithm>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "quillet/attachment.h"
#include "quillet/attachment_cache_file.h"
#include "support/raw_http_capture.h"
#include "support/sync_test_fixture.h"
#include "sync_wire.h"

namespace quillet {
namespace {

using nlohmann::json;
using Reply = FakeHostPc::Reply;
namespace fs = std::filesystem;

class SyncClientAttachments : public SyncTestFixture {
protected:
    // Each attachment here belongs to item i1, so it must exist first. Tests also call this by
    // hand after startOver(), which deletes the cache folder along with the database.
    void SetUp() override {
        db->execute("INSERT INTO items (id, title, created_at, updated_at) VALUES ('i1', 'Item', 'c', 'u')");
        fs::create_directories(cache);
    }

    // An attachment with a cached file, as the app adds it.
    Attachment attach(const std::string& id, const std::string& fileName, const std::string& bytes,
                      const std::string& mimeType = "text/plain",
                      std::optional<std::string> relPath = std::nullopt) {
        // The file is written before the row, which then records the length, hash and path of
        // those very bytes. The new attachment counts as pending, so the next upload takes it up.
        const fs::path file = attachmentCachePath(cache, id, fileName);
        EXPECT_TRUE(writeFileAtomically(file, bytes));
        return repo.addAttachment(id, "i1", fileName, relPath, mimeType,
                                  static_cast<std::int64_t>(bytes.size()), wire::sha256Hex(bytes),
                                  file.string());
    }
    static std::string contents(const fs::path& path) { return readFileBytes(path).value_or("<missing>"); }
    // Searches the fixture's whole folder, not just the cache, so that a file written beside the
    // cache is found too. Names that begin with quillet.db are passed over: the database and the
    // files SQLite keeps next to it.
    std::vector<fs::path> cacheFiles() {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder()))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("quillet.db", 0) != 0)
                files.push_back(entry.path());
        return files;
    }
};

TEST_F(SyncClientAttachments, UploadSendsTheBytesWithTheirHeaders) {
    // The empty MIME type is there to be replaced: the request is expected to say
    // application/octet-stream. a2 has a type and sends its own.
    attach("a1", "my file\xC3\xA9.txt", "hello", "", std::nullopt);
    attach("a2", "b.png", "png", "image/png", "photos/b 1.png");
    const auto [uploaded, conflicts] = client(10, "key")->uploadPendingAttachments("iPhone");
    EXPECT_EQ(uploaded, 2);
    EXPECT_EQ(conflicts, 0);

    const auto first = host.requests("PUT", "/api/v1/attachments/a1/blob");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].body, "hello");
    EXPECT_EQ(first[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(first[0].header("X-Device-Label"), "iPhone");
    EXPECT_EQ(first[0].header("X-API-Key"), "key");
    const auto second = host.requests("PUT", "/api/v1/attachments/a2/blob");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].header("Content-Type"), "image/png");

    // A finished upload stores the host's key and the hash of the sent bytes and clears the dirty
    // flag; together these take the attachment off the pending list.
    const auto stored = repo.getAttachment("a1");
    EXPECT_EQ(stored->minioKey, "blob/a1");
    EXPECT_EQ(stored->syncedSha256, wire::sha256Hex("hello"));
    EXPECT_FALSE(stored->dirtyLocal);
    EXPECT_TRUE(repo.listPendingUploadAttachments().empty());
}

TEST_F(SyncClientAttachments, UploadHeadersArePercentEncodedOnTheWire) {
    attach("a1", "my file\xC3\xA9.txt", "hello", "", std::nullopt);
    // Line breaks in the name and in the type try to start a header of their own. The name has
    // them percent-encoded, the type has them removed, so both stay within one header line.
    attach("a2", "b\r\nX-Evil: 1", "png", "image/png\r\nX-Evil: 2", "photos/b 1;.png");
    // The raw request text is compared here, because a parsed header would no longer show how it
    // was encoded.
    RawHttpCapture capture;
    QuilletSyncClient client(repo, capture.baseURL(), "", cache, 10);
    EXPECT_EQ(client.uploadPendingAttachments("my phone").first, 2);
    // Each upload first asks whether the Host PC holds the bytes already.
    std::vector<std::string> heads;
    for (const auto& head : capture.requestHeads())
        if (head.rfind("PUT ", 0) == 0) heads.push_back(head);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NE(heads[0].find("\r\nX-File-Name: my%20file%C3%A9.txt\r\n"), std::string::npos) << heads[0];
    // a1 has no relative path, so its file name is sent in that place. In a2's path below, the
    // space and the semicolon are encoded while the slash stays as it is.
    EXPECT_NE(heads[0].find("\r\nX-Rel-Path: my%20file%C3%A9.txt\r\n"), std::string::npos) << heads[0];
    EXPECT_NE(heads[0].find("\r\nX-Device-Label: my%20phone\r\n"), std::string::npos) << heads[0];
    // The attachment was never synced, so there is no base hash to name; the header is still sent,
    // with an empty value. The optional space allows for either way of writing that.
    EXPECT_TRUE(std::regex_search(heads[0], std::regex("\r\nX-Base-Sha256: ?\r\n"))) << heads[0];
    EXPECT_NE(heads[1].find("\r\nX-File-Name: b%0D%0AX-Evil:%201\r\n"), std::string::npos) << heads[1];
    EXPECT_NE(heads[1].find("\r\nX-Rel-Path: photos/b%201%3B.png\r\n"), std::string::npos) << heads[1];
    EXPECT_NE(heads[1].find("\r\nContent-Type: image/pngX-Evil: 2\r\n"), std::string::npos) << heads[1];
    EXPECT_EQ(heads[1].find("\r\nX-Evil"), std::string::npos) << heads[1];
}

TEST_F(SyncClientAttachments, UploadSkipsWhatItCannotSendAndKeepsItPending) {
    attach("gone", "g.txt", "x");
    // The row still points at this file, so the upload finds nothing to read and must send no
    // request for it.
    fs::remove(cache / "gone_g.txt");
    attach("fails", "f.txt", "y");
    attach("created", "c.txt", "z");
    // A refusal from the host must leave its attachment pending without ending the run, while a
    // 201 counts as success. Of the three, one is uploaded and two remain.
    host.script("PUT", "/api/v1/attachments/fails/blob", Reply::answer(500, "{}"));
    host.script("PUT", "/api/v1/attachments/created/blob", Reply::answer(201));

    const auto [uploaded, conflicts] = client()->uploadPendingAttachments("iPhone");
    EXPECT_EQ(uploaded, 1);
    EXPECT_EQ(conflicts, 0);
    EXPECT_TRUE(host.requests("PUT", "/api/v1/attachments/gone/blob").empty());
    EXPECT_EQ(repo.getAttachment("created")->minioKey, "blob/created");
    EXPECT_EQ(repo.listPendingUploadAttachments().size(), 2u);
}

TEST_F(SyncClientAttachments, ConflictKeepsTheDeviceBytesInACopyAndTakesTheHostVersion) {
    struct Case {
        const char* copyName;
        const char* expectedFile;
    } cases[] = {
        {"../../x", "c1_.._.._x"},
        {"a/b.txt", "c1_a_b.txt"},
        {"notes (conflict).txt", "c1_notes (conflict).txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyName);
        startOver();
        SetUp();
        FakeHostPc fresh;
        const Attachment mine = attach("a1", "notes.txt", "device version");
        fresh.putRecord("attachments",
                        {{"id", "a1"}, {"item_id", "i1"}, {"file_name", "notes.txt"}, {"created_at", "c"}});
        // The host now holds other bytes than the device for a1, which was never synced, so the
        // upload is answered as a conflict.
        fresh.putBlob("a1", "host version");
        fresh.setNextConflictCopy("c1", c.copyName);

        QuilletSyncClient client(repo, fresh.baseURL(), "", cache, 10);
        const auto [uploaded, conflicts] = client.uploadPendingAttachments("iPhone");
        EXPECT_EQ(uploaded, 0);
        EXPECT_EQ(conflicts, 1);

        const fs::path copyFile = cache / c.expectedFile;
        // The device's bytes move to the copy's file and the host's bytes take the original's
        // place. Both rows end clean, each with the hash of its own file, so neither is uploaded
        // again.
        EXPECT_EQ(contents(copyFile), "device version");
        const auto copy = repo.getAttachment("c1");
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->localCachePath, copyFile.string());
        EXPECT_EQ(copy->syncedSha256, wire::sha256Hex("device version"));
        EXPECT_FALSE(copy->dirtyLocal);

        EXPECT_EQ(contents(mine.localCachePath), "host version");
        const auto original = repo.getAttachment("a1");
        EXPECT_FALSE(original->dirtyLocal);
        EXPECT_EQ(original->syncedSha256, wire::sha256Hex("host version"));
        for (const auto& file : cacheFiles())
            EXPECT_EQ(file.parent_path(), cache) << file;
    }
}

// The Host PC keeps this device's edit as a conflict copy, but its own version cannot be fetched
// then: the local file still holds the edit the copy keeps. Opened later, on line or off, it is no
// new edit of this device's, and the edit stays one copy.
TEST_F(SyncClientAttachments, AnEditKeptAsACopyIsNoNewEditWhileTheHostVersionWaits) {
    for (const bool offlineFirst : {false, true}) {
        SCOPED_TRACE(offlineFirst ? "opened offline first" : "opened on line");
        startOver();
        SetUp();
        FakeHostPc fresh(HostPcModel::Options{.conflictRestatesOriginal = true});
        const Attachment mine = attach("a1", "notes.txt", "first");
        // The first run gives both sides the same bytes. Only then is each side edited, so that
        // the next run meets a true conflict and not a first upload.
        ASSERT_TRUE(QuilletSyncClient(repo, fresh.baseURL(), "", cache, 10).syncOnce().ok);
        fresh.putBlob("a1", "edited there");
        ASSERT_TRUE(writeFileAtomically(mine.localCachePath, "edited here"));
        // The hash and the length, 11 bytes for "edited here", are recorded as the app would after
        // an edit; this is what makes the file pending again.
        repo.markAttachmentDirty("a1", 11, wire::sha256Hex("edited here"));
        // The upload's conflict is settled, but fetching the host's version fails this once. The
        // row and the copy exist while the file still has the old edit, which is the state under
        // test.
        fresh.script("GET", "/api/v1/attachments/a1/blob", Reply::answer(503, R"({"detail":"busy"})"));
        QuilletSyncClient client(repo, fresh.baseURL(), "", cache, 10);
        EXPECT_TRUE(client.syncOnce().ok);
        ASSERT_TRUE(repo.getAttachment("conflict-1"));
        ASSERT_EQ(contents(mine.localCachePath), "edited here");

        if (offlineFirst) {
            // Nothing listens on this port, so the client has to decide from the local file and
            // row alone.
            QuilletSyncClient offline(repo, "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()), "", cache, 10);
            const auto shown = offline.ensureLatestAttachment(*repo.getAttachment("a1"));
            ASSERT_TRUE(shown);
            EXPECT_EQ(contents(*shown), "edited here");
            // Were the file taken for a new edit here, the next run would upload it and the host
            // would keep a second copy of the same bytes.
            EXPECT_FALSE(repo.getAttachment("a1")->dirtyLocal);
        }
        // With the host answering again, its version may replace the local file, since the edit is
        // kept in the copy.
        const auto shown = client.ensureLatestAttachment(*repo.getAttachment("a1"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(contents(*shown), "edited there");
        EXPECT_TRUE(client.syncOnce().ok);

        std::vector<std::string> files;
        for (const auto& record : fresh.records("attachments"))
            files.push_back(record.value("file_name", "") + ": " + fresh.blob(record.value("id", "")).value_or(""));
        // Sorting makes the comparison independent of the host's order. The conflict copy comes
        // first because a space sorts before a colon. Exactly two entries show that the edit was
        // kept once.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"notes.txt (conflict): edited here", "notes.txt: edited there"}));
        EXPECT_FALSE(repo.getAttachment("a1")->dirtyLocal);
    }
}

TEST_F(SyncClientAttachments, ConflictWithoutAUsableCopyKeepsTheLocalFileDirty) {
    // Each reply reports a conflict but gives no copy that could hold the device's bytes: none at
    // all, one without an id, one for an item that does not exist, or one with the original's own
    // id.
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"no copy named",
         R"({"conflict":true,"original_attachment":{"id":"a1","item_id":"i1","file_name":"n.txt"}})"},
        {"copy without id", R"({"conflict":true,"conflict_attachment":{"file_name":"x"},
            "original_attachment":{"id":"a1","item_id":"i1","file_name":"n.txt"}})"},
        {"copy of an unknown item", R"({"conflict":true,"conflict_attachment":{"id":"c9","item_id":"nope",
            "file_name":"x"},"original_attachment":{"id":"a1","item_id":"i1","file_name":"n.txt"}})"},
        {"copy named like the original", R"({"conflict":true,"conflict_attachment":{"id":"a1","item_id":"i1",
            "file_name":"n.txt"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        SetUp();
        FakeHostPc fresh;
        const Attachment mine = attach("a1", "n.txt", "unsynced bytes");
        fresh.putBlob("a1", "host bytes");
        fresh.script("PUT", "/api/v1/attachments/a1/blob", Reply::answer(200, c.reply));
        QuilletSyncClient client(repo, fresh.baseURL(), "", cache, 10);
        // The conflict is counted even so. As the local file may be the only place with these
        // bytes, it is not overwritten, no host version is fetched and the attachment stays
        // pending.
        EXPECT_EQ(client.uploadPendingAttachments("iPhone").second, 1);
        EXPECT_EQ(contents(mine.localCachePath), "unsynced bytes");
        EXPECT_TRUE(repo.getAttachment("a1")->dirtyLocal);
        // One file in all means that no half-made copy was left in the cache.
        EXPECT_EQ(cacheFiles().size(), 1u);
        EXPECT_TRUE(fresh.requests("GET", "/api/v1/attachments/a1/blob").empty());
    }
}

TEST_F(SyncClientAttachments, ConflictCopyNamingAnotherAttachmentIsNoCopy) {
    // a2 has local edits the Host PC has not seen; a reply to a1's upload names it as a1's copy.
    const Attachment mine = attach("a1", "n.txt", "a1 bytes");
    const Attachment other = attach("a2", "o.txt", "a2 unsynced bytes");
    host.script("PUT", "/api/v1/attachments/a1/blob",
                Reply::answer(200, R"({"conflict":true,"conflict_attachment":{"id":"a2","item_id":"i1",
                    "file_name":"o.txt"},"original_attachment":{"id":"a1","item_id":"i1","file_name":"n.txt"}})"));
    // One conflict for a1 and one upload for a2: the reply to the first must not change the
    // second's file or clear its dirty flag.
    const auto [uploaded, conflicts] = client()->uploadPendingAttachments("iPhone");
    EXPECT_EQ(conflicts, 1);
    EXPECT_EQ(uploaded, 1);
    EXPECT_EQ(contents(other.localCachePath), "a2 unsynced bytes");
    EXPECT_EQ(contents(mine.localCachePath), "a1 bytes");
    EXPECT_TRUE(repo.getAttachment("a1")->dirtyLocal);
    const auto sent = host.requests("PUT", "/api/v1/attachments/a2/blob");
    ASSERT_EQ(sent.size(), 1u);
    // Had a2 been taken for the copy, a1's bytes would have replaced these before or instead of
    // the upload.
    EXPECT_EQ(sent[0].body, "a2 unsynced bytes");
}

TEST_F(SyncClientAttachments, IdentifiersStayOnePathSegment) {
    struct Case {
        // A slash inside an id is sent as %2F, so ../x becomes ..%2Fx and stays one segment. The
        // ids "." and ".." have no slash to encode and would be read as steps in the path, so no
        // request may go out.
        std::string id;
        std::optional<std::string> target; // none: nothing is sent
    } cases[] = {
        {"../x", "/api/v1/attachments/..%2Fx/blob"},
        {"a/../../health", "/api/v1/attachments/a%2F..%2F..%2Fhealth/blob"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {wire::sha256Hex("x"), "/api/v1/attachments/" + wire::sha256Hex("x") + "/blob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        FakeHostPc fresh;
        db->execute("INSERT OR IGNORE INTO attachments (id, item_id, file_name, created_at, updated_at) "
                    "VALUES (?, 'i1', 'f', 'c', 'u')",
                    {c.id});
        QuilletSyncClient client(repo, fresh.baseURL(), "", cache, 10);
        // The host has no such blob, so the download's result is of no interest; only the target
        // it asked for is checked.
        client.downloadAttachment(*repo.getAttachment(c.id));
        const auto sent = fresh.requests();
        if (!c.target) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].target, *c.target);
    }
}

TEST_F(SyncClientAttachments, LongFileNamesStillLandInTheCache) {
    // 4,000 bytes of name: far past what one file name may hold.
    std::string name;
    // The loop stops at 3996 bytes and the extension adds four, which makes 4000. Common file
    // systems allow 255 bytes for one name.
    while (name.size() < 3996)
        name += "æ"; // a CJK character, three bytes
    name += ".pdf";
    db->execute("INSERT INTO attachments (id, item_id, file_name, created_at, updated_at) "
                "VALUES ('a1', 'i1', ?, 'c', 'u')",
                {name});
    host.putBlob("a1", "pdf bytes");
    const auto file = client()->downloadAttachment(*repo.getAttachment("a1"));
    ASSERT_TRUE(file);
    EXPECT_EQ(contents(*file), "pdf bytes");
    EXPECT_EQ(file->parent_path(), cache);
    // Only the name on disk is shortened. The row keeps the full file name and records the path
    // really used, so the file can be found again.
    EXPECT_EQ(repo.getAttachment("a1")->fileName, name);
    EXPECT_EQ(repo.getAttachment("a1")->localCachePath, file->string());
}

TEST_F(SyncClientAttachments, DownloadWritesTheCacheFileAndRecordsIt) {
    attach("a1", "dir/name.txt", "old");
    host.putBlob("a1", "new bytes");
    // A copy of the record, so changing its id further down does not touch the row.
    Attachment attachment = *repo.getAttachment("a1");
    const auto file = client()->downloadAttachment(attachment);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, cache / "a1_dir_name.txt");
    EXPECT_EQ(contents(*file), "new bytes");
    EXPECT_EQ(repo.getAttachment("a1")->syncedSha256, wire::sha256Hex("new bytes"));

    // The host has no blob under this id. A failed download gives no file, as does a client
    // without a host address below.
    attachment.id = "missing";
    EXPECT_FALSE(client()->downloadAttachment(attachment));
    QuilletSyncClient noHost(repo, "", "", cache, 10);
    EXPECT_FALSE(noHost.downloadAttachment(attachment));
}

TEST_F(SyncClientAttachments, DownloadedNamesFromTheHostStayInTheCacheFolder) {
    // Both the id and the file name go into the cache file's name, so both try to climb out of the
    // folder here.
    for (const char* id : {"../../etc", "a/../../b"}) {
        SCOPED_TRACE(id);
        db->execute("INSERT INTO attachments (id, item_id, file_name, created_at, updated_at) VALUES (?, "
                    "'i1', '..', 'c', 'u')",
                    {std::string(id)});
        host.putBlob(id, "bytes");
        const auto attachment = repo.getAttachment(id);
        ASSERT_TRUE(attachment);
        const auto file = client()->downloadAttachment(*attachment);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->parent_path(), cache);
    }
    // Looks at the files themselves as well, in case one was written somewhere other than the path
    // returned.
    for (const auto& file : cacheFiles())
        EXPECT_EQ(file.parent_path(), cache) << file;
}

TEST_F(SyncClientAttachments, FreshnessCheckDownloadsOnlyWhenNeeded) {
    struct Case {
        const char* name;
        bool dirty;
        bool fileThere;
        std::optional<std::string> hostBytes; // none: the Host PC does not have the blob
        bool reachable;
        std::optional<std::string> expected; // contents of the file given, none for no file
        bool downloads;
        // The bytes last synced, where they are not the local file's and no edit was recorded.
        const char* synced = nullptr;
        bool dirtyAfter = false;
    } cases[] = {
        {"dirty file wins without asking", true, true, "host", true, "local", false},
        {"same hash", false, true, "local", true, "local", false},
        {"newer on the host", false, true, "host", true, "host", true},
        {"host lacks it", false, true, std::nullopt, true, "local", false},
        {"no local file", false, false, "host", true, "host", true},
        {"unreachable with a clean file", false, true, "host", false, "local", false},
        {"unreachable without a file", false, false, "host", false, std::nullopt, false},
        // A commit lost to a crash or a recovery: the bytes hold the only trace of what it recorded.
        {"an edit whose record was lost", false, true, "old", true, "local", false, "old", true},
        {"an edit whose record was lost, the host moved on", false, true, "host", true, "local", false, "old", true},
        {"an edit whose record was lost, unreachable", false, true, "old", false, "local", false, "old", true},
        {"a download whose record was lost", false, true, "local", true, "local", false, "old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        SetUp();
        FakeHostPc fresh;
        const Attachment mine = attach("a1", "f.txt", "local");
        if (!c.dirty) repo.clearAttachmentDirty("a1");
        if (c.synced) {
            // Sets both hashes back to the earlier bytes, as if the later commit had never been
            // made. Clearing the outbox then lets the count below show only what the check itself
            // queues.
            db->execute("UPDATE attachments SET sha256 = ?1, synced_sha256 = ?1 WHERE id = 'a1'",
                        {wire::sha256Hex(c.synced)});
            db->execute("DELETE FROM sync_outbox");
        }
        if (!c.fileThere) fs::remove(mine.localCachePath);
        if (c.hostBytes) fresh.putBlob("a1", *c.hostBytes);
        const std::string base =
            c.reachable ? fresh.baseURL() : "http://127.0.0.1:" + std::to_string(unusedLoopbackPort());
        QuilletSyncClient client(repo, base, "", cache, 10);
        // The record passed in is the one attach() returned, from before the row was changed; what
        // the case sets up is in the database.
        const auto file = client.ensureLatestAttachment(mine);
        if (c.expected) {
            ASSERT_TRUE(file);
            EXPECT_EQ(contents(*file), *c.expected);
        } else {
            EXPECT_FALSE(file);
        }
        // Only fetches of the bytes are counted, as a clean file may still cost a request that
        // asks for the host's hash.
        EXPECT_EQ(fresh.requests("GET", "/api/v1/attachments/a1/blob").size(), c.downloads ? 1u : 0u);
        if (c.dirty) {
            EXPECT_TRUE(fresh.requests().empty());
        }
        if (c.synced) {
            const auto stored = repo.getAttachment("a1");
            EXPECT_EQ(stored->dirtyLocal, c.dirtyAfter);
            // Whether edit or download, the row must end with the hash of the bytes on disk; only
            // an edit also leaves an outbox entry to be sent.
            EXPECT_EQ(stored->sha256, wire::sha256Hex("local"));
            EXPECT_EQ(repo.outboxCount(), c.dirtyAfter ? 1 : 0);
        }
    }

    // Without a host only a clean local file is given.
    const Attachment mine = attach("a2", "g.txt", "local");
    QuilletSyncClient noHost(repo, "", "", cache, 10);
    EXPECT_EQ(noHost.ensureLatestAttachment(mine), fs::path(mine.localCachePath));
    // With no host to fetch from, a missing file cannot be replaced, so none is given.
    fs::remove(mine.localCachePath);
    EXPECT_FALSE(noHost.ensureLatestAttachment(mine));
}

TEST_F(SyncClientAttachments, ASyncRunCountsFilesAndConflicts) {
    // Item i1 was inserted by plain SQL and adds no outbox entry, so just the two attachments are
    // pushed as records.
    attach("a1", "one.txt", "1");
    attach("a2", "two.txt", "2");
    host.putRecord("attachments",
                   {{"id", "a2"}, {"item_id", "i1"}, {"file_name", "two.txt"}, {"created_at", "c"}});
    host.putBlob("a2", "other");
    // The pull brings nothing, so the change reported below comes from the run's other steps.
    host.script("GET", "/api/v1/sync/pull", Reply::answer(200, R"({"changes":[]})"));
    const SyncResult result = client()->syncOnce();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.pushed, 2 + 1); // two outbox entries, one file
    EXPECT_EQ(result.conflicts, 2);  // a2's record and a2's bytes changed on the Host PC
    EXPECT_TRUE(result.dataChanged);
    // The fixture's clock stands at midnight UTC, which is 07:00 in Jakarta, and the text uses
    // that local time.
    EXPECT_EQ(result.statusText, "Synced \u00b7 07:00 (2 conflicts)");
    EXPECT_TRUE(repo.getAttachment("conflict-1"));
}

} // namespace
} // namespace quillet
