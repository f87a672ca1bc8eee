// The goal editor: fields, keywords, palettes and submit in C++ over a temporary store, then the
// sheet offscreen with clicks; any QML warning fails.
#include "goals/cinema_palettes.h"
#include "goals/goal_editor_model.h"
#include "store/conversions.h"
#include "support/home_window_fixture.h"
#include "support/screen_window_fixture.h"
#include "support/tab_walk.h"
#include "support/toast_text.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/doff_palette.h>

// Exercises the goal editor at three levels: the model alone, the model writing to a store, and
// the sheet driven by mouse and keyboard. The model tests set a goal and a proposed colour index,
// then read the derived fields or call submit() and look at the store, the toast and the number of
// dismissals. The view tests load the sheet in a window of its own, while the last group starts
// from the home window and reaches the sheet by key presses alone. The macro pulls the statically
// linked QML plugin into the test binary, so that its types can be found at run time.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

// Pins how the keyword text is split: cut at commas, trim, lower-case, drop what is left empty.
// Spaces inside a keyword survive ("q4 plan"), and duplicates are kept, so "a,a" gives two
// entries.
TEST(GoalEditorRules, Keywords) {
    struct Case {
        const char* text;
        QStringList keywords;
    } cases[] = {
        {" Tarn, ,LAUNCH,, q4 plan,", {"tarn", "launch", "q4 plan"}},
        {"a,a", {"a", "a"}},
        {" , ,", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(GoalEditorModel::splitKeywords(c.text), c.keywords) << c.text;
}

// The proposed colour of a new goal follows the number of goals; an edited goal keeps its own.
TEST(GoalEditorRules, FieldsFromTheInputs) {
    // An invalid QVariant as the goal means a new one; a map means an existing goal is edited.
    // That choice also decides the two titles expected below.
    struct Case {
        const char* what;
        QVariant goal;
        int defaultPaletteIdx;
        int paletteIdx;
        const char* title;
        const char* keywords;
        const char* navigationTitle;
        const char* confirmTitle;
    };
    const QVariantMap work =
        toVariantMap(Goal{.id = "g", .title = "Work", .paletteIdx = 5, .keywords = {"tarn", "q4 plan"}});
    const QVariantMap outside = toVariantMap(Goal{.id = "h", .title = "Odd", .paletteIdx = 9});
    // The proposed index wraps around the eight swatches, so 9 goals give 9 - 8 = 1. A stored
    // index does not wrap in the editor: the goal with 9 still reports 9, although no swatch has
    // that number.
    const Case cases[] = {
        {"0 goals", QVariant(), 0, 0, "", "", "New Goal", "Create"},
        {"9 goals", QVariant(), 9, 1, "", "", "New Goal", "Create"},
        {"editing", work, 3, 5, "Work", "tarn, q4 plan", "Edit Goal", "Save"},
        {"stored outside the swatches", outside, 0, 9, "Odd", "", "Edit Goal", "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two inputs may be set in either order and must end in the same fields. With the goal
        // set first, a later default of 3 must not overwrite the edited goal's 5; with the default
        // first, the goal must replace it.
        for (const bool goalFirst : {true, false}) {
            GoalEditorModel editor;
            if (goalFirst) editor.setGoal(c.goal);
            editor.setDefaultPaletteIdx(c.defaultPaletteIdx);
            if (!goalFirst) editor.setGoal(c.goal);
            EXPECT_EQ(editor.paletteIdx(), c.paletteIdx);
            EXPECT_EQ(editor.title(), c.title);
            EXPECT_EQ(editor.keywordsText(), c.keywords);
            EXPECT_EQ(editor.navigationTitle(), c.navigationTitle);
            EXPECT_EQ(editor.confirmTitle(), c.confirmTitle);
        }
    }
    // The size is asserted, not just expected, because the next line indexes into the list.
    ASSERT_EQ(GoalEditorModel::palettes().size(), 8);
    EXPECT_EQ(GoalEditorModel::palettes()[1].toMap()["name"], "Silver Slate");
}

// Runs submit() against a real temporary store. The dismissal count belongs to the fixture, so a
// test that makes several editors sees the sum over all of them.
class GoalEditorSubmit : public ::testing::Test {
protected:
    // Builds an editor wired as the sheet would have it, with the store given before the goal. The
    // model holds a pointer to the fixture's store and its signal handler captures the fixture, so
    // the returned editor must not outlive the test body.
    std::unique_ptr<GoalEditorModel> editor(const QVariant& goal = {}, int defaultPaletteIdx = 0) {
        auto model = std::make_unique<GoalEditorModel>();
        model->setStore(&f.store());
        model->setGoal(goal);
        model->setDefaultPaletteIdx(defaultPaletteIdx);
        QObject::connect(model.get(), &GoalEditorModel::dismissRequested, [this] { ++dismissals; });
        return model;
    }
    StoreFixture f;
    int dismissals = 0;
};

TEST_F(GoalEditorSubmit, NewGoalWithKeywordsAndAColour) {
    auto e = editor();
    e->setTitle("  Project Tarn ");
    e->setKeywordsText(" Tarn, ,LAUNCH,, q4 plan,");
    e->setPaletteIdx(3);
    EXPECT_TRUE(e->submit());
    EXPECT_EQ(dismissals, 1);
    ASSERT_EQ(f.store().goals().size(), 1u);
    // Read without a reloadAll() in between: submit() itself has to leave the store's list of
    // goals up to date.
    const Goal goal = f.store().goals().front();
    EXPECT_EQ(goal.title, "Project Tarn");
    EXPECT_EQ(goal.keywords, (std::vector<std::string>{"tarn", "launch", "q4 plan"}));
    EXPECT_EQ(goal.paletteIdx, 3);
    // The stored goal colour, not the swatch's dot.
    EXPECT_EQ(goal.colorHex, "#38BDF8");
    EXPECT_STREQ(cinemaPalettes[3].acc, "#4285F4");
    EXPECT_EQ(toastText(f.store()), "Goal 'Project Tarn' created");
}

TEST_F(GoalEditorSubmit, EditingKeepsAnIndexOutsideTheSwatches) {
    // As another device may have written it.
    const Goal created = f.store().repo().createGoal("Odd", {"x"}, 2, "");
    // Written with plain SQL because the repository would fold the index into 0 to 7 before
    // storing it. No WHERE is needed as the table holds a single goal, and the reload after it
    // brings the changed row into the store's list.
    f.store().db().execute("UPDATE goals SET palette_idx = 9");
    f.store().reloadAll();
    const Goal odd = f.store().goals().front();
    ASSERT_EQ(odd.paletteIdx, 9);
    auto e = editor(toVariantMap(odd));
    e->setTitle("Odder");
    EXPECT_EQ(e->paletteIdx(), 9);
    EXPECT_TRUE(e->submit());
    // Reads the rows back through the repository, so the check covers what was written and not
    // just the list the store holds. One row with the created id shows that the edit updated the
    // goal instead of adding a second.
    const auto stored = f.store().repo().listGoals(false);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().id, created.id);
    EXPECT_EQ(stored.front().title, "Odder");
    // 9 went to the store, which keeps indexes within the eight (9 & 7).
    EXPECT_EQ(stored.front().paletteIdx, 1);
    EXPECT_EQ(toastText(f.store()), "Goal 'Odder' updated");
}

// A name of spaces alone counts as empty. submit() has to refuse by itself, as it can be called
// without canSubmit() being asked first.
TEST_F(GoalEditorSubmit, BlankNameStopsWithoutClosing) {
    auto e = editor();
    e->setTitle("   ");
    EXPECT_FALSE(e->canSubmit());
    EXPECT_FALSE(e->submit());
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(f.store().goals().empty());
}

// A refused write, or a goal deleted meanwhile, keeps the sheet and its input.
TEST_F(GoalEditorSubmit, ARefusedSubmitKeepsTheSheet) {
    // This copy keeps the id after the row is deleted below, which is how an editor opened before
    // the deletion would still hold it.
    const Goal gone = f.store().repo().createGoal("Gone", {}, 0, "");
    f.store().reloadAll();
    struct Case {
        const char* what;
        QVariant goal;
    };
    f.store().repo().deleteGoal(gone.id);
    // The trigger aborts each INSERT into goals, which makes creating fail inside SQLite. The
    // second case fails for another reason: its id no longer matches a row.
    f.store().db().execute("CREATE TRIGGER refuse BEFORE INSERT ON goals BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const Case cases[] = {{"create refused", QVariant()}, {"deleted meanwhile", toVariantMap(gone)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the toast of the previous case; otherwise the second case could pass on the
        // message left by the first.
        f.store().setToast(std::nullopt);
        auto e = editor(c.goal);
        e->setTitle("Launch");
        e->setKeywordsText("q4");
        EXPECT_FALSE(e->submit());
        EXPECT_EQ(dismissals, 0);
        EXPECT_EQ(toastText(f.store()), "Failed to save goal");
        EXPECT_EQ(e->title(), "Launch");
        EXPECT_EQ(e->keywordsText(), "q4");
    }
}

// ---- The sheet offscreen ----

namespace {

// The body of the test window's QML. The sheet's bindings say window.goal and not just goal, since
// a bare name would resolve to the sheet's own property and bind it to itself. Both required
// properties need a value when the window is created, which show() supplies.
const QByteArray sheetScreen = R"(
    required property var goal
    required property int defaultPaletteIdx
    GoalEditorSheet {
        objectName: "sheet"
        anchors.fill: parent
        goal: window.goal
        defaultPaletteIdx: window.defaultPaletteIdx
    }
)";

} // namespace

class GoalEditorView : public ScreenWindowFixture {
protected:
    GoalEditorView() : ScreenWindowFixture({.content = sheetScreen, .height = 600}) {}
    // Returns the window so that a test can assert on it, and sets `sheet`, which stays null until
    // then; signal spies on the sheet can therefore be made only after this call.
    QQuickWindow* show(const QVariant& goal, int defaultPaletteIdx) {
        showScreen("sheet", {{"goal", goal}, {"defaultPaletteIdx", defaultPaletteIdx}});
        sheet = screen;
        return window;
    }
    // Collects the swatches marked as selected, in ascending order. A correct sheet gives one
    // index, or none when the goal's colour lies outside 0 to 7. All eight swatches must exist, as
    // the lookup result is used unchecked.
    QList<int> outlined() {
        QList<int> out;
        for (int i = 0; i < 8; ++i)
            if (find(QStringLiteral("swatch_%1").arg(i))->property("selected").toBool()) out << i;
        return out;
    }

    QQuickItem* sheet = nullptr;
};

TEST_F(GoalEditorView, NewGoalPickAColourAndCreate) {
    ASSERT_TRUE(show(QVariant(), 9));
    // The string form of SIGNAL is needed because dismiss() is looked up by name at run time;
    // QQuickItem, the static type here, has no such member to point to.
    QSignalSpy dismissed(sheet, SIGNAL(dismiss()));
    EXPECT_EQ(outlined(), QList<int>{1});
    EXPECT_FALSE(find("goalEditorSubmit")->isEnabled());
    EXPECT_FALSE(harness->saveScreenshot("goal_editor_new").isEmpty());

    // typeText() sends keys to the window, not to a field, so each field is clicked first to take
    // the focus.
    clickQuickItem(find("goalTitleField"));
    typeText(harness->window(), "Launch");
    clickQuickItem(find("goalKeywordsField"));
    typeText(harness->window(), "Q4, infra");
    clickQuickItem(find("swatch_3"));
    EXPECT_EQ(outlined(), QList<int>{3});
    EXPECT_TRUE(find("goalEditorSubmit")->isEnabled());
    EXPECT_EQ(find("goalEditorSubmit")->property("text").toString(), "Create");
    EXPECT_FALSE(harness->saveScreenshot("goal_editor_typed").isEmpty());

    clickQuickItem(find("goalEditorSubmit"));
    EXPECT_EQ(dismissed.count(), 1);
    ASSERT_EQ(fixture.store().goals().size(), 1u);
    EXPECT_EQ(fixture.store().goals().front().keywords, (std::vector<std::string>{"q4", "infra"}));
    EXPECT_EQ(fixture.store().goals().front().paletteIdx, 3);
}

TEST_F(GoalEditorView, EditingAGoal) {
    fixture.store().repo().createGoal("Work", {"tarn", "q4 plan"}, 2, "");
    fixture.store().db().execute("UPDATE goals SET palette_idx = 9");
    fixture.store().reloadAll();
    const Goal work = fixture.store().goals().front();
    ASSERT_TRUE(show(toVariantMap(work), 0));
    // Index 9 belongs to no swatch, so none may be outlined, not even swatch 1, to which 9 would
    // wrap for a new goal.
    EXPECT_TRUE(outlined().isEmpty());
    EXPECT_EQ(find("goalKeywordsField")->property("text").toString(), "tarn, q4 plan");
    EXPECT_EQ(find("goalEditorSubmit")->property("text").toString(), "Save");
    EXPECT_FALSE(harness->saveScreenshot("goal_editor_edit").isEmpty());
    QSignalSpy dismissed(sheet, SIGNAL(dismiss()));
    clickQuickItem(find("goalEditorClose"));
    EXPECT_EQ(dismissed.count(), 1);
}

// The swatches from the keyboard: Tab reaches the first with its ring, the arrows walk the grid as
// it stands (a row of four), and Space or Return picks the swatch in focus.
TEST_F(GoalEditorView, TheArrowsWalkTheSwatchesAndSpacePicksOne) {
    ASSERT_TRUE(show(QVariant(), 0));
    find("goalKeywordsField")->forceActiveFocus();
    // Gives the index of the swatch with the active focus, or -1 when the focus is elsewhere.
    const auto focused = [&]() -> int {
        for (int i = 0; i < 8; ++i)
            if (find(QStringLiteral("swatch_%1").arg(i))->hasActiveFocus()) return i;
        return -1;
    };
    // Requires exactly one visible ring in the whole window, inside the given swatch, so a ring
    // left behind on the previous swatch fails too.
    const auto ringOn = [&](int index) {
        const QList<QQuickItem*> rings = shownFocusRings(window);
        return rings.size() == 1 && find(QStringLiteral("swatch_%1").arg(index))->isAncestorOf(rings.first());
    };
    QTest::keyClick(window, Qt::Key_Tab);
    settle();
    ASSERT_EQ(focused(), 0);
    EXPECT_TRUE(ringOn(0));

    // Each step starts where the last one ended. The rows are 0 to 3 and 4 to 7, so Down adds four
    // (1 to 5) and Up takes four away (6 to 2). At an edge the focus stays put: Down from 6 gives
    // 6, Left from 0 gives 0.
    const struct Step {
        Qt::Key key;
        int focused;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 5}, {Qt::Key_Right, 6}, {Qt::Key_Down, 6},
                 {Qt::Key_Up, 2},    {Qt::Key_Left, 1}, {Qt::Key_Left, 0},  {Qt::Key_Left, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(window, step.key);
        settle();
        EXPECT_EQ(focused(), step.focused) << step.key;
        EXPECT_TRUE(ringOn(step.focused)) << step.key;
    }
    EXPECT_EQ(outlined(), QList<int>{0}); // the arrows only move the focus

    // The walk ended on swatch 0, so two steps right reach 2 for Space; Down then reaches 2 + 4 =
    // 6 for Return.
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Space);
    settle();
    EXPECT_EQ(outlined(), QList<int>{2});
    EXPECT_FALSE(harness->saveScreenshot("goal_editor_swatch_keyboard").isEmpty());
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(outlined(), QList<int>{6});
}

