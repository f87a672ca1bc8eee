/*
 * Checks how stored rows become an Item: which linked rows are shown, in what order, and what is
 * derived from the texts. Most tests insert links with plain SQL, so that rows and tombstones can
 * be combined in ways createItem would not produce, and then read through getItem. Others go
 * through queryItems or RepositoryTestAccess to show that reading many items at once gives the
 * same result as reading one. The last test covers hydration of an empty list.
 */
#include "support/repository_fixture.h"

#include "support/repository_test_access.h"

#include <gmock/gmock.h>

namespace quillet {
namespace {

using ::testing::ElementsAre;

// The two link helpers write to the tables directly and so bypass the repository's lookups.
class RepositoryItemRead : public testing::RepositoryFixture {
protected:
    Item withBody(const std::string& body, const std::string& rawText = "") {
        return repo.createItem("x", rawText, ItemKind::note, ItemStatus::todo, ItemPriority::normal, body);
    }
    // The default link id is the item id followed by the person id, which lets a test tombstone a
    // link by joining the two. Pass linkId to use another one, as a second link of the same pair
    // would otherwise repeat the id.
    void link(const std::string& itemId, const std::string& personId, const std::string& role = "pic",
              const std::string& linkId = "") {
        db->execute(
            "INSERT INTO item_people (id, item_id, person_id, role, updated_at) VALUES (?, ?, ?, ?, 'x')",
            {linkId.empty() ? itemId + personId : linkId, itemId, personId, role});
    }
    // Uses the same id scheme as link, item id followed by goal id.
    void linkGoal(const std::string& itemId, const std::string& goalId) {
        db->execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES (?, ?, ?, 'x')",
                    {itemId + goalId, itemId, goalId});
    }
    // Folds id and role into one text such as "p1:pic", so that one comparison covers who is
    // listed, as what and in which order.
    static std::vector<std::string> ids(const std::vector<ItemPersonLink>& people) {
        std::vector<std::string> out;
        for (const auto& p : people)
            out.push_back(p.id + ":" + p.role);
        return out;
    }
};

TEST_F(RepositoryItemRead, DeletedOrUnknownItemsAreAbsent) {
    const auto item = task("x");
    tombstone("items", item.id);
    EXPECT_FALSE(repo.getItem(item.id));
    EXPECT_FALSE(repo.getItem("never-stored"));
}

// A linked row disappears when either end is tombstoned: the goal or person itself, or the link.
// Both hidden goals have sort order 0, so they would come first if they slipped through. g-first
// precedes g-live by sort order although it was linked later.
TEST_F(RepositoryItemRead, OnlyLiveLinksToLiveGoalsAndPeopleAreListed) {
    const auto item = task("x");
    insertGoal("g-live", "A", 2);
    insertGoal("g-first", "B", 1);
    insertGoal("g-gone", "C", 0);
    insertGoal("g-unlinked", "D", 0);
    tombstone("goals", "g-gone");
    for (const char* g : {"g-live", "g-first", "g-gone", "g-unlinked"})
        linkGoal(item.id, g);
    tombstone("item_goals", item.id + "g-unlinked");
    insertPerson("p-live", "Ana", "[]", "6281234567890", "Kantor Pajak");
    insertPerson("p-gone", "Budi");
    insertPerson("p-unlinked", "Citra");
    tombstone("people", "p-gone");
    for (const char* p : {"p-live", "p-gone", "p-unlinked"})
        link(item.id, p, "waiting_on");
    tombstone("item_people", item.id + "p-unlinked");

    const auto read = *repo.getItem(item.id);
    ASSERT_EQ(read.goals.size(), 2u);
    EXPECT_EQ(read.goals[0].id, "g-first");
    EXPECT_EQ(read.goals[1].id, "g-live");
    EXPECT_EQ(read.goals[1].colorHex, "#34D399");
    ASSERT_EQ(read.people.size(), 1u);
    EXPECT_EQ(read.people[0],
              (ItemPersonLink{"p-live", "Ana", "waiting_on", "6281234567890", "Kantor Pajak"}));
}

// Linked people come first, then those named in the body in order of first mention. p-linked is
// both, and appears once with its stored role; p-live is named twice and listed once. The mention
// in the raw text does not count.
TEST_F(RepositoryItemRead, PeopleNamedInTheBodyFollowTheLinkedOnes) {
    insertPerson("p-linked", "Ana");
    insertPerson("p-live", "Budi Santoso", "[]", "62811", "Toko");
    insertPerson("p-gone", "Citra");
    tombstone("people", "p-gone");
    const auto item =
        withBody("[[person:p-live|Budi]] rapat dengan [[person:p-linked|Ana]], [[person:p-gone|Citra "
                 "lama]] dan [[person:p-none|Dodi]] lagi [[person:p-live|Budi]]",
                 "[[person:p-raw|Hanya di raw]]");
    link(item.id, "p-linked", "pic");

    const auto read = *repo.getItem(item.id);
    EXPECT_THAT(ids(read.people),
                ElementsAre("p-linked:pic", "p-live:mentioned", "p-gone:mentioned", "p-none:mentioned"));
    // A live person is shown with the stored name, phone and organisation, so the label "Budi"
    // gives way to "Budi Santoso".
    EXPECT_EQ(read.people[1].name, "Budi Santoso");
    EXPECT_EQ(read.people[1].phone, "62811");
    EXPECT_EQ(read.people[1].org, "Toko");
    // Without a live row the label in the text is what remains, and phone and organisation are
    // empty. A tombstoned person and an unknown id are treated alike.
    EXPECT_EQ(read.people[2], (ItemPersonLink{"p-gone", "Citra lama", "mentioned", "", ""}));
    EXPECT_EQ(read.people[3], (ItemPersonLink{"p-none", "Dodi", "mentioned", "", ""}));
    // Body people are never stored.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM item_people WHERE item_id = ?", {item.id}), 1);
}

TEST_F(RepositoryItemRead, StoredTextsOutsideTheEnumerationsFallBack) {
    const auto item = task("x");
    // The table's CHECK constraints would reject these values, so they are switched off for this
    // connection before the updates.
    db->execScript("PRAGMA ignore_check_constraints = ON;");
    struct Case {
        std::string kind, status, priority;
        ItemKind readKind;
        ItemStatus readStatus;
        ItemPriority readPriority;
    };
    for (const auto& c : std::vector<Case>{
             {"note", "waiting", "urgent", ItemKind::note, ItemStatus::waiting, ItemPriority::urgent},
             {"Note", "Done", "URGENT", ItemKind::task, ItemStatus::todo, ItemPriority::normal},
             {"task", "archived", "high", ItemKind::task, ItemStatus::archived, ItemPriority::high},
             {"", "later", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal},
         }) {
        db->execute("UPDATE items SET kind = ?, status = ?, priority = ? WHERE id = ?",
                    {c.kind, c.status, c.priority, item.id});
        const auto read = *repo.getItem(item.id);
        EXPECT_EQ(read.kind, c.readKind) << c.kind;
        EXPECT_EQ(read.status, c.readStatus) << c.status;
        EXPECT_EQ(read.priority, c.readPriority) << c.priority;
    }
}

// The id comes from the item's own column and survives, while the name is looked up among live
// categories. A reader can therefore meet an id without a name.
TEST_F(RepositoryItemRead, ATombstonedCategoryKeepsItsIdButLosesItsName) {
    const auto item = repo.createItem("x", "", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                      std::nullopt, std::nullopt, {}, {}, "finance");
    EXPECT_EQ(item.categoryName, "finance");
    tombstone("categories", *item.categoryId);
    const auto read = *repo.getItem(item.id);
    EXPECT_EQ(read.categoryId, item.categoryId);
    EXPECT_EQ(read.categoryName, std::nullopt);
}

// Subtasks are sorted by sort_order and then by id: s-a and s-b share order 1, and s-a wins
// although it was inserted second. Attachments are sorted by creation time, and those with equal
// times keep the order in which they were added.
TEST_F(RepositoryItemRead, SubtasksAndAttachmentsInTheirOrder) {
    const auto item = task("x");
    db->execute("INSERT INTO subtasks (id, item_id, title, is_done, sort_order, updated_at) VALUES "
                "('s-b', ?, 'b', 1, 1, 'x'), ('s-a', ?, 'a', 0, 1, 'x'), ('s-0', ?, 'z', 0, 0, 'x'), "
                "('s-gone', ?, 'g', 0, 0, 'x')",
                {item.id, item.id, item.id, item.id});
    tombstone("subtasks", "s-gone");
    // Stored in one millisecond (the clock stands still), in an order their ids do not sort in.
    for (const char* id : {"att-c", "att-a", "att-b"})
        repo.addAttachment(id, item.id, std::string(id) + ".txt", std::nullopt, "text/plain", 1, "h", "");
    // Moves the clock back, so the attachment added last has the earliest time and must come
    // first.
    advance(-10);
    repo.addAttachment("att-old", item.id, "o.txt", std::nullopt, "text/plain", 1, "h", "");

    const auto read = *repo.getItem(item.id);
    ASSERT_EQ(read.subtasks.size(), 3u);
    EXPECT_EQ(read.subtasks[0].id, "s-0");
    EXPECT_EQ(read.subtasks[1].id, "s-a");
    EXPECT_EQ(read.subtasks[2].id, "s-b");
    EXPECT_TRUE(read.subtasks[2].isDone);
    // Two subtasks are open and one is done; the tombstoned one is not part of the list.
    EXPECT_EQ(read.subtasksDone(), 1);
    std::vector<std::string> attachmentIds;
    for (const Attachment& attachment : read.attachments)
        attachmentIds.push_back(attachment.id);
    EXPECT_THAT(attachmentIds, ElementsAre("att-old", "att-c", "att-a", "att-b"));
}

// Links from the raw text precede those from the body, whichever argument came first in the call.
TEST_F(RepositoryItemRead, LinksComeFromRawTextAndBody) {
    const auto item = withBody("lihat https://example.com/b", "cek https://example.com/a");
    EXPECT_THAT(repo.getItem(item.id)->links, ElementsAre("https://example.com/a", "https://example.com/b"));
}

// The rows are requested as third, second, first, unlike the order of creation. Hydration has to
// keep that order and still give each item its own goals and people, although p1 belongs to two
// items in different roles.
TEST_F(RepositoryItemRead, HydrationKeepsRowOrderAndEachItemsOwnLinks) {
    insertGoal("g1", "Kantor");
    insertPerson("p1", "Ana");
    const auto first = withBody("[[person:p1|Ana]]");
    const auto second = withBody("");
    const auto third = withBody("[[person:p-none|Dodi]]");
    linkGoal(second.id, "g1");
    link(third.id, "p1");

    // The CASE expression gives the two bound ids the ranks 0 and 1 and the remaining item 2,
    // which fixes the order without depending on ids or stamps.
    const auto items = RepositoryTestAccess::readHydrated(
        repo, "SELECT * FROM items ORDER BY CASE id WHEN ? THEN 0 WHEN ? THEN 1 ELSE 2 END", {third.id, second.id});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, third.id);
    // The third item has p1 through a link and p-none through its body; the first has p1 through
    // its body alone, so there the role is mentioned.
    EXPECT_THAT(ids(items[0].people), ElementsAre("p1:pic", "p-none:mentioned"));
    EXPECT_EQ(items[1].id, second.id);
    EXPECT_EQ(items[1].goals.size(), 1u);
    EXPECT_TRUE(items[1].people.empty());
    EXPECT_EQ(items[2].id, first.id);
    EXPECT_THAT(ids(items[2].people), ElementsAre("p1:mentioned"));
    EXPECT_TRUE(items[2].goals.empty());
    EXPECT_EQ(items[2].categoryName, std::nullopt); // no category_name column in these rows
}

