/*
 * Checks what createItem stores, returns and queues for one captured item against a real database
 * file or fixture. The fixture tests call the repository, then compare three views of the same
 * capture: the returned Item, the stored rows and the sync_outbox entries. The clock stands still
 * unless a test moves it, so stamps can be compared as exact text. The last test works without the
 * fixture: it forks a writer, kills it and counts what is left in the file, to show that a capture
 * is written whole or not at all.
 */
#include "support/repository_fixture.h"

#include "quillet/database_error.h"
#include "quillet/ids.h"
#include "quillet/repository_error.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace quillet {
namespace {

using ::testing::ElementsAre;

// Shortens calls for tests that care about texts, kind, status or target day; tests that pass
// goals, people, a category or subtasks call repo.createItem directly.
class RepositoryCreateItem : public testing::RepositoryFixture {
protected:
    // Priority is fixed at normal and the body at empty, and no goals, people, category or
    // subtasks are passed, so such a capture queues a single items entry.
    Item create(const std::string& title, const std::string& rawText, ItemKind kind = ItemKind::task,
                ItemStatus status = ItemStatus::todo,
                const std::optional<std::string>& targetDate = std::nullopt,
                const std::optional<std::string>& targetTime = std::nullopt) {
        return repo.createItem(title, rawText, kind, status, ItemPriority::normal, "", targetDate,
                               targetTime);
    }
    // Keeps the order of outbox() and repeats a table once per entry, so a test can compare the
    // whole write sequence of a capture, not just which tables were touched.
    std::vector<std::string> tableNames() {
        std::vector<std::string> names;
        for (const auto& entry : outbox())
            names.push_back(entry.tableName);
        return names;
    }
};

// The title is trimmed, and a blank one is replaced by the trimmed raw text. The raw text is
// stored as typed, and an empty one is replaced by the title. So "   " with " Buy milk " gives the
// title "Buy milk" but keeps the spaces in raw_text.
TEST_F(RepositoryCreateItem, TitleAndRawTextRules) {
    struct Case {
        std::string title, rawText, storedTitle, storedRawText;
    };
    for (const auto& c : std::vector<Case>{
             {"   ", " Buy milk ", "Buy milk", " Buy milk "},
             {"Call Ana", "", "Call Ana", "Call Ana"},
             {"\n Call Ana \t", "call ana besok", "Call Ana", "call ana besok"},
         }) {
        const auto item = create(c.title, c.rawText);
        EXPECT_EQ(item.title, c.storedTitle);
        EXPECT_EQ(item.rawText, c.storedRawText);
        // The row is read separately because the returned item is not read back from the database
        // and could differ from it.
        EXPECT_EQ(row("items", item.id).stringOrEmpty("raw_text"), c.storedRawText);
    }
}

// When both texts trim to nothing there is no fallback left, and the capture is refused without
// leaving an item or an outbox entry.
TEST_F(RepositoryCreateItem, BlankTitleAndRawTextWriteNothing) {
    const auto before = outboxCount();
    try {
        create(" \n", "\t ");
        // FAIL ends the test here, so a create that wrongly succeeds cannot pass by skipping the
        // catch block.
        FAIL() << "expected emptyTitle";
    } catch (const QuilletRepositoryError& error) {
        EXPECT_STREQ(error.what(), "Judul tidak boleh kosong.");
    }
    EXPECT_EQ(outboxCount(), before);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM items"), 0);
}

// A task without a day gets today's date in local time, while a note stays undated. At 17:30 UTC
// it is 00:30 the next day in Jakarta, seven hours ahead, so a date taken from UTC would give
// 2025-01-01 and fail.
TEST_F(RepositoryCreateItem, TargetDateAndTime) {
    setTime(1735752600.0); // 2025-01-01T17:30:00Z, already 2 January in Jakarta
    struct Case {
        ItemKind kind;
        std::optional<std::string> date, time;
        std::optional<std::string> storedDate, storedTime;
    };
    // An empty date counts as missing for both kinds. Text that is not empty is stored as given: "
    // 2026-01-05 " keeps its spaces. An empty time is different from an empty date, since it is
    // stored as "" and not turned into null.
    for (const auto& c : std::vector<Case>{
             {ItemKind::task, std::nullopt, std::nullopt, "2025-01-02", std::nullopt},
             {ItemKind::task, "", "09:00", "2025-01-02", "09:00"},
             {ItemKind::note, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
             {ItemKind::note, "", std::nullopt, std::nullopt, std::nullopt},
             {ItemKind::note, "2026-02-01", std::nullopt, "2026-02-01", std::nullopt},
             {ItemKind::task, " 2026-01-05 ", "", " 2026-01-05 ", ""},
         }) {
        const auto item = create("x", "", c.kind, ItemStatus::todo, c.date, c.time);
        const auto stored = row("items", item.id);
        // Both sides are optional, so a null column and an empty string do not compare equal; the
        // last case depends on that.
        EXPECT_EQ(stored.string("target_date"), c.storedDate);
        EXPECT_EQ(stored.string("target_time"), c.storedTime);
        EXPECT_EQ(item.targetDate, c.storedDate);
    }
}

// One status drives two results. Done stamps completed_at with the same instant as created_at and
// updated_at, while archived, though also closed, gets no stamp. Waiting links people as
// waiting_on; the other three statuses link them as pic.
TEST_F(RepositoryCreateItem, StatusDecidesCompletionStampAndPersonRole) {
    insertPerson("p1", "Ana");
    for (auto status : {ItemStatus::todo, ItemStatus::waiting, ItemStatus::done, ItemStatus::archived}) {
        const auto item = repo.createItem("x", "", ItemKind::task, status, ItemPriority::high, "",
                                          std::nullopt, std::nullopt, {}, {"Ana"});
        const auto stored = row("items", item.id);
        if (status == ItemStatus::done) {
            EXPECT_EQ(stored.string("completed_at"), stored.string("created_at"));
            EXPECT_EQ(stored.string("completed_at"), stored.string("updated_at"));
        } else {
            EXPECT_EQ(stored.string("completed_at"), std::nullopt);
        }
        // Stops the test before people[0] is read from an empty list.
        ASSERT_EQ(item.people.size(), 1u);
        EXPECT_EQ(item.people[0].role, status == ItemStatus::waiting ? "waiting_on" : "pic");
    }
}

// A new item is queued as a full row, in contrast to later changes, which queue just the columns
// they touch. The object is compared whole, so a missing or an extra column fails the test.
TEST_F(RepositoryCreateItem, ItemPayloadHasAllFifteenColumns) {
    const auto item = create("Catatan rapat", "", ItemKind::note);
    const auto entries = outbox("items");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].recordId, item.id);
    // The new row has no server sequence yet, so the entry is based on 0.
    EXPECT_EQ(entries[0].baseServerSeq, 0);
    EXPECT_EQ(entries[0].clientUpdatedAt, "2026-01-01T00:00:00.000Z");
    // Null columns must be present with a null value, because a missing key does not equal a null
    // one in this comparison. The pinned flag is the number 0, not false. The raw_text is the
    // title, since the capture passed none.
    const nlohmann::json expected = {
        {"id", item.id},
        {"kind", "note"},
        {"title", "Catatan rapat"},
        {"raw_text", "Catatan rapat"},
        {"body_md", ""},
        {"status", "todo"},
        {"priority", "normal"},
        {"target_date", nullptr},
        {"target_time", nullptr},
        {"category_id", nullptr},
        {"is_pinned", 0},
        {"completed_at", nullptr},
        {"created_at", "2026-01-01T00:00:00.000Z"},
        {"updated_at", "2026-01-01T00:00:00.000Z"},
        {"updated_by_device", db->deviceId()},
    };
    EXPECT_EQ(entries[0].payload, expected);
    // Without this check the comparison above would also hold if the device id were empty on both
    // sides.
    EXPECT_FALSE(db->deviceId().empty());
}