namespace {

// New Goal reached by keyboard alone, from the home screen's goal menu and from the drawer: the
// sheet opens with the caret in the name, so the first letters typed are the goal's name.
class NewGoalFocus;

// One route to the sheet. The opener returns the sheet's object name, or an empty string when a
// step on the way failed; it returns a value, so it cannot use the ASSERT macros itself, and the
// test asserts on the result.
struct NewGoalWay {
    const char* name;
    // Opens the sheet and names it.
    std::function<QString(NewGoalFocus&)> open;
};

// GoogleTest finds this by argument type and prints the route's name; without it a failure would
// show the struct as raw bytes. It must stay in the same namespace as NewGoalWay.
void PrintTo(const NewGoalWay& c, std::ostream* out) { *out << c.name; }

// The helpers are public because the route lambdas call them from outside the class.
class NewGoalFocus : public HomeWindowFixture, public ::testing::WithParamInterface<NewGoalWay> {
public:
    NewGoalFocus() : HomeWindowFixture(ActiveWindow::yes) {}
    void key(Qt::Key k) {
        QTest::keyClick(window, k);
        settle();
    }
    // Waits until the popup reports itself fully open. A name that is not found gives false at
    // once instead of a null access.
    bool opened(const QString& name) {
        QObject* popup = harness->find(name);
        return popup && QTest::qWaitFor([&] { return popup->property("opened").toBool(); });
    }
};

TEST_P(NewGoalFocus, TypingGoesIntoTheName) {
    load();
    const QString sheet = GetParam().open(*this);
    ASSERT_FALSE(sheet.isEmpty());
    ASSERT_TRUE(opened(sheet));
    typeText(window, "Tarn");
    settle();
    // The search starts from the content of the sheet just opened, so a field of the same name
    // elsewhere in the window cannot be picked up.
    QQuickItem* title = findQuickItem(qvariant_cast<QQuickItem*>(harness->find(sheet)->property("contentItemLoaded")),
                                      "goalTitleField");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Tarn");
    EXPECT_TRUE(title->hasActiveFocus());
}

// Typed at once, while the sheet still rises in a window just started (so the sheet is made
// first): the keys land in the name all the same.
TEST_P(NewGoalFocus, TypingWhileItOpensGoesIntoTheName) {
    load();
    // Must be set before the sheet is opened, so that the opening takes time and the typing falls
    // within it.
    harness->find("homeView")->setProperty("animated", true);
    const QString sheet = GetParam().open(*this);
    ASSERT_FALSE(sheet.isEmpty());
    QObject* popup = harness->find(sheet);
    // Checks `visible` and not opened(): waiting for the popup to be fully open would let the
    // animation finish, and the keys would no longer arrive during it.
    ASSERT_TRUE(popup && popup->property("visible").toBool());
    typeText(window, "Rumah tangga 2");
    settle();
    QQuickItem* title = findQuickItem(qvariant_cast<QQuickItem*>(popup->property("contentItemLoaded")),
                                      "goalTitleField");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Rumah tangga 2");
    EXPECT_TRUE(title->hasActiveFocus());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NewGoalFocus,
    ::testing::Values(
        NewGoalWay{"goalMenu",
                   [](NewGoalFocus& f) {
                       f.item("goalMenuButton")->forceActiveFocus(Qt::TabFocusReason);
                       f.key(Qt::Key_Return);
                       if (!f.opened("goalMenu")) return QString();
                       QObject* menu = f.harness->find("goalMenu");
                       // Steps down until the wanted entry is current, so the test does not depend
                       // on its exact position. The limit of six ends the loop if the entry is
                       // never reached.
                       for (int i = 0; i < 6; ++i) {
                           f.key(Qt::Key_Down);
                           auto* entry = qvariant_cast<QObject*>(menu->property("currentItem"));
                           if (entry && entry->objectName() == "goalMenuNewGoal") break;
                       }
                       f.key(Qt::Key_Return);
                       return QStringLiteral("newGoalSheet");
                   }},
        NewGoalWay{"drawer",
                   [](NewGoalFocus& f) {
                       // The round button's focus sits on the button inside it.
                       f.item("drawerButton")->property("control").value<QQuickItem*>()->forceActiveFocus(
                           Qt::TabFocusReason);
                       f.key(Qt::Key_Return);
                       if (!f.opened("drawerCover")) return QString();
                       QQuickItem* newGoal = f.item("drawerNewGoal");
                       if (!newGoal) return QString();
                       newGoal->forceActiveFocus(Qt::TabFocusReason);
                       f.key(Qt::Key_Return);
                       return QStringLiteral("drawerGoalSheet");
                   }}),
    [](const ::testing::TestParamInfo<NewGoalWay>& info) { return std::string(info.param.name); });

} // namespace
