/*
 * Exercises attachment storage in the repository and the sync entries its writes leave behind.
 * Tests add rows through a helper under one shared item, then compare the returned object, the
 * stored row and the outbox. Adding, marking dirty and deleting each queue an entry, while marking
 * uploaded and setting the local cache path are local bookkeeping and queue none. The clock starts
 * at 2026-01-01T00:00:00Z and moves only through advance(), so stamps can be compared as literals.
 */
#include "support/repository_fixture.h"

#include "quillet/database_error.h"

#include <gmock/gmock.h>

namespace quillet {
namespace {

using ::testing::ElementsAre;

class RepositoryAttachments : public testing::RepositoryFixture {
protected:
    // addAttachment throws for an unknown item, so this parent row has to exist before add() runs.
    void SetUp() override {
        db->execute(
            "INSERT INTO items (id, title, created_at, updated_at) VALUES ('item-1', 'Kirim invoice', "
            "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    }

    // The size 2048 and hash "h1" are the starting values later tests compare against. The default
    // cache path is non-empty, which makes a new attachment pending for upload; pass "" for one
    // that has no local copy.
    Attachment add(const std::string& id, const std::string& localCachePath = "/cache/a",
                   const std::optional<std::string>& relPath = std::nullopt) {
        return repo.addAttachment(id, itemId_, "invoice.pdf", relPath, "application/pdf", 2048, "h1",
                                  localCachePath);
    }
    // Keeps the repository's order, so ElementsAre on the result checks the sorting as well as the
    // membership.
    std::vector<std::string> pendingIds() {
        std::vector<std::string> ids;
        for (const auto& a : repo.listPendingUploadAttachments())
            ids.push_back(a.id);
        return ids;
    }

    const std::string itemId_ = "item-1";
};

TEST_F(RepositoryAttachments, AddStoresTheRowAndSendsTheTenKeys) {
    const auto before = outboxCount();
    const auto added = add("a1");

    EXPECT_EQ(added.relPath, "invoice.pdf");
    EXPECT_TRUE(added.dirtyLocal);
    EXPECT_EQ(added.minioKey, "");
    EXPECT_EQ(added.syncedSha256, "");
    EXPECT_EQ(added.serverSeq, 0);
    EXPECT_EQ(added.createdAt, "2026-01-01T00:00:00.000Z");
    // Whole-object equality: what addAttachment returns has to match what a fresh read gives.
    EXPECT_EQ(repo.getAttachment("a1"), added);

    ASSERT_EQ(outboxCount(), before + 1);
    const auto entry = outbox("attachments").back();
    EXPECT_EQ(entry.recordId, "a1");
    EXPECT_EQ(entry.baseServerSeq, 0);
    // The key set is compared exactly, so a local column such as dirty_local or synced_sha256
    // slipping into the payload fails here.
    EXPECT_EQ(entry.keys(),
              (std::set<std::string>{"id", "item_id", "file_name", "rel_path", "mime_type", "size_bytes",
                                     "sha256", "minio_key", "created_at", "updated_at"}));
    EXPECT_EQ(entry.payload["size_bytes"], 2048);
    EXPECT_EQ(entry.payload["minio_key"], "");
}

TEST_F(RepositoryAttachments, RelativePathFallsBackToTheFileNameOnlyWhenBlank) {
    struct Case {
        std::optional<std::string> relPath;
        std::string stored;
    };
    // U+2028 counts as blank along with spaces, tabs and newlines. A path with any visible text is
    // stored untrimmed, outer spaces included.
    const std::vector<Case> cases = {
        {std::nullopt, "invoice.pdf"},
        {"", "invoice.pdf"},
        {" \n\t\u2028", "invoice.pdf"},
        {" docs/invoice.pdf ", " docs/invoice.pdf "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new id for each case (r0 to r3), because adding an id twice throws.
        const std::string id = "r" + std::to_string(n++);
        EXPECT_EQ(add(id, "/cache/x", c.relPath).relPath, c.stored);
        EXPECT_EQ(row("attachments", id).stringOrEmpty("rel_path"), c.stored);
        EXPECT_EQ(outbox("attachments").back().payload["rel_path"], c.stored);
    }
}

TEST_F(RepositoryAttachments, AddForAMissingItemOrADuplicateIdWritesNothing) {
    add("a1");
    const auto before = outboxCount();
    EXPECT_THROW(repo.addAttachment("a2", "no-such-item", "x", std::nullopt, "text/plain", 1, "h", "/c"),
                 QuilletDatabaseError);
    EXPECT_THROW(add("a1"), QuilletDatabaseError);
    EXPECT_EQ(outboxCount(), before);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM attachments"), 1);
}

// An attachment is pending when it is live, has a local copy, and either has no key yet or carries
// the dirty flag. The rows below each break or meet one part of that rule.
TEST_F(RepositoryAttachments, PendingUploadsFollowTheBookkeeping) {
    add("b", "/cache/b");
    add("a", "/cache/a"); // same created_at: ties go by id
    add("no-copy", "");
    add("gone", "/cache/gone");
    repo.deleteAttachment("gone");
    add("uploaded", "/cache/u");
    repo.markAttachmentUploaded("uploaded", "blob/uploaded", "h2");
    // Turning the clock back gives the row added last the earliest created_at, so "older" can lead
    // the list only if sorting goes by time and not by insertion.
    advance(-60);
    add("older", "/cache/o");

    EXPECT_THAT(pendingIds(), ElementsAre("older", "a", "b"));

    // A local copy makes a never-uploaded attachment pending; a local change makes an uploaded one pending.
    repo.setAttachmentLocalCache("no-copy", "/cache/no-copy", std::nullopt);
    // This row has a key, so the dirty flag alone brings it back into the list.
    repo.markAttachmentDirty("uploaded", 10, "h3");
    EXPECT_THAT(pendingIds(), ElementsAre("older", "a", "b", "no-copy", "uploaded"));

    // A conflict answer clears the flag, but a file without a key stays pending.
    repo.clearAttachmentDirty("uploaded");
    // Both rows lose the flag, but "a" still has an empty key and stays listed, while "uploaded"
    // has blob/uploaded and drops out.
    repo.clearAttachmentDirty("a");
    EXPECT_THAT(pendingIds(), ElementsAre("older", "a", "b", "no-copy"));
}

TEST_F(RepositoryAttachments, MarkUploadedRecordsTheHostCopyWithoutAChange) {
    add("a1");
    const auto before = outboxCount();
    // Moves the clock so that a rewritten updated_at would differ from the creation stamp checked
    // below.
    advance(5);
    repo.markAttachmentUploaded("a1", "blob/a1", "h9");
    // An unknown id is ignored without an error.
    repo.markAttachmentUploaded("missing", "k", "h");

    const auto a = *repo.getAttachment("a1");
    EXPECT_EQ(a.minioKey, "blob/a1");
    EXPECT_EQ(a.sha256, "h9");
    EXPECT_EQ(a.syncedSha256, "h9");
    EXPECT_FALSE(a.dirtyLocal);
    EXPECT_EQ(a.updatedAt, "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(outboxCount(), before);
}

TEST_F(RepositoryAttachments, MarkDirtyCarriesTheRowsSequenceAndSkipsTombstones) {
    add("a1");
    add("a2");
    // Clearing the flag by hand means the true value checked later can only come from
    // markAttachmentDirty. The sequence 7 is there to be found again in the outbox entry.
    db->execute("UPDATE attachments SET server_seq = 7, dirty_local = 0 WHERE id = 'a1'");
    repo.deleteAttachment("a2");
    const auto before = outboxCount();
    advance(1);

    repo.markAttachmentDirty("a1", 4096, "h2");
    repo.markAttachmentDirty("a2", 1, "x");
    repo.markAttachmentDirty("missing", 1, "x");

    // Three calls, one entry: the tombstoned and the unknown id add nothing.
    ASSERT_EQ(outboxCount(), before + 1);
    const auto entry = outbox().back();
    EXPECT_EQ(entry.recordId, "a1");
    EXPECT_EQ(entry.baseServerSeq, 7);
    // Only the changed columns travel, plus the id and the new stamp, one second after creation.
    EXPECT_EQ(entry.payload, (nlohmann::json{{"id", "a1"},
                                             {"size_bytes", 4096},
                                             {"sha256", "h2"},
                                             {"updated_at", "2026-01-01T00:00:01.000Z"}}));
    const auto a = *repo.getAttachment("a1");
    EXPECT_TRUE(a.dirtyLocal);
    EXPECT_EQ(a.sizeBytes, 4096);
    // Read from the table because getAttachment hides deleted rows; the hash is still the one from
    // add().
    EXPECT_EQ(row("attachments", "a2").stringOrEmpty("sha256"), "h1");
}

// Without a hash, an empty synced hash is filled from the row's own ("h1") and an existing one
// ("g") is kept. A given hash replaces both, even when it is the empty string, so nullopt and ""
// are not interchangeable.
TEST_F(RepositoryAttachments, LocalCacheWithAndWithoutAHash) {
    add("empty-synced");
    add("has-synced");
    add("blank-hash");
    db->execute("UPDATE attachments SET synced_sha256 = 'g' WHERE id = 'has-synced'");
    const auto before = outboxCount();

    repo.setAttachmentLocalCache("empty-synced", "/c/1", std::nullopt);
    repo.setAttachmentLocalCache("has-synced", "/c/2", std::nullopt);
    repo.setAttachmentLocalCache("blank-hash", "/c/3", "");

    const auto a = *repo.getAttachment("empty-synced");
    EXPECT_EQ(a.localCachePath, "/c/1");
    EXPECT_EQ(a.sha256, "h1");
    EXPECT_EQ(a.syncedSha256, "h1");
    EXPECT_FALSE(a.dirtyLocal);
    EXPECT_EQ(repo.getAttachment("has-synced")->syncedSha256, "g");
    EXPECT_EQ(repo.getAttachment("has-synced")->sha256, "h1");
    EXPECT_EQ(repo.getAttachment("blank-hash")->sha256, "");
    EXPECT_EQ(repo.getAttachment("blank-hash")->syncedSha256, "");
    EXPECT_EQ(outboxCount(), before);
}

TEST_F(RepositoryAttachments, DeletingTwiceRecordsTwoTombstones) {
    add("a1");
    db->execute("UPDATE attachments SET server_seq = 3 WHERE id = 'a1'");
    advance(1);
    repo.deleteAttachment("a1");
    EXPECT_FALSE(repo.getAttachment("a1"));
    // The deleted row still names its file and type.
    const auto gone = repo.getAttachmentIncludingDeleted("a1");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->localCachePath, "/cache/a");
    EXPECT_EQ(gone->mimeType, "application/pdf");
    EXPECT_FALSE(repo.getAttachmentIncludingDeleted("never-stored"));
    advance(1);
    // Deleting a tombstone again moves its deleted_at from second 01 to second 02 and queues
    // another entry; an id that was never stored queues none.
    repo.deleteAttachment("a1");
    repo.deleteAttachment("never-stored");

    const auto entries = outbox("attachments");
    // One entry from add() and one from each delete of a1.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].payload, (nlohmann::json{{"id", "a1"},
                                                  {"deleted_at", "2026-01-01T00:00:01.000Z"},
                                                  {"updated_at", "2026-01-01T00:00:01.000Z"}}));
    EXPECT_EQ(entries[1].baseServerSeq, 3);
    EXPECT_EQ(entries[2].payload["deleted_at"], "2026-01-01T00:00:02.000Z");
    EXPECT_EQ(row("attachments", "a1").stringOrEmpty("deleted_at"), "2026-01-01T00:00:02.000Z");
}

TEST_F(RepositoryAttachments, AnyNonZeroDirtyFlagReadsAsDirty) {
    add("a1");
    // The value 2 tells a test for non-zero apart from a comparison with 1.
    db->execute("UPDATE attachments SET dirty_local = 2 WHERE id = 'a1'");
    EXPECT_TRUE(repo.getAttachment("a1")->dirtyLocal);
}

} // namespace
} // namespace quillet