// Blank entries are skipped and repeats fold into the first. Names are trimmed before they are
// compared, so " Ana ", "Ana" and "  " come down to one name, one new person and one link.
TEST_F(RepositoryCreateItem, RepeatedGoalsAndNamesAreLinkedOnce) {
    insertGoal("g1", "Kantor");
    const auto item = repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                      std::nullopt, std::nullopt, {"g1", "", "g1"}, {" Ana ", "Ana", "  "});
    EXPECT_EQ(item.goals.size(), 1u);
    EXPECT_EQ(outbox("item_goals").size(), 1u);
    EXPECT_EQ(item.people.size(), 1u);
    EXPECT_EQ(outbox("item_people").size(), 1u);
    EXPECT_EQ(outbox("people").size(), 1u);
    // The person is stored under the trimmed name, not under " Ana " as it was first given.
    EXPECT_EQ(row("people", item.people[0].id).stringOrEmpty("name"), "Ana");
}

// Comparing name texts is not enough to find repeats: "budi" and "Budi Santoso" differ as text but
// both lead to p-budi, one through the alias and one through the name. The second must be dropped
// after the lookup, without failing the capture. In the last case "Ana" creates a person and "ana"
// then finds that same person, as letter case is ignored.
TEST_F(RepositoryCreateItem, NamesResolvingToOnePersonKeepTheCapture) {
    // "@budi" with a known Budi Santoso whose alias is budi gives both names.
    insertPerson("p-budi", "Budi Santoso", R"(["budi santoso","budi"])");
    struct Case {
        std::vector<std::string> names;
    };
    for (const auto& c :
         std::vector<Case>{{{"budi", "Budi Santoso"}}, {{"Budi Santoso", "budi"}}, {{"Ana", "ana"}}}) {
        // Links from earlier cases stay in the table, so the count is taken anew for each case and
        // compared as a difference.
        const auto before = count("SELECT COUNT(*) AS n FROM item_people");
        const auto item = repo.createItem("Telpon budi", "@budi telpon", ItemKind::task, ItemStatus::todo,
                                          ItemPriority::normal, "", std::nullopt, std::nullopt, {}, c.names);
        ASSERT_EQ(item.people.size(), 1u);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people"), before + 1);
        // The record_id of such an entry is the id of the link, not of the item, so the item has
        // to be found inside the payload.
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sync_outbox WHERE table_name = 'item_people' AND "
                        "json_extract(payload_json, '$.item_id') = ?",
                        {item.id}),
                  1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM people WHERE LOWER(name) = 'ana'"), 1);
}

