/*
 * Checks the chips shown above a canvas: first the plain function that derives them from an item
 * and its body text, then the view model that shows them and acts on taps. A field becomes a chip
 * when it differs from its default and the body holds no token for it; tapping a chip clears the
 * field in the model and in the repository. The view model tests write through the repository
 * first, then call reloadAll, then look the item up, and .value() throws if the lookup finds
 * nothing. Chips are compared by text and order, so a change of order fails here too.
 */
#include "editor/blank_canvas_view_model.h"
#include "editor/canvas_header_chip.h"
#include "support/store_fixture.h"
#include "theme/theme.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

QStringList texts(const std::vector<CanvasHeaderChip>& chips) {
    QStringList out;
    for (const CanvasHeaderChip& chip : chips) out << chip.text;
    return out;
}

QStringList texts(const CanvasHeaderChipListModel& model) { return texts(model.chips()); }

// An entry without a title reads as "---", which is how a separator shows up in the expected lists
// below.
QStringList menuTitles(const QVariantMap& menu) {
    QStringList out;
    for (const QVariant& entry : menu.value("entries").toList())
        out << entry.toMap().value("title", "---").toString();
    return out;
}

// Goals and people stay empty, so the chips of such an item come from the three arguments alone.
Item itemWith(ItemStatus status, ItemPriority priority, bool pinned) {
    Item item;
    item.id = "i1";
    item.title = "Rapat";
    item.status = status;
    item.priority = priority;
    item.isPinned = pinned;
    return item;
}

} // namespace

TEST(CanvasHeaderChips, ShowOnlyFieldsTheBodyDoesNotCarry) {
    struct Case {
        const char* name;
        Item item;
        std::string body;
        QStringList expected;
    };
    Item linked = itemWith(ItemStatus::todo, ItemPriority::normal, false);
    linked.goals = {GoalSummary{.id = "g1", .title = "Lari"}, GoalSummary{.id = "g2", .title = "Baca"}};
    linked.people = {ItemPersonLink{.id = "p1", .name = "Budi"}, ItemPersonLink{.id = "p2", .name = "Sari"}};
    // A token hides a chip only if it stands for the same value: [[tag:urgent]] leaves
    // "#important" on a high item, while [[tag:penting]] hides it. Links are matched one by one,
    // so tokens for g1 and p2 leave "#Baca" and "@Budi". The order is priority, status, pin,
    // goals, people.
    const std::vector<Case> cases{
        {"plain item", itemWith(ItemStatus::todo, ItemPriority::normal, false), "", {}},
        {"urgent", itemWith(ItemStatus::todo, ItemPriority::urgent, false), "", {"#urgent"}},
        {"urgent with its token", itemWith(ItemStatus::todo, ItemPriority::urgent, false), "x [[tag:urgent]]", {}},
        {"high with penting", itemWith(ItemStatus::todo, ItemPriority::high, false), "[[tag:penting]]", {}},
        {"high", itemWith(ItemStatus::todo, ItemPriority::high, false), "[[tag:urgent]]", {"#important"}},
        {"done", itemWith(ItemStatus::done, ItemPriority::normal, false), "", {"#done"}},
        {"done with selesai", itemWith(ItemStatus::done, ItemPriority::normal, false), "[[tag:selesai]]", {}},
        {"archived", itemWith(ItemStatus::archived, ItemPriority::normal, false), "", {"#archive"}},
        {"pinned and waiting", itemWith(ItemStatus::waiting, ItemPriority::normal, true), "", {"#waiting", "#pin"}},
        {"waiting as tunggu", itemWith(ItemStatus::waiting, ItemPriority::normal, true), "[[tag:tunggu]]", {"#pin"}},
        {"every field", itemWith(ItemStatus::waiting, ItemPriority::urgent, true), "", {"#urgent", "#waiting", "#pin"}},
        {"links in stored order", linked, "", {"#Lari", "#Baca", "@Budi", "@Sari"}},
        {"linked and named in the body", linked, "[[goal:g1|Lari]] [[person:p2|Sari]]", {"#Baca", "@Budi"}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(canvasHeaderChips(c.item, c.body)), c.expected) << c.name;

    // Priority comes before status, so index 0 is the urgent chip and index 1 the done chip.
    const auto colours = canvasHeaderChips(itemWith(ItemStatus::done, ItemPriority::urgent, false), "");
    EXPECT_EQ(colours[0].color, themePalette().qlDoffRose);
    EXPECT_EQ(colours[1].color, themePalette().qlDoffSage);
    // Two goals take indexes 0 and 1, so index 2 is the first person; people are underlined and
    // goals are not.
    const auto people = canvasHeaderChips(linked, "");
    EXPECT_TRUE(people[2].underline);
    EXPECT_FALSE(people[0].underline);
}

TEST(CanvasHeaderChips, TapsClearTheirFieldAtOnceAndStoreIt) {
    StoreFixture f;
    AppStore& store = f.store();
    const Goal goal = store.repo().createGoal("Lari", {}, std::nullopt, "");
    // High, done, pinned and linked to a goal: one chip for each action tapped below.
    const Item item = store.repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::done, ItemPriority::high,
                                              "", std::nullopt, std::nullopt, {goal.id}, {}, std::nullopt, {}, true);
    store.reloadAll();
    BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(item.id)).value());
    ASSERT_EQ(texts(*vm.headerChips()), QStringList({"#important", "#done", "#pin", "#Lari"}));

    f.console->lines.clear();
    // These three actions clear a field of the item itself and take an empty id; unlinking has to
    // say which goal.
    for (const char* action : {"clearPriority", "clearStatus", "unpin"}) vm.tapHeaderChip(action, {});
    vm.tapHeaderChip("unlinkGoal", QString::fromStdString(goal.id));
    // Read without another reloadAll, so the model must have updated itself on the tap. The
    // repository is read next to show that the change was stored as well.
    EXPECT_TRUE(texts(*vm.headerChips()).isEmpty());
    const Item saved = store.repo().getItem(item.id).value();
    EXPECT_EQ(saved.priority, ItemPriority::normal);
    EXPECT_EQ(saved.status, ItemStatus::todo);
    EXPECT_FALSE(saved.isPinned);
    EXPECT_TRUE(saved.goals.empty());
}

