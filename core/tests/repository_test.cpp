/*
 * Checks the repository's fixed tables and small helpers against in-memory databases, without
 * files or a Host PC. The sync column lists are compared with the schema SQLite reports, so a new
 * column fails here until it is listed or exempted. The JSON tests reach internal helpers through
 * RepositoryTestAccess and pin down both directions: what text is written and what is read back
 * from damaged text. The last tests pass exact times in, so stored and formatted stamps can be
 * compared to the millisecond.
 */
#include "quillet/repository.h"

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/outbox_rows.h"
#include "support/repository_test_access.h"

namespace quillet {
namespace {

using ::testing::UnorderedElementsAreArray;

TEST(QuilletRepositoryFrame, SyncTablesCoverEveryStoredColumnButTheLocalOnes) {
    auto db = std::make_shared<QuilletDatabase>(":memory:");
    QuilletRepository repo(db);

    // The set drops repeats, so a size of eight means eight distinct names. With the size check
    // after the loop, it ties the pull order to the column lists.
    std::set<std::string> tables(QuilletRepository::pullTableOrder().begin(),
                                 QuilletRepository::pullTableOrder().end());
    EXPECT_EQ(tables.size(), 8u);
    for (const auto& [table, columns] : QuilletRepository::syncTableColumns()) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(tables.contains(table));
        std::vector<std::string> stored;
        for (const auto& row : db->query("PRAGMA table_info(" + table + ")")) {
            const std::string name = row.stringOrEmpty("name");
            // The first name is skipped in whichever table has it, the other five only in
            // attachments. A column of the same name elsewhere would still have to be listed.
            if (name == "local_changes_json" ||
                (table == "attachments" && (name == "synced_sha256" || name == "dirty_local" ||
                                            name == "host_sha256" || name == "host_size_bytes" ||
                                            name == "downloaded_sha256")))
                continue;
            stored.push_back(name);
        }
        EXPECT_EQ(columns, stored); // same columns, in table order
    }
    EXPECT_EQ(QuilletRepository::syncTableColumns().size(), 8u);
    EXPECT_EQ(repo.db(), db);
}

TEST(QuilletRepositoryFrame, ErrorTextAndEquality) {
    const auto a = QuilletRepositoryError::emptyTitle();
    const auto b = QuilletRepositoryError::emptyTitle();
    EXPECT_STREQ(a.what(), "Judul tidak boleh kosong.");
    EXPECT_EQ(a, b);
    // Equal errors must hash alike, or unordered containers would treat them as different keys.
    EXPECT_EQ(std::hash<QuilletRepositoryError>()(a), std::hash<QuilletRepositoryError>()(b));
}

TEST(QuilletRepositoryJson, PayloadsAreCompactJson) {
    using nlohmann::json;
    struct Case {
        json value;
        std::string expected;
    };
    // The number is 2^53 + 1, which a double would round to 9007199254740992, so integers must
    // stay integers. Text that itself looks like JSON stays a string with its quotes escaped and
    // its inner space kept. A bare string is neither object nor array and becomes {}.
    const std::vector<Case> cases{
        {json::object(), "{}"},
        {json::array(), "[]"},
        {json{{"deleted_at", nullptr}}, R"({"deleted_at":null})"},
        {json{{"n", std::int64_t{9007199254740993}}}, R"({"n":9007199254740993})"},
        {json{{"k", "[\"a\", \"b\"]"}}, R"({"k":"[\"a\", \"b\"]"})"},
        {json("bare"), "{}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepositoryTestAccess::jsonString(c.value), c.expected);
    EXPECT_EQ(RepositoryTestAccess::jsonString(std::vector<std::string>{}), "[]");
    EXPECT_EQ(RepositoryTestAccess::jsonString(std::vector<std::string>{"garden", "kebun"}),
              R"(["garden","kebun"])");
}

TEST(QuilletRepositoryJson, InvalidUtf8IsReplacedInsteadOfEmptyingThePayload) {
    // C3 opens a two-byte sequence, but a space follows, and FF is never valid UTF-8. Each becomes
    // U+FFFD (EF BF BD) while the space and the exclamation mark survive.
    const nlohmann::json payload{{"id", "i1"}, {"title", "caf\xC3 \xFF!"}};
    const std::string text = RepositoryTestAccess::jsonString(payload);
    EXPECT_NE(text, "{}");
    const auto parsed = nlohmann::json::parse(text);
    EXPECT_EQ(parsed.at("id"), "i1");
    EXPECT_EQ(parsed.at("title"), "caf\xEF\xBF\xBD \xEF\xBF\xBD!");
    EXPECT_EQ(RepositoryTestAccess::jsonString(std::vector<std::string>{"ok", "\x80"}),
              "[\"ok\",\"\xEF\xBF\xBD\"]");
}

TEST(QuilletRepositoryJson, DecodeStringArrayNeverFails) {
    struct Case {
        std::optional<std::string> text;
        std::vector<std::string> expected;
    };
    // Absent, malformed or non-array text gives an empty list. Inside an array, the number 1
    // becomes the text "1", and strings keep their case, outer spaces and even emptiness.
    const std::vector<Case> cases{
        {std::nullopt, {}},
        {"", {}},
        {"not json", {}},
        {R"({"a":"b"})", {}},
        {R"("bare")", {}},
        {"[1", {}},
        {R"(["a", "b"])", {"a", "b"}},
        {R"([1, "x"])", {"1", "x"}},
        {R"([""])", {""}},
        {R"([" Keep Case "])", {" Keep Case "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("<absent>"));
        EXPECT_EQ(RepositoryTestAccess::decodeStringArray(c.text), c.expected);
    }
}

TEST(QuilletRepositoryOutbox, RowCarriesItsValuesAndLeavesRetryCountAlone) {
    auto db = std::make_shared<QuilletDatabase>(":memory:");
    QuilletRepository repo(db);
    RepositoryTestAccess::enqueueOutbox(repo, "items", "i1", {{"id", "i1"}, {"completed_at", nullptr}}, 7,
                                        "2025-01-01T00:00:00.000Z");
    RepositoryTestAccess::enqueueOutbox(repo, "items", "i2", {{"id", "i2"}}, 0, "2025-01-01T00:00:00.001Z");
    const auto rows = testing::readOutbox(*db);
    // This stops the test on a wrong count, since the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].tableName, "items");
    EXPECT_EQ(rows[0].recordId, "i1");
    EXPECT_EQ(rows[0].payload, (nlohmann::json{{"id", "i1"}, {"completed_at", nullptr}}));
    EXPECT_EQ(rows[0].baseServerSeq, 7);
    EXPECT_EQ(rows[0].clientUpdatedAt, "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(rows[0].retryCount, 0);
    EXPECT_LT(rows[0].id, rows[1].id);
}

TEST(QuilletRepositoryClock, TimeStampsComeFromTheInjectedClock) {
    QuilletRepository repo(std::make_shared<QuilletDatabase>(":memory:"),
                           Clock::fixed(1738555506.7899, "UTC"));
    // The fraction .7899 is cut to .789, not rounded up to .790.
    EXPECT_EQ(RepositoryTestAccess::nowISO(repo), "2025-02-03T04:05:06.789Z");
}

} // namespace
} // namespace quillet
