// A key held down acts once: its auto-repeats do nothing to the rows, buttons, shortcuts and
// sheets, and a key that opens a sheet or closes a banner carries none of its repeats into what has
// the keyboard then. Each case holds its key over 20 repeats in the app's main window, marked as
// repeats or (as X's pairs Qt did not see at once) unmarked, coming in where the platform's keys do
// (so the shortcuts are in their way), and looks while it is still down and once it is up.
#include "entry/window_close_guard.h"
#include "home/composer_model.h"
#include "home/home_view_model.h"
#include "store/quit_guard.h"
#include "support/home_window_fixture.h"
#include "support/no_room.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTest>
#include <functional>
#include <memory>
#include <tuple>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

class HeldKeysTest;

struct HeldKeyCase {
    const char* name;
    Qt::Key key;
    // Prepares the window and gives the keyboard to the control the key is held on.
    std::function<void(HeldKeysTest&)> reach;
    // What holds while the key is down, and once it is up.
    std::function<void(HeldKeysTest&)> held;
    std::function<void(HeldKeysTest&)> released;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

void PrintTo(const HeldKeyCase& c, std::ostream* out) { *out << c.name; }

class HeldKeysTest : public HomeWindowFixture,
                     public ::testing::WithParamInterface<std::tuple<HeldKeyCase, Repeats>> {
public:
    HeldKeysTest() : HomeWindowFixture(ActiveWindow::yes) {}

    Item task(const std::string& title) {
        return f.store().repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                           "2025-01-02", std::nullopt, {}, {});
    }
    int doneCount() {
        int done = 0;
        for (const Item& i : f.store().repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true))
            done += i.status == ItemStatus::done;
        return done;
    }
    // The list with the keyboard, its first row current, as after Tab.
    void focusList() {
        QQuickItem* list = item("itemsList");
        ASSERT_TRUE(list);
        list->forceActiveFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(list->property("currentIndex").toInt(), 0);
    }
    QString focusedName() {
        QQuickItem* focused = window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    // "Rapat" open in the editor, which has the keyboard in its body.
    void openEditor() {
        editing = task("Rapat");
        f.store().reloadAll();
        load();
        home->openItemId(QString::fromStdString(editing.id));
        settle();
        ASSERT_TRUE(isOpen("canvasCover"));
        ASSERT_TRUE(body() && body()->hasActiveFocus());
    }
    QQuickItem* body() {
        QQuickItem* view = item("canvasBody");
        return view ? view->property("textEdit").value<QQuickItem*>() : nullptr;
    }
    std::string storedBody() { return f.store().repo().getItem(editing.id).value().bodyMd; }
    // Quits go to the window's close guard, as the app's own quit does.
    void guardQuits() {
        closeGuard = std::make_unique<WindowCloseGuard>(f.store().quitGuard(), *window, [this] { ++quits; });
        QObject::disconnect(&harness->engine(), &QQmlEngine::quit, nullptr, nullptr);
        QObject::connect(&harness->engine(), &QQmlEngine::quit, window, [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        });
    }
    void TearDown() override {
        closeGuard.reset();
        HomeWindowFixture::TearDown();
    }

    Item editing;
    std::optional<NoRoom> noRoom;
    std::unique_ptr<WindowCloseGuard> closeGuard;
    int quits = 0;
    std::size_t impactsBefore = 0;
};

TEST_P(HeldKeysTest, ActsOnce) {
    const auto& [c, repeats] = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.reach(*this));
    // As on X, where those pairs come.
    if (repeats == Repeats::unmarked) harness->find("heldKeyFilter")->setProperty("unmarkedRepeatPairs", true);
    holdKey(window, c.key, 20, repeats, c.modifiers);
    settle();
    {
        SCOPED_TRACE("held");
        c.held(*this);
    }
    releaseKey(window, c.key, c.modifiers);
    settle();
    SCOPED_TRACE("released");
    c.released(*this);
}

