// Changes a sync dropped unsent (a comparison after a recovery found them to change nothing) stay
// dropped where an older copy of the file is put back: sent then, they would go after later
// changes the Host PC took. Their ids are never given out again either.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/database.h"
#include "quillet/repository.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

std::vector<std::int64_t> outboxIds(QuilletDatabase& db) {
    std::vector<std::int64_t> ids;
    for (const auto& row : db.query("SELECT id FROM sync_outbox ORDER BY id")) ids.push_back(row.intOrZero("id"));
    return ids;
}

void addItem(QuilletRepository& repo, const std::string& title) {
    repo.createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal, "");
}

TEST(SentOutboxMark, ChangesASyncDroppedStayDroppedInACopyPutBack) {
    const struct Case {
        const char* name;
        // Items made after the copy was taken, before the sync that drops one change.
        int madeAfterCopy;
        // Which waiting change the sync drops, counted from the last.
        std::size_t droppedFromLast;
    } cases[] = {
        {"a change the copy holds", 0, 1},
        {"a change made after the copy", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        std::vector<std::int64_t> inCopy;
        std::vector<std::int64_t> all;
        std::int64_t dropped = 0;
        {
            auto db = std::make_shared<QuilletDatabase>(path);
            QuilletRepository repo(db);
            for (const char* title : {"satu", "dua", "tiga"}) addItem(repo, title);
            inCopy = outboxIds(*db);
        }
        fs::copy_file(path, dir / "copy.db");
        {
            auto db = std::make_shared<QuilletDatabase>(path);
            QuilletRepository repo(db);
            for (int i = 0; i < c.madeAfterCopy; ++i) addItem(repo, "baru " + std::to_string(i));
            all = outboxIds(*db);
            dropped = all[all.size() - 1 - c.droppedFromLast];
            db->execute("DELETE FROM sync_outbox WHERE id = ?", {dropped});
            ASSERT_TRUE(db->keepOutboxIdsDropped({dropped}));
        }
        for (const char* companion : {"-wal", "-shm"}) fs::remove(path + companion);
        fs::copy_file(dir / "copy.db", path, fs::copy_options::overwrite_existing);

        auto db = std::make_shared<QuilletDatabase>(path);
        QuilletRepository repo(db);
        std::vector<std::int64_t> expected = inCopy;
        std::erase(expected, dropped);
        EXPECT_EQ(outboxIds(*db), expected);
        // A change made now takes an id none before had, the dropped one least of all.
        addItem(repo, "sesudah");
        const std::vector<std::int64_t> now = outboxIds(*db);
        EXPECT_GT(now.back(), std::max(all.back(), dropped));
    }
}

} // namespace
} // namespace quillet
