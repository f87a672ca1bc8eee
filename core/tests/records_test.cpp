/*
 * Checks that the record types behave as values: text compares by canonical equivalence, equal
 * records hash alike, and changing one field breaks equality. The equality tests build a sample
 * and a twin that differs in how é is encoded, then pass both with a list of mutations to one
 * template, which applies them one at a time to fresh copies. The remaining tests cover what Item
 * works out from its own fields, its counts and its effective day, and how outbox and sync records
 * hold their values.
 */
#include "quillet/records.h"

#include "quillet/clock.h"
#include "quillet/outbox_entry.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// "é" precomposed and as "e" + combining acute: canonically equivalent, different bytes.
const std::string kComposed = "Caf\u00E9";
// In UTF-8 this takes 6 bytes against 5 for the composed form, so a bytewise comparison or hash
// would tell the two apart.
const std::string kDecomposed = "Cafe\u0301";

// A record equals and hashes like its canonically equivalent twin, and every mutation (one per
// field) makes it unequal.
template <typename R>
void expectValueSemantics(const R& sample, const R& equivalent,
                          const std::vector<std::function<void(R&)>>& mutations) {
    EXPECT_TRUE(sample == equivalent);
    // An unordered container looks for a key in the bucket its hash names, so equal records with
    // different hashes would be missed.
    EXPECT_EQ(std::hash<R>{}(sample), std::hash<R>{}(equivalent));
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        // A fresh copy per mutation keeps the changes from adding up; otherwise the first one
        // would make later comparisons unequal and hide a field that equality leaves out.
        R changed = sample;
        // A mutation has to write a value the sample does not hold, or the check below fails. The
        // index in its message counts from 0 in the order of the caller's list.
        mutations[i](changed);
        EXPECT_FALSE(sample == changed) << "mutation " << i;
    }
}

} // namespace

TEST(Records, GoalSummaryAndGoal) {
    expectValueSemantics<GoalSummary>({"g1", kComposed, 2, "#FBBF24"}, {"g1", kDecomposed, 2, "#FBBF24"},
                                      {[](auto& r) { r.id = "g2"; }, [](auto& r) { r.title = "x"; },
                                       [](auto& r) { r.paletteIdx = 3; },
                                       [](auto& r) { r.colorHex = "#000000"; }});
    // The sort order and the four counts are nonzero because the mutations set them to 0.
    const Goal goal{"g1", kComposed, "d", 1, "#94A3B8", {kComposed, "b"}, "active", 4, 1, 2, 3, 4};
    Goal twin = goal;
    twin.title = kDecomposed;
    // Equivalence has to reach into list elements, not just plain text fields.
    twin.keywords = {kDecomposed, "b"};
    expectValueSemantics<Goal>(goal, twin,
                               {[](auto& r) { r.id = "x"; }, [](auto& r) { r.title = "x"; },
                                [](auto& r) { r.descriptionMd = "x"; }, [](auto& r) { r.paletteIdx = 9; },
                                [](auto& r) { r.colorHex = "x"; },
                                [](auto& r) {
                                    // The same two words in reverse order make a different goal.
                                    r.keywords = {"b", kComposed};
                                },
                                [](auto& r) { r.status = "paused"; }, [](auto& r) { r.sortOrder = 0; },
                                [](auto& r) { r.openTasks = 0; }, [](auto& r) { r.waitingTasks = 0; },
                                [](auto& r) { r.doneTasks = 0; }, [](auto& r) { r.noteCount = 0; }});
}

TEST(Records, PeopleAndCategories) {
    expectValueSemantics<Person>(
        {"p1", kComposed, {"a"}, "n", "62812", "o", "c"}, {"p1", kDecomposed, {"a"}, "n", "62812", "o", "c"},
        {[](auto& r) { r.id = "x"; }, [](auto& r) { r.name = "x"; }, [](auto& r) { r.aliases = {}; },
         [](auto& r) { r.note = "x"; }, [](auto& r) { r.phone = "x"; }, [](auto& r) { r.org = "x"; },
         [](auto& r) { r.appleContactId = "x"; }});
    expectValueSemantics<ItemPersonLink>(
        {"p1", kComposed, "pic", "62812", "o"}, {"p1", kDecomposed, "pic", "62812", "o"},
        {[](auto& r) { r.id = "x"; }, [](auto& r) { r.name = "x"; }, [](auto& r) { r.role = "mentioned"; },
         [](auto& r) { r.phone = "x"; }, [](auto& r) { r.org = "x"; }});
    // Here the two spellings sit in a keyword while the names are identical, and the last mutation
    // adds a keyword, so both the elements and the length of the list are tested.
    expectValueSemantics<Category>(
        {"c1", "dev", "#4285F4", {kComposed}}, {"c1", "dev", "#4285F4", {kDecomposed}},
        {[](auto& r) { r.id = "x"; }, [](auto& r) { r.name = "x"; }, [](auto& r) { r.colorHex = "x"; },
         [](auto& r) { r.keywords.push_back("y"); }});
}