// A subtask's sort_order is its index in the list as given, counted before blanks are dropped.
// From "a", "  ", " b ", "a" the blank at index 1 leaves a gap, so the orders are 0, 2 and 3.
// Titles are trimmed, but unlike goals and names a repeated title is kept as a subtask of its own.
TEST_F(RepositoryCreateItem, SubtasksKeepTheirListPositions) {
    const auto item =
        repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", std::nullopt,
                        std::nullopt, {}, {}, std::nullopt, {"a", "  ", " b ", "a"});
    ASSERT_EQ(item.subtasks.size(), 3u);
    EXPECT_EQ(item.subtasks[0].title, "a");
    EXPECT_EQ(item.subtasks[0].sortOrder, 0);
    EXPECT_EQ(item.subtasks[1].title, "b");
    EXPECT_EQ(item.subtasks[1].sortOrder, 2);
    EXPECT_EQ(item.subtasks[2].sortOrder, 3);
    EXPECT_FALSE(item.subtasks[0].isDone);
    const auto entries = outbox("subtasks");
    ASSERT_EQ(entries.size(), 3u);
    // The outbox carries is_done as the number 0, although the Item field is a bool.
    EXPECT_EQ(entries[1].payload, (nlohmann::json{{"id", item.subtasks[1].id},
                                                  {"item_id", item.id},
                                                  {"title", "b"},
                                                  {"is_done", 0},
                                                  {"sort_order", 2},
                                                  {"updated_at", "2026-01-01T00:00:00.000Z"}}));
}