// The composer's line refused by storage and by every draft folder, and a quit held over it: the
// banner has the keyboard on "Stay open".
void holdAQuit(HeldKeysTest& t) {
    t.load();
    t.noRoom.emplace(NoRoom::Kind::heldAndNoDraftFolder, t.f.store());
    ASSERT_TRUE(t.noRoom->active());
    t.home->composer()->setComposerText("beli susu besok");
    ASSERT_FALSE(t.home->composer()->submit());
    ASSERT_FALSE(t.f.store().quitGuard().requestQuit());
    t.settle();
    ASSERT_TRUE(t.isOpen("heldQuitLayer"));
    ASSERT_EQ(t.focusedName(), "heldQuitStay");
}

void stayedOnce(HeldKeysTest& t) {
    EXPECT_FALSE(t.f.store().quitGuard().held());
    EXPECT_FALSE(t.isOpen("heldQuitLayer"));
    EXPECT_EQ(t.home->composer()->composerText(), "beli susu besok");
}

// The same line, with the keyboard still in the composer and no quit asked for yet.
void refuseALine(HeldKeysTest& t) {
    t.load();
    t.guardQuits();
    t.noRoom.emplace(NoRoom::Kind::heldAndNoDraftFolder, t.f.store());
    ASSERT_TRUE(t.noRoom->active());
    t.home->composer()->setComposerText("beli susu besok");
    ASSERT_FALSE(t.home->composer()->submit());
    t.home->setComposerFocused(true);
    t.settle();
}

// Only the press asked to quit: the quit is held and the window stays with the line.
void quitHeldOnce(HeldKeysTest& t) {
    EXPECT_TRUE(t.f.store().quitGuard().held());
    EXPECT_TRUE(t.isOpen("heldQuitLayer"));
    EXPECT_TRUE(t.window->isVisible());
    EXPECT_EQ(t.quits, 0);
    EXPECT_EQ(t.home->composer()->composerText(), "beli susu besok");
}

// A sheet over the editor, which Escape closes alone.
std::function<void(HeldKeysTest&)> sheetOverTheEditor(const char* opener, const char* sheet) {
    return [=](HeldKeysTest& t) {
        ASSERT_NO_FATAL_FAILURE(t.openEditor());
        ASSERT_NO_FATAL_FAILURE(t.click(opener));
        ASSERT_TRUE(t.isOpen(sheet));
    };
}
std::function<void(HeldKeysTest&)> onlyClosed(const char* sheet, const char* under) {
    return [=](HeldKeysTest& t) {
        EXPECT_FALSE(t.isOpen(sheet));
        EXPECT_TRUE(t.isOpen(under));
    };
}