TEST(Records, SubtasksAttachmentsLocations) {
    expectValueSemantics<Subtask>({"s1", "i1", kComposed, true, 2}, {"s1", "i1", kDecomposed, true, 2},
                                  {[](auto& r) { r.id = "x"; }, [](auto& r) { r.itemId = "x"; },
                                   [](auto& r) { r.title = "x"; }, [](auto& r) { r.isDone = false; },
                                   [](auto& r) { r.sortOrder = 0; }});
    // The local bookkeeping takes part in equality too: the same file with another dirty flag,
    // cache path or synced hash is an unequal record. Size, sequence and flag start nonzero so
    // that clearing them is a change.
    const Attachment a{"a1", "i1", kComposed, "r",  "image/png", 10,   "ab",
                       "cd", true, "k",       "/c", "t1",        "t2", 5};
    Attachment twin = a;
    twin.fileName = kDecomposed;
    expectValueSemantics<Attachment>(
        a, twin,
        {[](auto& r) { r.id = "x"; }, [](auto& r) { r.itemId = "x"; }, [](auto& r) { r.fileName = "x"; },
         [](auto& r) { r.relPath = "x"; }, [](auto& r) { r.mimeType = "x"; },
         [](auto& r) { r.sizeBytes = 0; }, [](auto& r) { r.sha256 = "x"; },
         [](auto& r) { r.syncedSha256 = "x"; }, [](auto& r) { r.dirtyLocal = false; },
         [](auto& r) { r.minioKey = "x"; }, [](auto& r) { r.localCachePath = "x"; },
         [](auto& r) { r.createdAt = "x"; }, [](auto& r) { r.updatedAt = "x"; },
         [](auto& r) { r.serverSeq = 0; }});
    expectValueSemantics<ItemLocation>({kComposed, "-6.2,106.8"}, {kDecomposed, "-6.2,106.8"},
                                       {[](auto& r) { r.label = "x"; }, [](auto& r) { r.target = ""; }});
    EXPECT_EQ((ItemLocation{"Monas", "Monas"}), (ItemLocation{"Monas", "Monas"}));
}

TEST(Records, ItemEqualityCoversEveryField) {
    // The optional fields and lists start filled, so resetting or clearing them is a real change.
    // Designated initializers have to follow the declaration order of the fields.
    const Item item{
        .id = "i1",
        .kind = ItemKind::task,
        .title = kComposed,
        .rawText = "r",
        .bodyMd = "b",
        .status = ItemStatus::waiting,
        .priority = ItemPriority::high,
        .targetDate = "2025-02-03",
        .targetTime = "09:00",
        .categoryId = "c1",
        .categoryName = "dev",
        .isPinned = true,
        .completedAt = "t0",
        .workspaceRel = "w",
        .createdAt = "t1",
        .updatedAt = "t2",
        .serverSeq = 7,
        .goals = {{"g1", "A", 0, "#34D399"}, {"g2", "B", 1, "#94A3B8"}},
        .people = {{"p1", "Budi", "pic", "", ""}},
        .subtasks = {{"s1", "i1", "x", true, 0}},
        .attachments = {{"a1", "i1", "f", "", "", 0, "", "", false, "", "", "", "", 0}},
        .locations = {{"Monas", ""}},
        .links = {"https://example.org"},
    };
    Item twin = item;
    twin.title = kDecomposed;
    // Several mutations change one field inside a nested record, such as the role of the first
    // person, so comparing the lists by length alone would not pass.
    expectValueSemantics<Item>(item, twin,
                               {[](auto& r) { r.id = "x"; },
                                [](auto& r) { r.kind = ItemKind::note; },
                                [](auto& r) { r.title = "x"; },
                                [](auto& r) { r.rawText = "x"; },
                                [](auto& r) { r.bodyMd = "x"; },
                                [](auto& r) { r.status = ItemStatus::todo; },
                                [](auto& r) { r.priority = ItemPriority::urgent; },
                                [](auto& r) { r.targetDate.reset(); },
                                [](auto& r) { r.targetTime = ""; },
                                [](auto& r) { r.categoryId.reset(); },
                                [](auto& r) { r.categoryName = "ops"; },
                                [](auto& r) { r.isPinned = false; },
                                [](auto& r) { r.completedAt.reset(); },
                                [](auto& r) { r.workspaceRel = ""; },
                                [](auto& r) { r.createdAt = "x"; },
                                [](auto& r) { r.updatedAt = "x"; },
                                [](auto& r) { r.serverSeq = 8; },
                                [](auto& r) { std::swap(r.goals[0], r.goals[1]); }, // order matters
                                [](auto& r) { r.people[0].role = "mentioned"; },
                                [](auto& r) { r.subtasks[0].isDone = false; },
                                [](auto& r) { r.attachments.clear(); },
                                [](auto& r) { r.locations[0].target = "x"; },
                                [](auto& r) { r.links.push_back("https://example.com"); }});
}