// A blank name means no category. Other names are trimmed and matched without regard to case, so "
// Dev " finds the existing dev. A name without a match creates a category, stored in lower case.
TEST_F(RepositoryCreateItem, CategoryByName) {
    // The table already holds seeded categories, so the test works with differences from this
    // count.
    const auto categories = count("SELECT COUNT(*) AS n FROM categories");
    const auto blank = repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                       std::nullopt, std::nullopt, {}, {}, " \t ");
    EXPECT_EQ(blank.categoryId, std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM categories"), categories);

    const auto seeded = repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                        std::nullopt, std::nullopt, {}, {}, "  Dev ");
    EXPECT_EQ(seeded.categoryId, "01900000-0000-7000-8000-000000000003");
    EXPECT_EQ(seeded.categoryName, "dev");

    const auto created = repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                         std::nullopt, std::nullopt, {}, {}, "Errands");
    EXPECT_EQ(created.categoryName, "errands");
    // One more than at the start also proves that the lookup of "  Dev " added nothing.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM categories"), categories + 1);
}

// The order lets a receiver apply entries one by one: a row comes before the rows that refer to
// it. The category precedes the item, the item precedes its links and subtasks, and a new person
// comes just before the link to them.
TEST_F(RepositoryCreateItem, OutboxOrderOfOneCapture) {
    insertGoal("g1", "Kantor");
    insertGoal("g2", "Rumah");
    insertPerson("p1", "Ana");
    repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "", std::nullopt,
                    std::nullopt, {"g2", "g1"}, {"Ana", "Baru"}, "Errands", {"s1", "s2"});
    // "Ana" is known and yields a link alone, while "Baru" yields people and then item_people.
    // That is why a people entry sits between the two links.
    EXPECT_THAT(tableNames(), ElementsAre("categories", "items", "item_goals", "item_goals", "item_people",
                                          "people", "item_people", "subtasks", "subtasks"));
    const auto goalLinks = outbox("item_goals");
    // Goal links follow the order of the argument, g2 before g1, and not the order in which the
    // goals were inserted.
    EXPECT_EQ(goalLinks[0].payload["goal_id"], "g2");
    EXPECT_EQ(goalLinks[1].payload["goal_id"], "g1");
}

// The failing goal is second in its list. By the write order above, the category, the item and the
// link to g1 come before it, so the counts below hold only if one transaction covers them
// together.
TEST_F(RepositoryCreateItem, AnUnknownGoalRollsBackTheWholeCapture) {
    insertGoal("g1", "Kantor");
    const auto categories = count("SELECT COUNT(*) AS n FROM categories");
    EXPECT_THROW(repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                 std::nullopt, std::nullopt, {"g1", "never-stored"}, {"Orang Baru"},
                                 "Errands"),
                 QuilletDatabaseError);
    // Zero is the right count even though g1 exists, because insertGoal writes its row without an
    // outbox entry.
    EXPECT_EQ(outboxCount(), 0);
    for (const char* table : {"items", "item_goals", "item_people", "people", "subtasks"}) {
        EXPECT_EQ(count(std::string("SELECT COUNT(*) AS n FROM ") + table), 0) << table;
    }
    // Categories are compared with the earlier count, as the seeded ones remain; "Errands" must be
    // gone again.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM categories"), categories);
}

// A tombstoned goal still has its row, so linking to it succeeds, whereas an id without a row
// makes the capture throw. The link is stored but not shown.
TEST_F(RepositoryCreateItem, ATombstonedGoalIsStillLinked) {
    insertGoal("g1", "Kantor");
    tombstone("goals", "g1");
    const auto item = repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                      std::nullopt, std::nullopt, {"g1"});
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_goals WHERE item_id = ?", {item.id}), 1);
    EXPECT_TRUE(item.goals.empty()); // hydration shows live goals only
}