// A long list reads each link table whole and places the rows itself; every item must come out
// as reading it alone gives it; goals of equal sort order come in the goal list's order.
TEST_F(RepositoryItemRead, LongListsGiveEachItemAsReadAlone) {
    // g-b and g-a tie at sort order 1. g-b is inserted and linked first, so a list that merely
    // kept insertion order would put it before g-a and fail.
    insertGoal("g-b", "B", 1);
    insertGoal("g-a", "A", 1);
    insertGoal("g-first", "First", 0);
    insertGoal("g-gone", "Gone", 0);
    tombstone("goals", "g-gone");
    insertPerson("p-live", "Ana", "[]", "6281234567890", "Kantor");
    insertPerson("p-gone", "Budi");
    tombstone("people", "p-gone");

    std::vector<std::string> created;
    // The different divisors mix bodies, subtasks, goals and people in many combinations,
    // including items with none of them. Item 0 meets every condition, and the clock step gives
    // each item its own creation time.
    for (int i = 0; i < 600; ++i) {
        advance(1);
        std::string body = i % 3 == 0 ? "[[person:p-live|Ana]] lihat https://example.com/" + std::to_string(i)
                           : i % 3 == 1 ? "[[person:p-gone|Budi]] [[loc:Kantor|-6.2,106.8]]"
                                        : "";
        const auto item = repo.createItem("item " + std::to_string(i), "", ItemKind::task, ItemStatus::todo,
                                          ItemPriority::normal, body, std::nullopt, std::nullopt, {}, {},
                                          std::nullopt, i % 5 == 0 ? std::vector<std::string>{"b", "a"}
                                                                   : std::vector<std::string>{});
        created.push_back(item.id);
        // The tombstoned g-gone is linked too, so a whole-table read has to filter it out just as
        // a single read does.
        if (i % 2 == 0)
            for (const char* g : {"g-b", "g-gone", "g-a", "g-first"})
                linkGoal(item.id, g);
        if (i % 4 == 0) link(item.id, "p-live");
        if (i % 7 == 0) link(item.id, "p-gone", "waiting_on");
    }
    // Leaves 599 of the 600 items in the list, and shows that a deleted item does not shift the
    // links of its neighbours.
    tombstone("items", created[5]);

    const auto listed = repo.queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true);
    ASSERT_EQ(listed.size(), 599u);
    // Compares the bulk result with a single read item by item. ASSERT stops at the first
    // difference, which avoids hundreds of similar failures.
    for (const Item& item : listed)
        ASSERT_EQ(item, *repo.getItem(item.id)) << item.title;
    // The two paths could agree and both be wrong, so a few results are also checked against fixed
    // values. Item 0 both links and mentions p-live, and the link's role wins; its link to the
    // tombstoned p-gone is hidden.
    const Item first = *repo.getItem(created[0]);
    std::vector<std::string> goals;
    for (const auto& goal : first.goals)
        goals.push_back(goal.id);
    EXPECT_THAT(goals, ElementsAre("g-first", "g-a", "g-b"));
    EXPECT_THAT(ids(first.people), ElementsAre("p-live:pic"));
    // Item 1 names the same tombstoned person in its body, and there the mention is still listed.
    EXPECT_THAT(ids(repo.getItem(created[1])->people), ElementsAre("p-gone:mentioned"));
}

