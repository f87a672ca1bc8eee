// Row rules of the home list (facts line, checkbox, pills, note lines, item menu), the linked-person
// rule, and the roles the item list model serves them as.
#include "common/linked_person_resolver.h"
#include "store/lists/item_list_model.h"
#include "store/lists/item_row_presenter.h"
#include "support/store_fixture.h"
#include "theme/color_from_hex.h"
#include "theme/theme.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Items built by the helpers below go straight into ItemRowPresenter, and the texts, colours and
// entries it returns are compared with tables of cases. Only then is the same logic read through
// ItemListModel, which adds a goal context and a clock, and people are resolved from links against
// a fixture store. The two goals here are shared by several tests, and their titles and colours
// are spelled out again in the expected values, so a change here must be repeated there.
const GoalSummary work{.id = "g-work", .title = "Work", .paletteIdx = 0, .colorHex = "#4285F4"};
const GoalSummary home{.id = "g-home", .title = "Home", .paletteIdx = 1, .colorHex = "#34A853"};

Item task(ItemStatus status = ItemStatus::todo, ItemPriority priority = ItemPriority::normal) {
    return Item{.id = "i1", .kind = ItemKind::task, .title = "Call the bank", .status = status, .priority = priority};
}

Item note() {
    Item item = task();
    item.kind = ItemKind::note;
    return item;
}

// The first `done` entries are the finished ones: subtasks(1, 3) gives done, open, open, which the
// facts line counts as "1/3".
std::vector<Subtask> subtasks(int done, int total) {
    std::vector<Subtask> out;
    for (int i = 0; i < total; ++i) out.push_back(Subtask{.id = std::to_string(i), .isDone = i < done});
    return out;
}

// Joining icon and label lets one list comparison cover the kind, text and order of the pills. The
// remaining pill fields are checked separately.
QStringList labels(const QList<ResourcePill>& pills) {
    QStringList out;
    for (const auto& pill : pills) out << pill.icon + ":" + pill.label;
    return out;
}

QStringList titles(const QList<ItemMenuEntry>& entries) {
    QStringList out;
    for (const auto& entry : entries) out << entry.title;
    return out;
}

} // namespace

TEST(ItemRows, FactsLine) {
    // Every fact is set at once so that the expected text fixes their order: goals, status,
    // priority, category, time, subtask count.
    Item full = task(ItemStatus::waiting, ItemPriority::urgent);
    full.goals = {work, home};
    full.categoryName = "errand";
    full.targetTime = "09:00";
    full.subtasks = subtasks(1, 3);

    Item onlyOpenGoal = task(ItemStatus::waiting);
    onlyOpenGoal.goals = {work};

    // Empty strings must count as no value: the expected line is "Important" alone, without a
    // stray "#" or separator.
    Item blanks = task(ItemStatus::todo, ItemPriority::high);
    blanks.categoryName = "";
    blanks.targetTime = "";

    const auto& theme = themePalette();
    struct Case {
        const char* name;
        Item item;
        // The id of the goal whose list is open. That goal is left out of both text and dot: with
        // "g-work" open the full item starts at "Home" with dot #34A853, with none open it starts
        // at "Work" with #4285F4.
        std::optional<std::string> activeGoal;
        QString text;
        // No value means that no goal is left to show, as when the item's only goal is the open
        // one.
        std::optional<QString> dot;
        QColor colour;
    } cases[] = {
        {"everything, Work open", full, "g-work", "Home · Waiting · Urgent · #errand · 09:00 · 1/3", "#34A853",
         theme.qlInkDim},
        {"everything, no goal open", full, std::nullopt, "Work · Home · Waiting · Urgent · #errand · 09:00 · 1/3",
         "#4285F4", theme.qlInkDim},
        {"waiting, its only goal open", onlyOpenGoal, "g-work", "Waiting", std::nullopt, theme.qlWaitingFg},
        {"waiting, outside the goal", onlyOpenGoal, std::nullopt, "Work · Waiting", "#4285F4", theme.qlInkDim},
        {"plain todo", task(), std::nullopt, "", std::nullopt, theme.qlInkDim},
        {"high, empty category and time", blanks, std::nullopt, "Important", std::nullopt, theme.qlInkDim},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto meta = ItemRowPresenter::metaInfo(c.item, c.activeGoal);
        EXPECT_EQ(meta.text, c.text);
        EXPECT_EQ(meta.dotHex, c.dot);
        // The colour depends on the finished line as well as the item. A waiting task gets the
        // waiting colour when the line is just "Waiting", but the dim ink once a goal or another
        // fact stands beside it.
        EXPECT_EQ(ItemRowPresenter::metaColor(c.item, meta), c.colour);
    }
}