// The item createItem returns is built from what it wrote; it must equal reading the item back,
// whatever the database itself decided (defaults, live category, the linked rows' own fields).
TEST_F(RepositoryCreateItem, ReturnedItemIsTheItemReadBack) {
    // The sort orders run against the order of linking: g1 is passed first but has order 2, so the
    // item read back lists g2 before g1. The returned item has to be sorted the same way.
    insertGoal("g1", "Kantor", 2);
    insertGoal("g2", "Rumah", 1);
    insertGoal("g-gone", "Lama");
    tombstone("goals", "g-gone");
    insertPerson("p-budi", "Budi Santoso", R"(["budi santoso","budi"])");
    struct Case {
        std::string title, rawText, bodyMd;
        ItemKind kind;
        ItemStatus status;
        std::optional<std::string> date, time, category;
        std::vector<std::string> goals, people, subtasks;
        bool pinned;
    };
    // The cases share one database, so later ones meet the people and categories that earlier ones
    // created, such as "ana" after "Ana". The length 12 is needed to build "Catatan\0tail": 7
    // letters, the zero byte and 4 letters. Without it the string would end at the zero byte. The
    // last case holds bytes that are not valid UTF-8, so whatever the database does to them must
    // show up in the returned item too.
    for (const auto& c : std::vector<Case>{
             {"Rapat", "", "", ItemKind::task, ItemStatus::todo, std::nullopt, std::nullopt, std::nullopt,
              {}, {}, {}, false},
             {" Telpon budi ", "telpon @budi besok jam 3 sore", "Bawa [[Budi Santoso]] ke https://a.example",
              ItemKind::task, ItemStatus::waiting, "2026-01-02", "15:00", "Errands",
              {"g1", "g-gone", "g2"}, {"budi", "Orang Baru", "Budi Santoso"}, {"a", " ", "b"}, true},
             {"Selesai", "", "", ItemKind::task, ItemStatus::done, std::nullopt, std::nullopt, " dev ",
              {"g2"}, {"Ana"}, {}, false},
             {std::string("Catatan\0tail", 12), "", "", ItemKind::note, ItemStatus::todo, std::nullopt,
              std::nullopt, "  ", {}, {"ana"}, {}, false},
             {"bad \xC3 utf", "", "body \xFF", ItemKind::note, ItemStatus::archived, "2026-01-01",
              std::nullopt, std::nullopt, {}, {}, {}, false},
         }) {
        const Item created = repo.createItem(c.title, c.rawText, c.kind, c.status, ItemPriority::urgent,
                                             c.bodyMd, c.date, c.time, c.goals, c.people, c.category,
                                             c.subtasks, c.pinned);
        const auto read = repo.getItem(created.id);
        // Reading through an empty optional below would be undefined, so a missing item ends the
        // test here.
        ASSERT_TRUE(read) << c.title;
        EXPECT_EQ(created, *read) << c.title;
    }
}