// Only live items, and each text given must match whole; a field given as none matches any.
TEST_F(RepositoryItemRead, FindsALiveItemByItsTexts) {
    const Item kept = repo.createItem("Rapat", "rapat besok", ItemKind::task, ItemStatus::todo,
                                      ItemPriority::normal, "isi");
    const Item gone =
        repo.createItem("Hilang", "hilang", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    tombstone("items", gone.id);
    using Text = std::optional<std::string>;
    // The body cases separate two kinds of nothing: no value leaves the field out of the search,
    // while "" asks for an empty body and so does not match "isi". Comparison is by whole text, so
    // "rapat" does not find "rapat besok".
    const struct {
        const char* name;
        Text title, rawText, body;
        bool found;
    } cases[] = {
        {"raw text", std::nullopt, "rapat besok", std::nullopt, true},
        {"title and body", "Rapat", std::nullopt, "isi", true},
        {"all three", "Rapat", "rapat besok", "isi", true},
        {"a prefix of the raw text", std::nullopt, "rapat", std::nullopt, false},
        {"another body", "Rapat", std::nullopt, "isi lain", false},
        {"an empty body is a text", "Rapat", std::nullopt, "", false},
        {"a deleted item", std::nullopt, "hilang", std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repo.findLiveItemWithText(c.title, c.rawText, c.body),
                  c.found ? Text(kept.id) : std::nullopt)
            << c.name;
}

// The database is closed first, so hydrating an empty list has to return without using it.
TEST_F(RepositoryItemRead, NoRowsRunNoStatement) {
    db->close();
    std::vector<Item> none;
    RepositoryTestAccess::hydrateLinks(repo, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace quillet
