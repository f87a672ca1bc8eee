// The goals, people and address-book contacts the canvas body offers in its popup: the store's
// lists by default and after every reload, a list of the screen's own instead, and the QML item's
// inputs reaching the coordinator.
#include "editor/body/canvas_editor_lists.h"
#include "editor/body/rich_canvas_text_view.h"
#include "store/conversions.h"
#include "support/print_qstring.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"
#include "support/store_fixture.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// Titles alone are enough to compare against, since a goal's id is made by the store and not known
// to the test beforehand.
std::vector<std::string> goalTitles(const RichCanvasTextView& view) {
    std::vector<std::string> out;
    for (const Goal& goal : view.goals()) out.push_back(goal.title);
    return out;
}

std::vector<std::string> personNames(const RichCanvasTextView& view) {
    std::vector<std::string> out;
    for (const Person& person : view.people()) out.push_back(person.name);
    return out;
}

class CanvasEditorListsTest : public ::testing::Test {
protected:
    // Runs before each test: one goal and one person, then a reload, because the lists are read
    // from what the store last loaded and not from the repo.
    void SetUp() override {
        store = fixture.makeStore();
        store->repo().createGoal("Kantor baru", {}, std::nullopt, "");
        store->repo().createPerson("Ana Putri", "0812 3456 7890", "Dinas", {"ana"}, "", "ab-1");
        store->reloadAll();
    }

    // Declared before the store made from it, so the store is destroyed first.
    StoreFixture fixture;
    std::unique_ptr<AppStore> store;
};

TEST_F(CanvasEditorListsTest, TheStoresListsAreFollowedUntilTheScreenGivesItsOwn) {
    RichCanvasTextView view;
    // Listening starts before the store is set, so the first count of 1 is the signal for taking
    // over the store's goals.
    QSignalSpy goalsChanged(&view, &RichCanvasTextView::goalsChanged);
    view.setStore(store.get());
    EXPECT_EQ(view.goals(), store->goals());
    EXPECT_EQ(view.people(), store->people());
    EXPECT_EQ(goalsChanged.count(), 1);

    // A reload that changes the goals reaches the popup's list; one that changes nothing is silent.
    store->repo().createGoal("Liburan", {}, std::nullopt, "");
    store->reloadAll();
    EXPECT_EQ(goalTitles(view), (std::vector<std::string>{"Kantor baru", "Liburan"}));
    EXPECT_EQ(goalsChanged.count(), 2);
    store->reloadAll();
    EXPECT_EQ(goalsChanged.count(), 2);

    // The screen's own list stays through reloads; undefined follows the store again.
    view.setGoalsValue(QVariantList{QVariantMap{{"id", "g-x"}, {"title", "Hanya ini"}}});
    // An empty list is still a list of the screen's own, unlike undefined: people stays empty even
    // after Budi is added and the store reloads.
    view.setPeopleValue(QVariantList{});
    store->repo().createPerson("Budi", "", "", {}, "", "");
    store->reloadAll();
    EXPECT_EQ(goalTitles(view), (std::vector<std::string>{"Hanya ini"}));
    EXPECT_TRUE(view.people().empty());
    view.setGoalsValue(QVariant());
    // A null pointer stands for QML's null and hands the list back to the store just as the
    // invalid QVariant does for goals. Budi, added while the screen's list was in force, shows up
    // at once without another reload.
    view.setPeopleValue(QVariant::fromValue(nullptr));
    EXPECT_EQ(view.goals(), store->goals());
    EXPECT_EQ(personNames(view), (std::vector<std::string>{"Ana Putri", "Budi"}));

    // Without a store there is nothing to offer.
    view.setStore(nullptr);
    // The screen's own lists were given up above, so empty results here mean the store's lists
    // were let go with it.
    EXPECT_TRUE(view.goals().empty());
    EXPECT_TRUE(view.people().empty());
}