void ticked(HeldKeysTest& t) {
    QQuickItem* body = t.body();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->property("text").toString(), "☑ telur");
    EXPECT_EQ(t.f.haptics->impacts.size(), t.impactsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldKeysTest,
    ::testing::Combine(::testing::Values(
        // Space marks the current task done once; the task after it, current once the done one left
        // the list, stays as it was.
        HeldKeyCase{"spaceOnATaskRow", Qt::Key_Space,
                    [](HeldKeysTest& t) {
                        for (const char* title : {"Rapat", "Beli susu", "Bayar listrik", "Kirim laporan"}) t.task(title);
                        t.f.store().reloadAll();
                        t.load();
                        t.focusList();
                    },
                    [](HeldKeysTest& t) { EXPECT_EQ(t.doneCount(), 1); },
                    [](HeldKeysTest& t) { EXPECT_EQ(t.doneCount(), 1); }},
        // Return opens the row's item once; the editor it opened takes none of its repeats.
        HeldKeyCase{"returnOnARow", Qt::Key_Return,
                    [](HeldKeysTest& t) {
                        t.task("Rapat");
                        t.f.store().reloadAll();
                        t.load();
                        t.focusList();
                    },
                    [](HeldKeysTest& t) {
                        ASSERT_TRUE(t.isOpen("canvasCover"));
                        QQuickItem* body = t.item("canvasBody");
                        ASSERT_TRUE(body);
                        EXPECT_EQ(body->property("text").toString(), "");
                    },
                    [](HeldKeysTest& t) {
                        QQuickItem* body = t.item("canvasBody");
                        ASSERT_TRUE(body);
                        EXPECT_EQ(body->property("text").toString(), "");
                        // Closed, the editor writes what it holds.
                        t.home->setSelectedItem(std::nullopt);
                        t.settle();
                        const Item stored = t.f.store().repo().queryItems(PillFilter::all, std::nullopt,
                                                                         GoalSubFilter::all, "", true)
                                                .front();
                        EXPECT_EQ(stored.bodyMd, "");
                    }},
        // "Stay open" acts on Space's press, once; the composer behind it then gets no spaces.
        HeldKeyCase{"spaceOnStayOpen", Qt::Key_Space, holdAQuit,
                    stayedOnce, stayedOnce},
        // Ctrl+Q's shortcut quits on the press alone: a repeat is no second request.
        HeldKeyCase{"ctrlQOverALineKeptNowhere", Qt::Key_Q, refuseALine, quitHeldOnce, quitHeldOnce,
                    Qt::ControlModifier},
        // A sheet's Escape closes the sheet, and leaves the editor under it open.
        HeldKeyCase{"escapeOnPickContact", Qt::Key_Escape,
                    sheetOverTheEditor("canvasPersonButton", "personPickerSheet"),
                    onlyClosed("personPickerSheet", "canvasCover"), onlyClosed("personPickerSheet", "canvasCover")},
        HeldKeyCase{"escapeOnTheDateSheet", Qt::Key_Escape, sheetOverTheEditor("canvasDate", "datePopoverSheet"),
                    onlyClosed("datePopoverSheet", "canvasCover"), onlyClosed("datePopoverSheet", "canvasCover")},
        // Return chooses the "/" list's entry once; the body takes no line breaks after it.
        HeldKeyCase{"returnOnTheSlashList", Qt::Key_Return,
                    [](HeldKeysTest& t) {
                        ASSERT_NO_FATAL_FAILURE(t.openEditor());
                        typeText(t.window, "/h1");
                        t.settle();
                        ASSERT_TRUE(t.item("slashPopup")->isVisible());
                    },
                    [](HeldKeysTest& t) {
                        EXPECT_FALSE(t.item("slashPopup")->isVisible());
                        EXPECT_EQ(t.body()->property("text").toString(), "# ");
                    },
                    [](HeldKeysTest& t) {
                        EXPECT_EQ(t.body()->property("text").toString(), "# ");
                        t.home->setSelectedItem(std::nullopt);
                        t.settle();
                        EXPECT_EQ(t.storedBody(), "# ");
                    }},
        // Ctrl+Return in the editor's body ticks the caret's checklist line once (an odd number of
        // ticks would show the same mark: each one is felt, so they are counted).
        HeldKeyCase{"ctrlReturnOnAChecklistLine", Qt::Key_Return,
                    [](HeldKeysTest& t) {
                        ASSERT_NO_FATAL_FAILURE(t.openEditor());
                        typeText(t.window, "/check");
                        QTest::keyClick(t.window, Qt::Key_Return);
                        typeText(t.window, "telur");
                        t.settle();
                        ASSERT_EQ(t.body()->property("text").toString(), "☐ telur");
                        t.impactsBefore = t.f.haptics->impacts.size();
                    },
                    ticked, ticked, Qt::ControlModifier}),
                       ::testing::Values(Repeats::marked, Repeats::unmarked)),
    [](const ::testing::TestParamInfo<std::tuple<HeldKeyCase, Repeats>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Repeats::marked ? "_marked" : "_unmarkedPairs");
    });

} // namespace