// A process killed in the middle of a capture loop leaves only whole captures behind.
TEST(RepositoryCreateItemCrash, KilledWriterLeavesWholeItemsAndTheirOutbox) {
    // The process id keeps runs that go on side by side apart; rand is not seeded in this test and
    // would give the same number in both. The folder is not created here, so opening the database
    // has to do it.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillet-crash-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    const std::string path = (folder / "quillet.db").string();
    {
        // The block closes this connection before the fork, because an SQLite connection must not
        // be carried into a child process. Parent and child each open their own afterwards.
        QuilletDatabase setup(path);
        setup.execute(
            "INSERT INTO goals (id, title, created_at, updated_at) VALUES ('g1', 'Kantor', 'x', 'x')");
    }

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Nothing may escape from the child: an exception or a return would lead it back into the
        // test runner, which would go on as a second copy. _exit also skips the exit handlers and
        // buffers inherited from the parent.
        try {
            auto db = std::make_shared<QuilletDatabase>(path);
            QuilletRepository repo(db, Clock::system());
            // The loop has no end of its own; it runs until the kill or an exception. With i % 7
            // there are seven numbered names plus "Ana", so early captures create people and later
            // ones reuse them.
            for (int i = 0;; ++i) {
                repo.createItem("Item " + std::to_string(i), "", ItemKind::task, ItemStatus::todo,
                                ItemPriority::normal, "", std::nullopt, std::nullopt, {"g1"},
                                {"Orang " + std::to_string(i % 7), "Ana"}, "Errands", {"a", "b"});
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    // Let the child commit a good number of captures, then kill it mid-flight.
    for (int waited = 0; waited < 500; ++waited) {
        ::usleep(20000);
        // A new connection is opened per round, up to 500 rounds of 20 ms, about ten seconds. An
        // error, for instance while the child holds the database, just means another try in the
        // next round.
        try {
            QuilletDatabase probe(path);
            if (probe.queryOne("SELECT COUNT(*) AS n FROM items")->intOrZero("n") >= 20) break;
        } catch (const QuilletDatabaseError&) {
        }
    }
    ::usleep(7000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves that the child was still writing when the signal came. Had createItem thrown, the
    // child would have left through _exit(1) and this would fail.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Opening the file after the kill lets SQLite return to the last committed state, and the
    // counts below are taken from that.
    QuilletDatabase db(path);
    const auto items = db.query("SELECT id FROM items");
    // If the wait above ran out before 20 items were seen, the test fails here and does not pass
    // on an almost empty file.
    ASSERT_GE(items.size(), 20u);
    for (const auto& item : items) {
        const std::string id = item.stringOrEmpty("id");
        // Binds the item's id to the single placeholder. A COUNT query returns a row even when
        // nothing matches, so the result can be dereferenced.
        auto n = [&](const std::string& sql) { return db.queryOne(sql, {id})->intOrZero("n"); };
        // The expected numbers are the child's arguments: one goal, two people and two subtasks
        // per capture. A smaller number would mean that part of a capture was lost.
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM item_goals WHERE item_id = ?"), 1) << id;
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM item_people WHERE item_id = ?"), 2) << id;
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM subtasks WHERE item_id = ?"), 2) << id;
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM sync_outbox WHERE table_name = 'items' AND record_id = ?"), 1);
        // The entry stores the id of the link row, so a join through that row is needed to get
        // back to the item.
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM sync_outbox o JOIN item_goals l ON l.id = o.record_id "
                    "WHERE o.table_name = 'item_goals' AND l.item_id = ?"),
                  1);
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM sync_outbox o JOIN item_people l ON l.id = o.record_id "
                    "WHERE o.table_name = 'item_people' AND l.item_id = ?"),
                  2);
        EXPECT_EQ(n("SELECT COUNT(*) AS n FROM sync_outbox o JOIN subtasks s ON s.id = o.record_id "
                    "WHERE o.table_name = 'subtasks' AND s.item_id = ?"),
                  2);
    }
    // Every outbox row names a row that exists.
    for (const char* table : {"items", "item_goals", "item_people", "subtasks", "people", "categories"}) {
        // The table name appears once as a value and once as an identifier. An identifier cannot
        // be bound as a parameter, so the text is put together from the fixed list above.
        EXPECT_EQ(db.queryOne(std::string("SELECT COUNT(*) AS n FROM sync_outbox o WHERE o.table_name = '") +
                              table + "' AND NOT EXISTS (SELECT 1 FROM " + table +
                              " r WHERE r.id = o.record_id)")
                      ->intOrZero("n"),
                  0)
            << table;
    }
    // The opposite direction for people: no stored person lacks an outbox entry. People are shared
    // between items, so the counts per item above do not cover them.
    EXPECT_EQ(db.queryOne("SELECT COUNT(*) AS n FROM people WHERE NOT EXISTS (SELECT 1 FROM sync_outbox o "
                          "WHERE o.table_name = 'people' AND o.record_id = people.id)")
                  ->intOrZero("n"),
              0);
    // The connection is closed first so that SQLite is done with the file and its side files
    // before the folder is removed.
    db.close();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quillet