TEST(ItemRows, Checkbox) {
    const auto& theme = themePalette();
    // Mark and ring follow different rules. The mark comes from the status, with archived drawn as
    // "open". The ring takes the waiting colour first and the priority after that, so waiting plus
    // urgent is not danger, while done plus urgent still is. High priority shares the waiting
    // colour, so there only the mark tells the two apart.
    struct Case {
        ItemStatus status;
        ItemPriority priority;
        QString mark;
        QColor ring;
    } cases[] = {
        {ItemStatus::waiting, ItemPriority::high, "waiting", theme.qlWaitingFg},
        {ItemStatus::waiting, ItemPriority::urgent, "waiting", theme.qlWaitingFg},
        {ItemStatus::archived, ItemPriority::urgent, "open", theme.qlDanger},
        {ItemStatus::todo, ItemPriority::high, "open", theme.qlWaitingFg},
        {ItemStatus::todo, ItemPriority::normal, "open", colorFromHex(u"#6E717C")},
        {ItemStatus::done, ItemPriority::urgent, "done", theme.qlDanger},
    };
    for (const auto& c : cases) {
        const Item item = task(c.status, c.priority);
        SCOPED_TRACE(c.mark.toStdString());
        EXPECT_EQ(ItemRowPresenter::checkboxState(item), c.mark);
        EXPECT_EQ(ItemRowPresenter::checkboxBorderColor(item), c.ring);
    }
}

TEST(ItemRows, Pills) {
    // With people and a file present, the three links get no pill of their own. The "+1" counts
    // the rest of the same kind: two people become "@Ana +1".
    Item mixed = task();
    mixed.people = {{.id = "p1", .name = "Ana"}, {.id = "p2", .name = "Budi"}};
    mixed.attachments = {{.id = "a1", .fileName = "report.pdf"}};
    mixed.links = {"https://x.org", "https://y.org", "https://z.org"};

    Item links = task();
    links.links = {"https://www.example.com/a", "https://b.org", "https://c.org"};

    Item badFirstLink = task();
    // The space makes the first address unparseable. The valid second link does not step in for
    // it, so no pill results.
    badFirstLink.links = {"http://exa mple.com", "https://b.org"};

    Item bareWord = task();
    bareWord.links = {"www.notes"};

    Item placeWithoutLink = task();
    placeWithoutLink.locations = {{.label = "", .target = ""}};

    Item places = task();
    places.locations = {{.label = "Kantor", .target = "-6.2,106.8"}, {.label = "Rumah", .target = "Bogor"}};

    Item files = task();
    files.attachments = {{.id = "a1", .fileName = "scan.png", .minioKey = "k1"},
                         {.id = "a2", .fileName = "b.txt", .localCachePath = "/c/b"}};

    struct Case {
        const char* name;
        Item item;
        QStringList pills;
        // Whether the row has a strip is decided by what the item holds, not by whether pills came
        // out: an unparseable first link or a blank place still gives true with an empty pill
        // list.
        bool strip;
    } cases[] = {
        {"two people, a file and links", mixed, {"person:@Ana +1", "paperclip:report.pdf"}, true},
        {"three links", links, {"link:example.com +2"}, true},
        {"first link does not parse", badFirstLink, {}, true},
        {"a link without host", bareWord, {"link:notes"}, true},
        {"a place without maps link", placeWithoutLink, {}, true},
        {"two places", places, {"map_pin:Kantor +1"}, true},
        {"two files", files, {"paperclip:scan.png +1"}, true},
        {"nothing", task(), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(ItemRowPresenter::pills(c.item)), c.pills);
        EXPECT_EQ(ItemRowPresenter::hasPillStrip(c.item), c.strip);
    }

    // What the pills carry for their taps and marks.
    const auto linkPill = ItemRowPresenter::pills(links).front();
    EXPECT_EQ(linkPill.url, "https://www.example.com/a");
    EXPECT_EQ(linkPill.tap, ResourcePill::Tap::link);
    const auto placePill = ItemRowPresenter::pills(places).front();
    // Only the scheme is compared, so the way the coordinates are written into the address is left
    // open here.
    EXPECT_TRUE(placePill.url.startsWith("maps://")) << placePill.url.toStdString();
    const auto personPill = ItemRowPresenter::pills(mixed).front();
    EXPECT_EQ(personPill.tap, ResourcePill::Tap::person);
    // The pill stands for two people, but its tap carries the id of the one named in the label.
    EXPECT_EQ(personPill.personId, "p1");

    // The cloud mark needs a storage key and no cached copy: adding a cache path clears it, and a
    // file without a key never had it. The dirty mark follows the local change flag.
    struct Mark {
        const char* name;
        Attachment file;
        bool cloud;
        bool dirty;
    } marks[] = {
        {"only on the host", {.id = "a", .fileName = "f", .minioKey = "k"}, true, false},
        {"cached", {.id = "a", .fileName = "f", .minioKey = "k", .localCachePath = "/c/f"}, false, false},
        {"not uploaded yet", {.id = "a", .fileName = "f"}, false, false},
        {"changed here", {.id = "a", .fileName = "f", .dirtyLocal = true, .localCachePath = "/c/f"}, false, true},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.name);
        Item item = task();
        item.attachments = {m.file};
        const auto pill = ItemRowPresenter::pills(item).front();
        EXPECT_EQ(pill.isCloud, m.cloud);
        EXPECT_EQ(pill.isDirty, m.dirty);
        EXPECT_EQ(pill.attachmentId, "a");
        EXPECT_EQ(pill.tap, ResourcePill::Tap::attachment);
    }
}