// Compares whole records after a round trip through variants, then feeds the readers values that
// are not records.
TEST_F(CanvasEditorListsTest, RecordsComeBackWholeFromTheirMaps) {
    // Every field the popup may read survives the trip through QML's maps.
    EXPECT_EQ(CanvasEditorLists::goals(toVariantList(store->goals())), store->goals());
    EXPECT_EQ(CanvasEditorLists::people(toVariantList(store->people())), store->people());
    // An assertion, not an expectation, because the next line indexes the first element.
    ASSERT_EQ(store->people().size(), 1u);
    // Shows that the record compared above really carried a contact id; with an empty one, a field
    // lost on the way would go unnoticed.
    EXPECT_EQ(store->people()[0].appleContactId, "ab-1");

    // The four entries cover a candidate wrapped as its own type, a plain map, a number and a
    // string.
    const AppleContactCandidate value{.id = "c-1", .name = "Citra", .phone = "6281299", .nickname = "Cit"};
    const QVariantList contacts{
        QVariant::fromValue(value),
        QVariantMap{{"id", "c-2"}, {"name", "Dewi"}, {"org", "Pasar"}, {"appleContactId", "ab-2"}},
        QVariant(42),
        QVariant("not a contact"),
    };
    const QList<AppleContactCandidate> read = CanvasEditorLists::contacts(contacts);
    // The number and the string are skipped without ending the read: 2 of 4 entries remain, in
    // their given order.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0], value);
    EXPECT_EQ(read[1].name, "Dewi");
    EXPECT_EQ(read[1].org, "Pasar");
    EXPECT_EQ(read[1].appleContactId, "ab-2");
    EXPECT_TRUE(CanvasEditorLists::goals(QVariantList{QVariant(1), QVariant("x")}).empty());
    // An invalid QVariant reads as an empty list; falling back to the store is decided by the
    // view, not by this reader.
    EXPECT_TRUE(CanvasEditorLists::people(QVariant()).empty());
}

// `goals` has no initial value and so starts undefined, and `people` is not bound at all: two ways
// of leaving an input unset. `contacts` starts as an empty list.
constexpr auto windowQml = R"(
import QtQuick
import Quillet
import "qrc:/Quillet/qml/editor/body"

Window {
    id: window
    width: 430
    height: 300
    property var contacts: []
    property var goals
    RichCanvasTextView {
        objectName: "canvasView"
        anchors.fill: parent
        goals: window.goals
        appleContacts: window.contacts
    }
}
)";

TEST_F(CanvasEditorListsTest, TheItemsInputsReachTheCoordinator) {
    QmlHarness harness(store.get());
    TestQmlFile qml{"canvas_lists_window.qml", windowQml};
    QQuickWindow* window = harness.load(qml.url());
    ASSERT_TRUE(window);
    // The QML item exposes the C++ view through this property; `value` gives null when the type
    // does not match, which the assertion below catches.
    auto* coordinator = findQuickItem(window, "canvasView")->property("coordinator").value<RichCanvasTextView*>();
    ASSERT_TRUE(coordinator);
    // Goals and people left unset are the store's.
    EXPECT_EQ(coordinator->goals(), store->goals());
    EXPECT_EQ(coordinator->people(), store->people());
    EXPECT_TRUE(coordinator->appleContacts().isEmpty());

    // Setting a window property re-evaluates the binding on the item right away, so the
    // coordinator can be checked without running the event loop.
    window->setProperty("contacts", QVariantList{QVariantMap{{"id", "c-1"}, {"name", "Citra"}}});
    window->setProperty("goals", QVariantList{QVariantMap{{"id", "g-x"}, {"title", "Hanya ini"}}});
    ASSERT_EQ(coordinator->appleContacts().size(), 1);
    EXPECT_EQ(coordinator->appleContacts()[0].name, "Citra");
    EXPECT_EQ(goalTitles(*coordinator), (std::vector<std::string>{"Hanya ini"}));

    // An invalid QVariant makes the property undefined again, which must travel through the
    // binding as "follow the store" and not as an empty list.
    window->setProperty("goals", QVariant());
    EXPECT_EQ(coordinator->goals(), store->goals());
}

} // namespace
} // namespace quillet::app::testing