TEST(CanvasHeaderChips, AChipGoneWithItsTokenStaysGoneWhenTheTokenIsDeleted) {
    StoreFixture f;
    AppStore& store = f.store();
    // The priority is stored and the body names it too, so the chip starts out hidden.
    const Item item = store.repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                              ItemPriority::urgent, "a [[tag:urgent]]");
    store.reloadAll();
    BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(item.id)).value());
    EXPECT_TRUE(texts(*vm.headerChips()).isEmpty());
    // Deleting the token has to reset the priority as well. If the item stayed urgent, the body
    // would no longer carry it and "#urgent" would appear.
    vm.setBodyText("a ");
    EXPECT_EQ(store.repo().getItem(item.id)->priority, ItemPriority::normal);
    EXPECT_TRUE(texts(*vm.headerChips()).isEmpty());
}

TEST(CanvasHeaderChips, PersonChipMenusAndTheirEntries) {
    StoreFixture f;
    AppStore& store = f.store();
    const Person withPhone = store.repo().createPerson("Budi", "081234567890", "", {}, "", "");
    const Person without = store.repo().createPerson("Sari", "", "", {}, "", "");
    Item item = store.repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                        std::nullopt, std::nullopt, {}, {"Budi", "Sari"});
    store.reloadAll();
    // Read back because the item was created with people's names, while the menus below are asked
    // for by the ids in its links.
    item = store.repo().getItem(item.id).value();
    ASSERT_EQ(item.people.size(), 2u);
    // A link whose person is found nowhere: its own id, name and phone make the menu.
    item.people.push_back(ItemPersonLink{.id = "gone", .name = "Tono", .phone = "6281111111", .org = "Kantor"});
    // Built from the local copy, since the stored item lacks the third link.
    BlankCanvasViewModel vm(store, item);

    struct Case {
        const char* name;
        QString personId;
        QStringList titles;
    };
    // The phone number decides the menu: without one there is nothing to call or copy, and "Add
    // Number" takes the place of those entries.
    const std::vector<Case> cases{
        {"with a phone", QString::fromStdString(withPhone.id), {"WhatsApp", "Call", "Copy Number", "Edit", "---", "Unlink"}},
        {"without", QString::fromStdString(without.id), {"Add Number", "---", "Unlink"}},
        {"found nowhere", "gone", {"WhatsApp", "Call", "Copy Number", "Edit", "---", "Unlink"}},
    };
    for (const Case& c : cases) EXPECT_EQ(menuTitles(vm.personChipMenu(c.personId)), c.titles) << c.name;

    // The spy stays for the rest of the test, so its counts add up: one from "edit", a second from
    // the tap on Sari.
    QSignalSpy edits(&vm, &BlankCanvasViewModel::editPersonRequested);
    vm.runPersonChipMenuEntry("gone", "whatsApp");
    ASSERT_EQ(f.urlOpener->opened.size(), 1);
    EXPECT_TRUE(f.urlOpener->opened[0].toString().contains("6281111111"));
    vm.runPersonChipMenuEntry("gone", "edit");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].toMap().value("name"), "Tono");
    EXPECT_EQ(edits[0][0].toMap().value("org"), "Kantor");

    // A tap on a person without a number opens the editor; with one, WhatsApp.
    vm.tapHeaderChip("person", QString::fromStdString(without.id));
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[1][0].toMap().value("name"), "Sari");
    vm.tapHeaderChip("person", QString::fromStdString(withPhone.id));
    EXPECT_EQ(f.urlOpener->opened.size(), 2);

    // Three people were linked in the model and one is unlinked, yet just "@Budi" is left: the
    // link to "gone" was never stored and drops out as well.
    vm.runPersonChipMenuEntry(QString::fromStdString(without.id), "unlink");
    const Item saved = store.repo().getItem(item.id).value();
    ASSERT_EQ(saved.people.size(), 1u);
    EXPECT_EQ(saved.people[0].id, withPhone.id);
    EXPECT_EQ(texts(*vm.headerChips()), QStringList({"@Budi"}));
}

TEST(CanvasHeaderChips, DateReadsAsTheItemsDay) {
    StoreFixture f;
    AppStore& store = f.store();
    // The stored day is a plain date; 3 February 2025 is a Monday, and the day is shown without a
    // leading zero.
    const Item item = store.repo().createItem("Rapat", "Rapat", ItemKind::task, ItemStatus::todo,
                                              ItemPriority::normal, "", std::string("2025-02-03"));
    store.reloadAll();
    BlankCanvasViewModel vm(store, store.knownItem(QString::fromStdString(item.id)).value());
    EXPECT_EQ(vm.dateText(), "Mon, 3 Feb 2025");
}
