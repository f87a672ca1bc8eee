/*
 * Tests listing categories and looking them up by name, on a database that starts with six seeded
 * rows. getOrCreateCategory trims and lower-cases the given name, returns the id of a live match,
 * or stores a new row together with its outbox entry. A seeded row starts unknown to the server,
 * so its first use queues the full row, and later uses find it pending and add nothing. The last
 * test shows that category and outbox entry succeed or fail together, also within a caller's
 * transaction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quillet/repository.h"
#include "support/repository_fixture.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;

// 2025-02-03T04:05:06.789Z
constexpr Instant clockNow = 1738555506.789;
// The repository clock as text, expected on rows created during a test but not on the seed.
constexpr const char* clockNowISO = "2025-02-03T04:05:06.789Z";
constexpr const char* devId = "01900000-0000-7000-8000-000000000003";

class RepositoryCategories : public testing::RepositoryFixture {
protected:
    // The seed is stamped an hour before the repository's clock, to tell the two apart.
    RepositoryCategories() : RepositoryFixture(clockNow - 3600) { advance(3600); }

    // Leaves the names in the order listCategories gives, so the sorting is tested too.
    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        for (const Category& category : repo.listCategories())
            names.push_back(category.name);
        return names;
    }
    // Bypasses the repository, so a name is stored exactly as given, capitals included. A non-zero
    // serverSeq marks the row as known to the server, which keeps a lookup from queuing it.
    void insertCategory(const std::string& id, const std::string& name, std::int64_t serverSeq = 0) {
        db->execute("INSERT INTO categories (id, name, created_at, updated_at, server_seq) VALUES (?, ?, "
                    "'t', 't', ?)",
                    {id, name, serverSeq});
    }
};

TEST_F(RepositoryCategories, FreshDatabaseListsTheSeedInNameOrder) {
    const auto categories = repo.listCategories();
    EXPECT_THAT(listedNames(), ElementsAre("dev", "finance", "legal", "meeting", "ops", "personal"));
    EXPECT_EQ(categories[0],
              (Category{devId, "dev", "#38BDF8", {"dev", "api", "bug", "deploy", "code", "pr", "git"}}));
}

// Byte order puts "Z" (0x5A) before "a" (0x61), so Zeta leads; an order that ignores case would
// put it last.
TEST_F(RepositoryCategories, ListSortsByBytesAndSkipsTombstones) {
    insertCategory("c1", "Zeta");
    insertCategory("c2", "alpha");
    db->execute("UPDATE categories SET deleted_at = 't' WHERE name = 'ops'");
    EXPECT_THAT(listedNames(),
                ElementsAre("Zeta", "alpha", "dev", "finance", "legal", "meeting", "personal"));
}

TEST_F(RepositoryCategories, UnreadableKeywordsListAsEmpty) {
    insertCategory("c1", "broken");
    // Valid JSON of the wrong shape: an object where a list is expected has to read as no keywords
    // instead of failing the whole listing.
    db->execute("UPDATE categories SET keywords_json = '{\"not\": \"a list\"}' WHERE id = 'c1'");
    // Index 0 is the broken row, since "broken" sorts before "dev".
    EXPECT_EQ(repo.listCategories()[0].keywords, std::vector<std::string>{});
}

TEST_F(RepositoryCategories, FirstUseOfASeededCategorySendsItsWholeRowOnce) {
    EXPECT_EQ(repo.getOrCreateCategory("  Dev "), devId);
    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 1u);
    // Read from the table so that the seed's own stamps can be compared with the payload.
    const auto seeded = db->queryOne("SELECT * FROM categories WHERE id = ?", {devId});
    EXPECT_EQ(rows[0].tableName, "categories");
    EXPECT_EQ(rows[0].recordId, devId);
    EXPECT_EQ(rows[0].baseServerSeq, 0);
    // An hour before the repository's clock: queuing a seeded row must not restamp it.
    EXPECT_EQ(rows[0].clientUpdatedAt, "2025-02-03T03:05:06.789Z"); // the row's own
    // keywords_json goes out as the stored text, with the seed's spaces after the commas, and is
    // not encoded anew.
    EXPECT_EQ(rows[0].payload,
              (nlohmann::json{{"id", devId},
                              {"name", "dev"},
                              {"color_hex", "#38BDF8"},
                              {"keywords_json", R"(["dev", "api", "bug", "deploy", "code", "pr", "git"])"},
                              {"created_at", seeded->stringOrEmpty("created_at")},
                              {"updated_at", seeded->stringOrEmpty("updated_at")}}));

    // Pending already: nothing more.
    EXPECT_EQ(repo.getOrCreateCategory("dev"), devId);
    EXPECT_EQ(outbox().size(), 1u);
    // Known to the server: nothing either.
    db->execute("UPDATE categories SET server_seq = 1 WHERE name = 'finance'");
    // A non-zero server_seq is enough to skip the entry, although "finance" has not been queued
    // before.
    EXPECT_EQ(repo.getOrCreateCategory("Finance"), "01900000-0000-7000-8000-000000000001");
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(RepositoryCategories, NewCategoryIsStoredLowerCasedWithItsOutboxRow) {
    const std::string id = repo.getOrCreateCategory("Garden");
    // The first 48 bits are the time in milliseconds: 0x0194c9fbc065 is 1738555506789, which is
    // clockNow times 1000. The 7 after them is the version.
    EXPECT_THAT(id, ::testing::StartsWith("0194c9fb-c065-7")); // version 7 of the repository's clock
    const auto row = db->queryOne("SELECT * FROM categories WHERE id = ?", {id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->stringOrEmpty("name"), "garden");
    EXPECT_EQ(row->stringOrEmpty("color_hex"), "#4285F4");
    // A new category gets its own lower-cased name as its only keyword.
    EXPECT_EQ(row->stringOrEmpty("keywords_json"), R"(["garden"])");
    EXPECT_EQ(row->stringOrEmpty("created_at"), clockNowISO);
    EXPECT_EQ(row->stringOrEmpty("updated_at"), clockNowISO);
    // Has to be NULL and not an empty text; at() also throws if the column is absent.
    EXPECT_EQ(row->values.at("deleted_at"), SQLValue());
    EXPECT_EQ(row->intOrZero("server_seq"), 0);

    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].recordId, id);
    EXPECT_EQ(rows[0].baseServerSeq, 0);
    EXPECT_EQ(rows[0].clientUpdatedAt, clockNowISO);
    EXPECT_EQ(rows[0].payload, (nlohmann::json{{"id", id},
                                               {"name", "garden"},
                                               {"color_hex", "#4285F4"},
                                               {"keywords_json", R"(["garden"])"},
                                               {"created_at", clockNowISO},
                                               {"updated_at", clockNowISO}}));

    // Trimming and lower-casing lead back to the stored "garden", so the same id returns and
    // nothing more is queued.
    EXPECT_EQ(repo.getOrCreateCategory("GARDEN\n"), id);
    EXPECT_EQ(outbox().size(), 1u);
}

// The given name is lower-cased for all of Unicode, but a stored name only for ASCII letters.
// "Work" therefore matches "WORK", while a stored "Ärger" keeps its capital umlaut and does not
// match "ärger".
TEST_F(RepositoryCategories, LookupFoldsOnlyAsciiOnTheStoredSide) {
    insertCategory("upper", "Work", 3);
    insertCategory("umlaut", "\xC3\x84rger", 3); // Ärger, as a pull could store it
    EXPECT_EQ(repo.getOrCreateCategory("WORK"), "upper");
    const std::string created = repo.getOrCreateCategory("\xC3\x84RGER");
    EXPECT_NE(created, "umlaut");
    EXPECT_EQ(db->queryOne("SELECT name, keywords_json FROM categories WHERE id = ?", {created})->values,
              (std::unordered_map<std::string, SQLValue>{{"name", SQLValue("\xC3\xA4rger")},
                                                         {"keywords_json", SQLValue("[\"\xC3\xA4rger\"]")}}));
    // The row just created was stored in lower case, so this lookup finds it.
    EXPECT_EQ(repo.getOrCreateCategory("\xC3\xA4rger"), created);
}

// U+2028 is trimmed like other white space. The empty name is accepted as a category of its own,
// with one empty keyword, and is found again by "".
TEST_F(RepositoryCategories, BlankNameMakesTheEmptyCategory) {
    const std::string id = repo.getOrCreateCategory(" \t\n\xE2\x80\xA8");
    const auto row = db->queryOne("SELECT name, keywords_json FROM categories WHERE id = ?", {id});
    EXPECT_EQ(row->stringOrEmpty("name"), "");
    EXPECT_EQ(row->stringOrEmpty("keywords_json"), R"([""])");
    EXPECT_EQ(repo.getOrCreateCategory(""), id);
}

TEST_F(RepositoryCategories, TombstonedCategoryIsNeverMatched) {
    db->execute("UPDATE categories SET deleted_at = 't' WHERE id = ?", {devId});
    const std::string id = repo.getOrCreateCategory("dev");
    EXPECT_NE(id, devId);
    // The tombstone and its replacement share the name, so a name alone does not identify one row.
    EXPECT_EQ(db->queryOne("SELECT COUNT(*) AS n FROM categories WHERE name = 'dev'")->intOrZero("n"), 2);
}

TEST_F(RepositoryCategories, FailingOutboxInsertRollsTheCategoryBack) {
    // Refuses the outbox insert, so a category that survived would show the two writes were not
    // one transaction.
    db->execScript("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                   "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END;");
    auto categoryCount = [&] { return db->queryOne("SELECT COUNT(*) AS n FROM categories")->intOrZero("n"); };

    try {
        repo.getOrCreateCategory("Garden");
        ADD_FAILURE() << "no error";
    } catch (const QuilletDatabaseError& error) {
        EXPECT_STREQ(error.what(), "SQLite execute gagal: outbox refused");
    }
    // Only the six seeded rows remain.
    EXPECT_EQ(categoryCount(), 6);

    // Inside a caller's transaction (as item creation calls it) the caller's writes go too.
    EXPECT_THROW(db->inTransaction([&] {
        // The item insert succeeds by itself; it disappears only because the error from the
        // category call leaves the outer transaction.
        db->execute("INSERT INTO items (id, title, created_at, updated_at) VALUES ('i1', 'Tanam', 't', 't')");
        repo.getOrCreateCategory("Garden");
    }),
                 QuilletDatabaseError);
    EXPECT_EQ(categoryCount(), 6);
    EXPECT_EQ(db->queryOne("SELECT COUNT(*) AS n FROM items")->intOrZero("n"), 0);
}

} // namespace
} // namespace quillet