TEST(Records, ItemCountsSubtasksAndAttachments) {
    Item item;
    EXPECT_EQ(item.subtasksDone(), 0);
    EXPECT_EQ(item.subtasksTotal(), 0);
    EXPECT_EQ(item.attachmentCount(), 0);
    // Done flags true, false, true give 2 of 3.
    item.subtasks = {{"s1", "i", "a", true, 0}, {"s2", "i", "b", false, 1}, {"s3", "i", "c", true, 2}};
    item.attachments.resize(2);
    EXPECT_EQ(item.subtasksDone(), 2);
    EXPECT_EQ(item.subtasksTotal(), 3);
    EXPECT_EQ(item.attachmentCount(), 2);
}

TEST(Records, ItemEffectiveDate) {
    const auto plus7 = timeZoneNamed("GMT+07:00");
    const auto minus5 = timeZoneNamed("GMT-05:00");
    // A target date that is not empty wins and is cut to its first ten characters. Otherwise the
    // creation time decides, as a day in the given zone: 17:30 UTC on 1 January is 00:30 on the
    // 2nd at +7 but 12:30 on the 1st at -5. A creation time that cannot be parsed is cut to ten
    // characters as well, which turns "not-a-timestamp-at-all" into "not-a-time".
    struct Case {
        std::optional<std::string> targetDate;
        std::string createdAt;
        const icu::TimeZone* zone;
        std::string expected;
    } cases[] = {
        {"2025-02-03", "2025-01-01T17:30:00.000Z", plus7.get(), "2025-02-03"},
        {"2025-02-03", "", plus7.get(), "2025-02-03"},
        {"2025-02-03T10:00:00Z", "", plus7.get(), "2025-02-03"},
        {std::nullopt, "2025-01-01T17:30:00.000Z", plus7.get(), "2025-01-02"},
        {"", "2025-01-01T17:30:00.000Z", plus7.get(), "2025-01-02"},
        {std::nullopt, "2025-01-01T17:30:00.000Z", minus5.get(), "2025-01-01"},
        {std::nullopt, "", plus7.get(), ""},
        {std::nullopt, "not-a-timestamp-at-all", plus7.get(), "not-a-time"},
        {"short", "", plus7.get(), "short"},
    };
    for (const auto& c : cases) {
        Item item{.targetDate = c.targetDate, .createdAt = c.createdAt};
        EXPECT_EQ(item.effectiveDateISO(*c.zone), c.expected)
            << c.targetDate.value_or("(none)") << " " << c.createdAt;
    }
}

TEST(Records, OutboxEntryHoldsJsonPayload) {
    // nlohmann json reads a braced list of pairs that start with a string as an object, so the
    // payload has the keys title and is_pinned.
    OutboxEntry entry{1, "items", "i1", {{"title", "x"}, {"is_pinned", 1}}, 0, "t"};
    EXPECT_EQ(entry.payload["title"], "x");
    // A default json value is null, so the entry has to set its payload to an object itself.
    EXPECT_TRUE(OutboxEntry{}.payload.is_object());
    const SyncState state{"d", 5, std::nullopt, "http://host"};
    EXPECT_FALSE(state.lastSyncAt);
}