TEST(ItemRows, NoteLines) {
    // Jakarta is seven hours ahead of UTC all year, so 02:00Z must be shown as 09:00.
    const auto jakarta = timeZoneNamed("Asia/Jakarta");
    Item bare = note();
    Item goalOnly = note();
    goalOnly.goals = {work};
    Item both = note();
    both.goals = {work};
    both.bodyMd = "Agenda for **Monday**";
    Item bodyOnly = note();
    bodyOnly.bodyMd = "plain words";

    struct Case {
        const char* name;
        Item item;
        QString subtitle;
    } cases[] = {
        {"nothing", bare, ""},
        {"only a goal", goalOnly, "Work"},
        {"body only", bodyOnly, "plain words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemRowPresenter::subtitleText(c.item), c.subtitle);
    }
    // Just the goal prefix is checked, which leaves the treatment of the Markdown body open.
    EXPECT_TRUE(ItemRowPresenter::subtitleText(both).startsWith("Work · ")) << ItemRowPresenter::subtitleText(both).toStdString();

    // A creation time that is malformed or empty gives an empty text, not an error.
    struct Time {
        std::string createdAt;
        QString shown;
    } times[] = {{"2025-01-01T02:00:00.000Z", "09:00"}, {"not a time", ""}, {"", ""}};
    for (const auto& t : times) {
        Item item = note();
        item.createdAt = t.createdAt;
        EXPECT_EQ(ItemRowPresenter::createdTimeText(item, *jakarta), t.shown) << t.createdAt;
    }

    EXPECT_EQ(ItemRowPresenter::noteIconColor(goalOnly), colorFromHex(u"#4285F4"));
    EXPECT_EQ(ItemRowPresenter::noteIconColor(bare), themePalette().qlInkMuted);
}

TEST(ItemRows, ItemMenu) {
    // The day is passed in as a string, so the menu rules can be tested without a clock.
    const std::string today = "2025-01-02";
    auto dated = [](ItemStatus status, std::optional<std::string> day) {
        Item item = task(status);
        item.targetDate = std::move(day);
        return item;
    };
    struct Case {
        const char* name;
        Item item;
        QString header;
        QStringList entries;
    } cases[] = {
        {"dated today", dated(ItemStatus::todo, today), "Task · Todo",
         {"Done", "Waiting", "Open", "To Note", "Copy"}},
        {"dated yesterday", dated(ItemStatus::todo, "2025-01-01"), "Task · Todo",
         {"Done", "Waiting", "Open", "To Note", "Today", "Copy"}},
        {"undated", dated(ItemStatus::todo, std::nullopt), "Task · Todo",
         {"Done", "Waiting", "Open", "To Note", "Today", "Copy"}},
        {"done", dated(ItemStatus::done, today), "Task · Done", {"Mark Todo", "Waiting", "Open", "To Note", "Copy"}},
        {"archived", dated(ItemStatus::archived, today), "Task · Archived",
         {"Done", "Waiting", "Open", "To Note", "Copy"}},
        {"waiting", dated(ItemStatus::waiting, today), "Task · Waiting",
         {"Done", "Clear Waiting", "Open", "To Note", "Copy"}},
        {"a note", note(), "Note · Todo", {"Open", "To Task", "Copy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemRowPresenter::menuHeader(c.item), c.header);
        EXPECT_EQ(titles(ItemRowPresenter::menuEntries(c.item, today)), c.entries);
    }
    // These entries take no item, so they are the same for each row and come apart from the list
    // above.
    const auto danger = ItemRowPresenter::menuDangerEntries();
    EXPECT_EQ(titles(danger), QStringList({"Archive", "Delete"}));
    EXPECT_TRUE(danger.last().destructive);
}

// The model serves the rules as roles against its context, and tells rows when the goal changes.
TEST(ItemRows, ModelRoles) {
    StoreFixture f; // 2025-01-01T17:30:00Z is 2025-01-02 in Jakarta
    ItemListModel model;
    // Attached before the first setItems so that it sees the later changes; in this mode it logs
    // broken model rules instead of failing the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    Item first = task(ItemStatus::waiting);
    first.goals = {work};
    first.targetDate = "2025-01-02";
    Item second = note();
    second.id = "i2";
    model.setItems({first, second});
    model.setRowContext({std::nullopt, f.clock});

    const QHash<int, QByteArray> names = model.roleNames();
    // A reverse lookup by role name. An unknown name yields 0, which is Qt::DisplayRole, so a
    // misspelt name reads another role rather than stopping.
    auto role = [&](const char* name) { return names.key(name); };
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.data(row, role("title")).toString(), "Call the bank");
    EXPECT_EQ(model.data(row, role("metaText")).toString(), "Work · Waiting");
    EXPECT_EQ(model.data(row, role("menuHeader")).toString(), "Task · Waiting");
    QStringList keys;
    for (const QVariant& entry : model.data(row, role("menuEntries")).toList()) keys << entry.toMap()["key"].toString();
    // The clock stands at 00:30 on 2 January in Jakarta, the task's own date. Taking the day from
    // UTC would give 1 January and wrongly offer the entry.
    EXPECT_FALSE(keys.contains("today")) << keys.join(',').toStdString();
    EXPECT_FALSE(model.data(model.index(1), role("isTask")).toBool());
    EXPECT_EQ(model.itemById("i2")->kind, ItemKind::note);

    // The next day the same task offers "Today".
    f.setNow(StoreFixture::defaultNow + 24 * 3600);
    keys.clear();
    for (const QVariant& entry : model.data(row, role("menuEntries")).toList()) keys << entry.toMap()["key"].toString();
    EXPECT_TRUE(keys.contains("today"));

    // Created only now, so the changes from the earlier setup calls are not counted. The goal
    // switch must arrive as a single signal although the model holds two rows.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRowContext({"g-work", f.clock});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(row, role("metaText")).toString(), "Waiting");
}

TEST(LinkedPerson, Resolve) {
    StoreFixture f;
    AppStore& store = f.store();
    // Her number is left empty on purpose: it shows that a known person's empty number wins over
    // the one in the link.
    const Person ana = store.repo().createPerson("Ana", "", "Kantor", {}, "", "");
    store.reloadAll();
    // Stored after the last reload: only the repository knows her.
    const Person budi = store.repo().createPerson("Budi", "081234567890", "", {}, "", "");

    // The sources are tried in order: loaded people, then the repository, then the link itself. A
    // stored record overrides the link, so "B" becomes "Budi"; an unknown id keeps the link's name
    // and phone, and a blank name turns into "Contact".
    struct Case {
        const char* name;
        ItemPersonLink link;
        std::string resolvedName;
        std::string phone;
    } cases[] = {
        {"loaded person, link with a phone", {.id = ana.id, .name = "Ana", .phone = "6281111111111"}, "Ana", ""},
        {"stored but not loaded", {.id = budi.id, .name = "B"}, "Budi", budi.phone},
        {"unknown, named", {.id = "nobody", .name = "Citra", .phone = "62812", .org = "Org"}, "Citra", "62812"},
        {"unknown, unnamed", {.id = "nobody", .name = ""}, "Contact", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Person person = LinkedPersonResolver::resolveLinkedPerson(c.link, store);
        EXPECT_EQ(person.name, c.resolvedName);
        EXPECT_EQ(person.phone, c.phone);
        // The id stays that of the link even when the person had to be made up from it.
        EXPECT_EQ(person.id, c.link.id);
    }

    // A tap opens the editor when the person's own number is empty, whatever the link carries.
    const auto edit = LinkedPersonResolver::handleHomePersonTap({.id = ana.id, .name = "Ana", .phone = "6281111111111"},
                                                                store);
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->name, "Ana");
    // This link has no phone, but Budi's stored number is enough to keep the editor closed.
    EXPECT_FALSE(LinkedPersonResolver::handleHomePersonTap({.id = budi.id, .name = "Budi"}, store));

    // A storage error is dropped: the person is made from the link.
    store.db().execute("DROP TABLE item_people");
    store.db().execute("DROP TABLE people");
    // The loaded list still lacks Budi, so the lookup has to reach the repository and fail there.
    // The empty phone below proves the link was used, because the stored record had a number.
    // Nothing that needs the people table can follow this step.
    const Person fallback = LinkedPersonResolver::resolveLinkedPerson({.id = budi.id, .name = "Budi"}, store.people(),
                                                                      store.repo());
    EXPECT_EQ(fallback.name, "Budi");
    EXPECT_EQ(fallback.phone, "");
}
