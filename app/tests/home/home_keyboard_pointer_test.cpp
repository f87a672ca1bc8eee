// The home screen used with the keyboard alone and with the pointer: the Tab walk and its focus
// ring, keys in the composer and the list, hover and press feedback, the menus' look (highlight,
// divider, header, distance from the window's edge), the sheets' top edge and the empty state's
// spacing, each measured on the window's picture.
#include "home/composer_model.h"
#include "home/home_view_model.h"
#include "store/quit_guard.h"
#include "support/home_window_fixture.h"
#include "support/no_room.h"

#include <QImage>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

constexpr const char* today = "2025-01-02";
constexpr const char* yesterday = "2025-01-01";

const QColor accent(0x42, 0x85, 0xF4);
const QColor border(0x26, 0x27, 0x2E);
const QColor surface(0x16, 0x16, 0x18);

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& c) {
    return c.name().toStdString();
}

int luminance(const QColor& c) {
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

QRectF sceneRect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Every item under `root`, open popups included.
void forEachItem(QQuickItem* root, const std::function<void(QQuickItem*)>& visit) {
    visit(root);
    for (QQuickItem* child : root->childItems()) forEachItem(child, visit);
}

class HomeKeyboardPointerTest : public HomeWindowFixture {
protected:
    HomeKeyboardPointerTest() : HomeWindowFixture(ActiveWindow::yes) {}
    QObject* popup(const QString& name) { return harness->find(name); }
    // Open and laid out: a menu's entries settle a polish after it reports itself opened.
    bool waitShown(const QString& name) {
        QObject* p = popup(name);
        const bool shown =
            p && QTest::qWaitFor([&] { return p->property("opened").toBool() && p->property("height").toDouble() > 0; });
        // A picture runs the pending layout, so the entries stand where they are drawn.
        window->grabWindow();
        return shown;
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, k, modifiers);
        settle();
    }

    // The name of the control holding the keyboard focus: the focused item or the nearest named
    // item above it (an icon button's inner button is named by the button).
    QString focusName() {
        // The list hands its focus to the current row; the list is the stop.
        for (QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
            if (at->objectName() == "itemsList") return at->objectName();
        for (QQuickItem* at = window->activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty() && at->objectName() != "focusRing") return at->objectName();
        return {};
    }

    // Tab until `name` has the focus; false after a full round without it.
    bool tabTo(const QString& name) {
        QStringList seen;
        for (int i = 0; i < 40; ++i) {
            if (focusName() == name) return true;
            key(Qt::Key_Tab);
            seen << focusName();
        }
        ADD_FAILURE() << "walked " << seen.join(", ").toStdString();
        return false;
    }

    QList<QQuickItem*> shownRings() {
        QList<QQuickItem*> rings;
        forEachItem(window->contentItem(), [&](QQuickItem* at) {
            if (at->objectName().endsWith("ocusRing") && at->isVisible()) rings.append(at);
        });
        return rings;
    }

    QImage grab() {
        settle();
        return window->grabWindow();
    }
    QColor pixel(const QImage& image, QPointF scene) { return image.pixelColor(scene.toPoint()); }

    void hoverAt(QPointF scene) {
        QTest::mouseMove(window, scene.toPoint());
        settle();
    }
    void hover(QQuickItem* target) { hoverAt(sceneRect(target).center()); }

    // With the pointer away at `restAt`, then over `target`, then pressing it, the scene point
    // `probe` lightens at each step; the press is released at `releaseAt`, so nothing is clicked.
    void expectHoverAndPressLighten(QQuickItem* target, QPointF probe, QPointF restAt, QPoint releaseAt,
                                    const QString& name) {
        SCOPED_TRACE(name.toStdString());
        hoverAt(restAt);
        const QColor rest = pixel(grab(), probe);
        hover(target);
        const QColor hovered = pixel(grab(), probe);
        screenshot(QStringLiteral("hover_%1").arg(name));
        EXPECT_GT(luminance(hovered), luminance(rest)) << describe(rest) << " " << describe(hovered);
        QTest::mousePress(window, Qt::LeftButton, {}, sceneRect(target).center().toPoint());
        const QColor pressed = pixel(grab(), probe);
        screenshot(QStringLiteral("pressed_%1").arg(name));
        EXPECT_GT(luminance(pressed), luminance(hovered)) << describe(pressed);
        QTest::mouseRelease(window, Qt::LeftButton, {}, releaseAt);
        settle();
    }

    void screenshot(const QString& name) {
        settle();
        EXPECT_FALSE(harness->saveScreenshot(QStringLiteral("home_") + name).isEmpty());
    }

    Item task(const std::string& title, std::optional<std::string> date = today,
              const std::vector<std::string>& people = {}) {
        return f.store().repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                                           date, std::nullopt, {}, people);
    }
    std::vector<Item> stored() {
        return f.store().repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true);
    }
};

// ---- Keyboard ----

TEST_F(HomeKeyboardPointerTest, TabWalksTheScreenInLayoutOrderWithAVisibleRing) {
    task("Pay rent");
    task("Old errand", yesterday);
    f.store().reloadAll();
    load();
    home->composer()->setComposerText("kirim laporan kantor besok #errand penting");
    settle();
    const int chips = int(home->composer()->chips().size());
    ASSERT_GE(chips, 2);

    QStringList expected{"drawerButton", "goalMenuButton", "searchButton", "profileButton", "carryoverMove",
                         "carryoverPark", "carryoverHide", "itemsList"};
    for (int i = 0; i < chips; ++i) expected << QStringLiteral("chip_%1").arg(i);
    expected << "segmentNote" << "segmentTask" << "composerField" << "waitingToggle" << "sendButton";

    EXPECT_TRUE(shownRings().isEmpty());
    QStringList walked;
    for (int i = 0; i < expected.size(); ++i) {
        key(Qt::Key_Tab);
        walked << focusName();
        const QList<QQuickItem*> rings = shownRings();
        ASSERT_EQ(rings.size(), 1) << walked.last().toStdString();
        // The ring is drawn in the accent colour along the control's left edge.
        const QRectF ring = sceneRect(rings.first());
        const QImage image = grab();
        const QColor edge = pixel(image, QPointF(ring.left() + 1, ring.center().y()));
        EXPECT_TRUE(near(edge, accent, 60)) << walked.last().toStdString() << " " << describe(edge);
        screenshot(QStringLiteral("focus_%1_%2").arg(i, 2, 10, QLatin1Char('0')).arg(walked.last()));
    }
    EXPECT_EQ(walked, expected);

    // Round again, then back the same way.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "drawerButton");
    QStringList back;
    for (int i = 0; i < expected.size(); ++i) {
        key(Qt::Key_Tab, Qt::ShiftModifier);
        back.prepend(focusName());
    }
    EXPECT_EQ(back, expected);
}

TEST_F(HomeKeyboardPointerTest, AClickNeitherShowsARingNorTakesTheComposersFocus) {
    load();
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(home->composerFocused());
    clickQuickItem(item("waitingToggle"));
    clickQuickItem(item("segmentNote"));
    settle();
    EXPECT_TRUE(home->composer()->quickWaiting());
    EXPECT_EQ(home->composer()->effectiveKindText(), "note");
    EXPECT_TRUE(home->composerFocused());
    EXPECT_TRUE(shownRings().isEmpty());
}

TEST_F(HomeKeyboardPointerTest, ComposerByKeyboardAlone) {
    load();
    // Ctrl+N goes to the composer; Return captures a task.
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(home->composerFocused());
    EXPECT_TRUE(shownRings().isEmpty()); // not a Tab: the caret shows the focus
    typeText(window, "beli susu");
    key(Qt::Key_Return);
    ASSERT_EQ(stored().size(), 1u);

    // Escape puts the field down and keeps the text.
    typeText(window, "draft");
    key(Qt::Key_Escape);
    EXPECT_FALSE(home->composerFocused());
    EXPECT_EQ(home->composer()->composerText(), "draft");
    EXPECT_FALSE(window->activeFocusItem() && window->activeFocusItem()->objectName() == "composerField");

    // Note by the segment, then a note captured.
    ASSERT_TRUE(tabTo("segmentNote"));
    key(Qt::Key_Space);
    EXPECT_EQ(home->composer()->effectiveKindText(), "note");
    ASSERT_TRUE(tabTo("composerField"));
    screenshot("focus_composer_field");
    key(Qt::Key_End);
    typeText(window, " ide");
    key(Qt::Key_Return);
    ASSERT_EQ(stored().size(), 2u);
    const std::vector<Item> items = stored();
    const auto note = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.title.find("ide") != std::string::npos; });
    ASSERT_NE(note, items.end());
    EXPECT_EQ(note->kind, ItemKind::note);

    // Waiting by its toggle.
    ASSERT_TRUE(tabTo("waitingToggle"));
    key(Qt::Key_Space);
    EXPECT_TRUE(home->composer()->quickWaiting());

    // A chip's finding dropped by Space on the chip.
    home->composer()->setComposerText("kirim laporan kantor besok #errand penting");
    settle();
    const int chips = int(home->composer()->chips().size());
    ASSERT_GE(chips, 1);
    ASSERT_TRUE(tabTo("chip_0"));
    key(Qt::Key_Space);
    EXPECT_EQ(int(home->composer()->chips().size()), chips - 1);
    EXPECT_EQ(home->composer()->composerText(), "kirim laporan kantor besok #errand penting");
}

// Tab into a list scrolled down makes the first whole row in sight the current one; the list
// stays where the user left it.
TEST_F(HomeKeyboardPointerTest, TabIntoAScrolledListStartsAtTheFirstRowInSight) {
    for (int i = 1; i <= 60; ++i) task("Task number " + std::to_string(i));
    f.store().reloadAll();
    load();
    QQuickItem* list = item("itemsList");
    ASSERT_TRUE(list);
    list->setProperty("contentY", 800.0 + 13);
    settle();
    const double scrolled = list->property("contentY").toDouble();

    ASSERT_TRUE(tabTo("itemsList"));
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), scrolled);
    QQuickItem* current = qvariant_cast<QQuickItem*>(list->property("currentItem"));
    ASSERT_TRUE(current);
    const QRectF view = sceneRect(list);
    const QRectF row = sceneRect(current);
    EXPECT_TRUE(view.contains(row)) << row.top() << " in " << view.top();
    EXPECT_LT(row.top(), view.top() + row.height() + 4) << "not the first row in sight";
    screenshot("list_current_row_scrolled");
}

// The list's keys move its current row and the list follows it: after each key the row stands
// whole where the user sees it (inside the list, above the composer, clear of a toast) with its
// ring, over rows of one height and over tasks and notes of different heights. Page Down and Page
// Up move by about a screenful; Space and Return act on the row in sight.
TEST_F(HomeKeyboardPointerTest, TheListFollowsTheCurrentRowTheKeysMove) {
    const struct Step {
        const char* name;
        Qt::Key key;
        int presses;
        // The current row after the step (negative: from the end), unless it moves a screenful.
        int expected;
        bool screenful = false;
    } steps[] = {
        {"down", Qt::Key_Down, 25, 25},
        {"page down", Qt::Key_PageDown, 1, 0, true},
        {"page down again", Qt::Key_PageDown, 1, 0, true},
        {"end", Qt::Key_End, 1, -1},
        {"page down at the end", Qt::Key_PageDown, 1, -1},
        {"up", Qt::Key_Up, 3, -4},
        // Among mixed rows the first note, with the notes' caption over it.
        {"up to row 30", Qt::Key_Up, 26, 30},
        {"page up", Qt::Key_PageUp, 1, 0, true},
        {"page up again", Qt::Key_PageUp, 1, 0, true},
        {"home", Qt::Key_Home, 1, 0},
        {"page up at the top", Qt::Key_PageUp, 1, 0},
        {"down from the top", Qt::Key_Down, 1, 1},
    };
    const struct Layout {
        const char* name;
        bool mixed;
        // A toast up over the list's bottom from the start.
        bool toast;
    } layouts[] = {
        {"equal_rows", false, false},
        {"mixed_rows", true, false},
        {"equal_rows_under_a_toast", false, true},
    };
    f.store().repo().createPerson("Ana", "", "", {}, "", "");
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        for (const Item& old : stored()) f.store().repo().deleteItem(old.id);
        f.store().dismissToast();
        if (l.toast) f.store().showToast("Synced", std::nullopt, false, std::nullopt);
        if (!l.mixed) {
            for (int i = 1; i <= 60; ++i) task("Row " + std::to_string(i));
        } else {
            // Titles of one and two lines, tasks with a pills strip, notes with a second line.
            for (int i = 1; i <= 30; ++i) {
                const std::string longer = i % 3 == 0 ? " with a title long enough to wrap onto a second line" : "";
                task("Row " + std::to_string(i) + longer, today, i % 4 == 0 ? std::vector<std::string>{"Ana"}
                                                                           : std::vector<std::string>{});
                const std::string note = "Note " + std::to_string(i) + longer;
                f.store().repo().createItem(note, note, ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                                            i % 2 ? "A second line of the note" : "");
            }
        }
        f.store().reloadAll();
        load();
        QQuickItem* list = item("itemsList");
        ASSERT_TRUE(list);
        const int count = list->property("count").toInt();
        ASSERT_EQ(count, 60);
        if (l.toast) {
            ASSERT_TRUE(item("toastBanner") && item("toastBanner")->isVisible());
        }
        // Where the user sees rows: the list's own area, less what the composer and a toast cover.
        const auto inSight = [&] {
            QRectF area = sceneRect(list);
            area.setBottom(std::min(area.bottom(), sceneRect(item("bottomComposer")).top()));
            QQuickItem* toast = item("toastBanner");
            if (toast && toast->isVisible()) area.setBottom(std::min(area.bottom(), sceneRect(toast).top()));
            return area;
        };
        const auto current = [&] { return qvariant_cast<QQuickItem*>(list->property("currentItem")); };
        // The current row whole in sight with its ring; its item's id.
        const auto expectCurrentInSight = [&](const char* step) {
            SCOPED_TRACE(step);
            settle();
            QQuickItem* row = current();
            if (!row) {
                ADD_FAILURE() << "no current row";
                return QString();
            }
            const QRectF area = inSight();
            const QRectF rect = sceneRect(row);
            EXPECT_GE(rect.top(), area.top() - 0.5) << "row " << list->property("currentIndex").toInt();
            EXPECT_LE(rect.bottom(), area.bottom() + 0.5) << "row " << list->property("currentIndex").toInt();
            // A row that starts the notes comes with their caption.
            QQuickItem* caption = item("notesCaption");
            if (caption && std::abs(sceneRect(caption).bottom() - rect.top()) < 1) {
                EXPECT_GE(sceneRect(caption).top(), area.top() - 0.5);
            }
            const QList<QQuickItem*> rings = shownRings();
            EXPECT_EQ(rings.size(), 1);
            if (!rings.isEmpty()) {
                EXPECT_TRUE(row->isAncestorOf(rings.first()));
            }
            return row->objectName().mid(4);
        };

        ASSERT_TRUE(tabTo("itemsList"));
        ASSERT_EQ(list->property("currentIndex").toInt(), 0);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            const int before = list->property("currentIndex").toInt();
            const double beforeY = current()->y();
            double tallest = 0;
            for (int i = 0; i < s.presses; ++i) {
                key(s.key);
                tallest = std::max(tallest, current()->height());
            }
            const int now = list->property("currentIndex").toInt();
            if (s.screenful) {
                const bool down = s.key == Qt::Key_PageDown;
                EXPECT_TRUE(down ? now > before : now < before) << before << " to " << now;
                // About a screenful of rows: more than half the rows in sight, not past the next screen.
                const double moved = std::abs(current()->y() - beforeY);
                EXPECT_GT(moved, inSight().height() / 2) << before << " to " << now;
                EXPECT_LT(moved, inSight().height() + tallest) << before << " to " << now;
            } else {
                EXPECT_EQ(now, s.expected < 0 ? count + s.expected : s.expected);
            }
            expectCurrentInSight(s.name);
            if (s.key == Qt::Key_Down && s.presses > 1) screenshot(QStringLiteral("list_keys_down_%1").arg(l.name));
        }

        // Space marks the row in sight done, not one below the window.
        key(Qt::Key_Home);
        for (int i = 0; i < 25; ++i) key(Qt::Key_Down);
        const QString marked = expectCurrentInSight("down before space");
        key(Qt::Key_Space);
        const std::vector<Item> items = stored();
        const auto done = std::find_if(items.begin(), items.end(), [&](const Item& i) {
            return QString::fromStdString(i.id) == marked;
        });
        ASSERT_NE(done, items.end());
        EXPECT_EQ(done->status, ItemStatus::done);
        // The row left the list; the keys go on from there, past the toast it raised, and Return
        // opens the row in sight.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !item("row_" + marked); }));
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        const QString opened = expectCurrentInSight("down after space");
        key(Qt::Key_Return);
        ASSERT_TRUE(home->selectedItem());
        EXPECT_EQ(QString::fromStdString(home->selectedItem()->id), opened);
    }
}

TEST_F(HomeKeyboardPointerTest, ListByKeyboardAlone) {
    task("First");
    task("Second");
    f.store().reloadAll();
    load();

    ASSERT_TRUE(tabTo("itemsList"));
    QObject* list = item("itemsList");
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    key(Qt::Key_Down);
    ASSERT_EQ(list->property("currentIndex").toInt(), 1);
    auto currentRowId = [&] {
        QObject* row = qvariant_cast<QObject*>(list->property("currentRow"));
        return row ? row->property("id").toString() : QString();
    };
    const QString currentId = currentRowId();
    ASSERT_FALSE(currentId.isEmpty());
    const QList<QQuickItem*> rings = shownRings();
    ASSERT_EQ(rings.size(), 1);
    EXPECT_EQ(rings.first()->objectName(), "rowFocusRing");
    screenshot("list_current_row");

    // Space marks the current task done; the toast's Undo is reached by Tab and brings it back.
    key(Qt::Key_Space);
    auto status = [&](const QString& id) {
        for (const Item& i : stored())
            if (QString::fromStdString(i.id) == id) return i.status;
        return ItemStatus::todo;
    };
    EXPECT_EQ(status(currentId), ItemStatus::done);
    ASSERT_TRUE(tabTo("toastUndo"));
    screenshot("focus_toast_undo");
    // The banner lies over every presentation, out of the window's own Tab order: Tab and
    // Shift+Tab still leave and reach it.
    key(Qt::Key_Tab);
    EXPECT_NE(focusName(), "toastUndo");
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "toastUndo");
    key(Qt::Key_Space);
    EXPECT_EQ(status(currentId), ItemStatus::todo);

    // The Menu key and Shift+F10 open the current row's menu at its more button.
    ASSERT_TRUE(tabTo("itemsList"));
    const QString rowId = currentRowId();
    for (const auto& [k, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}},
                                       std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        key(k, modifiers);
        ASSERT_TRUE(waitShown("itemMenu"));
        EXPECT_EQ(popup("itemMenu")->property("itemId").toString(), rowId);
        key(Qt::Key_Escape);
        EXPECT_FALSE(isOpen("itemMenu"));
    }

    // Return opens the current item.
    key(Qt::Key_Return);
    EXPECT_TRUE(isOpen("canvasCover"));
    ASSERT_TRUE(home->selectedItem());
    EXPECT_EQ(QString::fromStdString(home->selectedItem()->id), rowId);
}

TEST_F(HomeKeyboardPointerTest, GoalMenuByKeyboard) {
    f.store().repo().createGoal("Work", {}, std::nullopt, "");
    f.store().reloadAll();
    load();
    ASSERT_TRUE(tabTo("goalMenuButton"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitShown("goalMenu"));
    key(Qt::Key_Down); // Today
    key(Qt::Key_Down); // Work, past the divider
    EXPECT_EQ(popup("goalMenu")->property("currentIndex").toInt(), 2);
    screenshot("goal_menu_keyboard");
    key(Qt::Key_Return);
    EXPECT_FALSE(isOpen("goalMenu"));
    EXPECT_EQ(item("headerSubTitle")->property("text").toString(), "Work");
}

// Return and Enter press the button Tab reached, as Space does.
TEST_F(HomeKeyboardPointerTest, ReturnAndEnterPressTheFocusedButton) {
    const struct Case {
        const char* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* opens;
    } cases[] = {
        {"drawerButton", Qt::Key_Return, Qt::NoModifier, "drawerCover"},
        {"profileButton", Qt::Key_Enter, Qt::KeypadModifier, "profileMenu"},
        {"goalMenuButton", Qt::Key_Return, Qt::NoModifier, "goalMenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        load();
        ASSERT_TRUE(tabTo(c.button));
        key(c.key, c.modifiers);
        EXPECT_TRUE(waitShown(c.opens));
    }
}

// A menu entry that puts the composer down does so when chosen with the mouse as with the keys,
// also once the sheet it opened has closed: the menu held the focus while the entry ran, and its
// closing must not hand the focus back to the field. An entry that does not (Sync Now) gives the
// field its caret back.
TEST_F(HomeKeyboardPointerTest, MenuEntriesLeaveTheComposerDownByMouseAndByKeys) {
    const struct Case {
        const char* button;
        const char* menu;
        const char* entry;
        bool byKeys;
        const char* sheet; // the sheet the entry opens, or ""
        bool composerUp;   // after the menu (and its sheet) closed
    } cases[] = {
        {"profileButton", "profileMenu", "profileMenuDone", false, "", false},
        {"profileButton", "profileMenu", "profileMenuDone", true, "", false},
        {"profileButton", "profileMenu", "profileMenuSettings", false, "settingsSheet", false},
        {"profileButton", "profileMenu", "profileMenuSettings", true, "settingsSheet", false},
        {"goalMenuButton", "goalMenu", "goalMenuNewGoal", false, "newGoalSheet", false},
        {"goalMenuButton", "goalMenu", "goalMenuNewGoal", true, "newGoalSheet", false},
        {"profileButton", "profileMenu", "profileMenuSync", false, "", true},
    };
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.byKeys ? " by keys" : " by mouse"));
        f.store().selectFilter(PillFilter::today);
        clickQuickItem(item("composerField"));
        settle();
        ASSERT_TRUE(home->composerFocused());
        clickQuickItem(item(c.button));
        ASSERT_TRUE(waitShown(c.menu));
        if (c.byKeys) {
            for (int i = 0; i < 8 && focusName() != c.entry; ++i) key(Qt::Key_Down);
            ASSERT_EQ(focusName(), c.entry);
            key(Qt::Key_Return);
        } else {
            clickQuickItem(item(c.entry));
            settle();
        }
        EXPECT_FALSE(isOpen(c.menu));
        if (std::string(c.entry) == "profileMenuDone") {
            EXPECT_EQ(f.store().activeFilter(), PillFilter::done);
        }
        if (*c.sheet) {
            ASSERT_TRUE(isOpen(c.sheet));
            // A new goal is named first: the caret waits in its name.
            if (std::string(c.sheet) == "newGoalSheet") {
                EXPECT_TRUE(item("goalTitleField")->hasActiveFocus());
            }
            QMetaObject::invokeMethod(popup(c.sheet), "close");
            settle();
        }
        EXPECT_EQ(home->composerFocused(), c.composerUp);
        EXPECT_EQ(item("composerField")->hasActiveFocus(), c.composerUp);
    }
}

TEST_F(HomeKeyboardPointerTest, ShortcutsForComposerSearchAndQuit) {
    load();
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(home->composerFocused());
    key(Qt::Key_Escape);
    EXPECT_FALSE(home->composerFocused());
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(isOpen("drawerCover"));
    EXPECT_TRUE(home->drawerStartWithSearch());
    // Also over a presentation; the app's quit saves what is open.
    QSignalSpy quit(&harness->engine(), &QQmlEngine::quit);
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
}

// A quit held over the open editor: the banner takes the keyboard, its ring on "Stay open", Tab
// and Shift+Tab go round its two buttons and never behind it, and Escape stays, leaving the editor
// open with the keyboard. Its first showing, in a fresh window, works as every later one; its
// buttons light up under the pointer.
TEST_F(HomeKeyboardPointerTest, AHeldQuitTakesTheKeyboard) {
    const Item rapat = task("Rapat");
    f.store().reloadAll();
    load();
    NoRoom none(NoRoom::Kind::heldAndNoDraftFolder, f.store());
    ASSERT_TRUE(none.active());
    home->composer()->setComposerText("beli susu besok");
    ASSERT_FALSE(home->composer()->submit());
    home->setSelectedItem(rapat);
    settle();
    ASSERT_TRUE(isOpen("canvasCover"));
    QuitGuard& guard = f.store().quitGuard();

    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        ASSERT_FALSE(guard.requestQuit());
        settle();
        ASSERT_TRUE(isOpen("heldQuitLayer"));
        EXPECT_EQ(focusName(), "heldQuitStay");
        const QList<QQuickItem*> rings = shownRings();
        ASSERT_EQ(rings.size(), 1);
        EXPECT_TRUE(item("heldQuitStay")->isAncestorOf(rings.first()));
        const QRectF ring = sceneRect(rings.first());
        EXPECT_TRUE(near(pixel(grab(), QPointF(ring.left() + 1, ring.center().y())), accent, 60));
        if (showing == 1) screenshot("held_quit_focus_stay");

        QStringList walked;
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
            key(Qt::Key_Tab, modifiers);
            walked << focusName();
            EXPECT_EQ(shownRings().size(), 1) << walked.last().toStdString();
        }
        EXPECT_EQ(walked, QStringList({"heldQuitAnyway", "heldQuitStay", "heldQuitAnyway", "heldQuitStay"}));
        if (showing == 1) {
            key(Qt::Key_Tab);
            screenshot("held_quit_focus_quit_anyway");
            key(Qt::Key_Tab);
        }

        key(Qt::Key_Escape);
        EXPECT_FALSE(guard.held());
        EXPECT_FALSE(isOpen("heldQuitLayer"));
        EXPECT_TRUE(isOpen("canvasCover"));
        EXPECT_TRUE(popup("canvasCover")->property("activeFocus").toBool());
    }

    ASSERT_FALSE(guard.requestQuit());
    settle();
    for (const QString name : {"heldQuitStay", "heldQuitAnyway"}) {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button);
        expectHoverAndPressLighten(button, button->mapToScene(QPointF(-2, button->height() / 2)),
                                   QPointF(window->width() / 2.0, window->height() - 4),
                                   QPoint(2, window->height() - 4), name);
    }
    EXPECT_TRUE(guard.held());
}

// ---- Pointer ----

TEST_F(HomeKeyboardPointerTest, HoverAndPressChangeTheLook) {
    f.store().repo().createPerson("Ana", "", "", {}, "", "");
    task("Ask Ana", today, {"Ana"});
    f.store().reloadAll();
    load();

    struct Case {
        const char* name;
        std::function<QQuickItem*()> target;
        // Where the change shows, from the target's top left.
        QPointF probe;
    };
    const std::vector<Case> cases{
        {"top_bar_button", [&] { return item("searchButton"); }, QPointF(8, 19)},
        {"goal_title", [&] { return item("goalMenuButton"); }, QPointF(2, 3)},
        {"row", [&] { return findQuickItem(item("itemsList"), "titleButton"); }, QPointF(-30, 2)},
        {"person_pill", [&] { return item("pill_person"); }, QPointF(4, 11)},
        {"send_button", [&] { return item("sendButton"); }, QPointF(19, 4)},
    };
    for (const Case& c : cases) {
        QQuickItem* target = c.target();
        ASSERT_TRUE(target) << c.name;
        expectHoverAndPressLighten(target, target->mapToScene(c.probe), QPointF(2, window->height() / 2.0),
                                   QPoint(2, window->height() / 2), c.name);
    }
}

// ---- Menus ----

struct MenuCase {
    const char* menu;
    // An entry to hover; the arrow keys highlight the first.
    const char* entry;
};

class MenuHighlight : public HomeKeyboardPointerTest, public ::testing::WithParamInterface<MenuCase> {
protected:
    void openMenu(const std::string& menu) {
        if (menu == "goalMenu") clickQuickItem(item("goalMenuButton"));
        else if (menu == "profileMenu") clickQuickItem(item("profileButton"));
        else if (menu == "itemMenu") clickQuickItem(findQuickItem(item("itemsList"), "moreButton"));
        else if (menu == "personMenu") clickQuickItem(item("pill_person"), Qt::RightButton);
    }

    // The highlight is a dark tint inside the menu's rounded surface; the entry's text stays
    // bright on it, and the menu's corners show what is behind the menu.
    void expectReadable(QQuickItem* entry, QObject* menu, bool destructive, const QString& state) {
        const QImage image = grab();
        const QRectF rect = sceneRect(entry);
        const QColor tint = pixel(image, QPointF(rect.right() - 8, rect.center().y()));
        EXPECT_TRUE(near(tint, border, 6)) << state.toStdString() << " tint " << describe(tint);
        int brightest = 0;
        QColor brightestColor;
        for (int x = int(rect.left()); x < int(rect.right()); ++x)
            for (int y = int(rect.top()); y < int(rect.bottom()); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (luminance(c) > brightest) {
                    brightest = luminance(c);
                    brightestColor = c;
                }
            }
        if (destructive) EXPECT_GT(brightestColor.red(), 200) << state.toStdString();
        else EXPECT_GT(brightest, 200) << state.toStdString();
        const QPointF corner(menu->property("x").toDouble() + 1, menu->property("y").toDouble() + 1);
        QQuickItem* overlay = qvariant_cast<QQuickItem*>(menu->property("parent"));
        const QColor cornerColor = pixel(image, overlay ? overlay->mapToScene(corner) : corner);
        EXPECT_LT(luminance(cornerColor), 40) << state.toStdString() << " corner " << describe(cornerColor);
    }
};

TEST_P(MenuHighlight, HoveredAndArrowKeyEntriesStayReadable) {
    const MenuCase& c = GetParam();
    f.store().repo().createPerson("Budi", "081234567890", "", {}, "", "");
    task("Call Budi", today, {"Budi"});
    f.store().reloadAll();
    load();
    const QString menuName = QString::fromLatin1(c.menu);

    openMenu(c.menu);
    ASSERT_TRUE(waitShown(menuName));
    QQuickItem* entry = item(QString::fromLatin1(c.entry));
    ASSERT_TRUE(entry);
    // From outside the menu onto the entry, as a pointer travels.
    hoverAt(QPointF(2, window->height() - 2));
    hover(entry);
    EXPECT_TRUE(entry->property("highlighted").toBool());
    expectReadable(entry, popup(menuName), entry->property("destructive").toBool(), "hovered");
    screenshot(QStringLiteral("%1_hovered").arg(menuName));

    // Opened afresh, the first Down highlights the first entry, next to the rounded corner.
    key(Qt::Key_Escape);
    hoverAt(QPointF(2, window->height() - 2));
    openMenu(c.menu);
    ASSERT_TRUE(waitShown(menuName));
    hoverAt(QPointF(2, window->height() - 2));
    key(Qt::Key_Down);
    QObject* menu = popup(menuName);
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first),
                              Q_ARG(int, menu->property("currentIndex").toInt()));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->property("highlighted").toBool());
    expectReadable(first, menu, false, "keyboard");
    screenshot(QStringLiteral("%1_keyboard").arg(menuName));
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuHighlight,
                         ::testing::Values(MenuCase{"goalMenu", "goalMenuNewGoal"},
                                           MenuCase{"profileMenu", "profileMenuSettings"},
                                           MenuCase{"itemMenu", "menuEntry_delete"},
                                           MenuCase{"personMenu", "personEntry_call"}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.menu); });

// Leftmost x in `rect` whose colour stands out from `background`.
int firstInkX(const QImage& image, const QRectF& rect, const QColor& background) {
    for (int x = int(rect.left()); x < int(rect.right()); ++x)
        for (int y = int(rect.top()) + 2; y < int(rect.bottom()) - 2; ++y)
            if (!near(image.pixelColor(x, y), background, 24)) return x;
    return -1;
}

TEST_F(HomeKeyboardPointerTest, ItemMenuDividerHeaderAndEdgeMargin) {
    task("Pay rent");
    f.store().reloadAll();
    load();
    clickQuickItem(findQuickItem(item("itemsList"), "moreButton"));
    ASSERT_TRUE(waitShown("itemMenu"));
    hoverAt(QPointF(2, window->height() - 2));
    const QImage image = grab();
    screenshot("item_menu_at_edge");
    QObject* menu = popup("itemMenu");

    // 8 px from the window's right edge, where the more button would have put it flush.
    const double right = menu->property("x").toDouble() + menu->property("width").toDouble();
    EXPECT_LE(right, window->width() - 8);
    const int y = int(menu->property("y").toDouble() + menu->property("height").toDouble() / 2);
    int menuRight = -1;
    for (int x = window->width() - 1; x > window->width() - 40 && menuRight < 0; --x)
        if (near(image.pixelColor(x, y), QColor(0x2A, 0x2A, 0x2F), 6) || near(image.pixelColor(x, y), surface, 3))
            menuRight = x;
    EXPECT_GE(window->width() - 1 - menuRight, 8) << menuRight;

    // The divider is in the palette's border colour.
    QQuickItem* divider = nullptr;
    forEachItem(window->contentItem(), [&](QQuickItem* at) {
        if (!divider && at->inherits("QQuickMenuSeparator") && at->isVisible())
            divider = at;
    });
    ASSERT_TRUE(divider);
    QQuickItem* lineItem = qvariant_cast<QQuickItem*>(divider->property("contentItem"));
    ASSERT_TRUE(lineItem);
    const QRectF line = sceneRect(lineItem);
    const QColor dividerColor = pixel(image, QPointF(line.center().x(), line.top()));
    EXPECT_TRUE(near(dividerColor, border, 4)) << describe(dividerColor);

    // The header ("Task · ...") starts where the entries' titles start.
    QQuickItem* header = item("menuHeader");
    QQuickItem* entry = item("menuEntry_archive");
    const QRectF entryRect = sceneRect(entry);
    const double titleX = entry->property("titleX").toDouble();
    const int headerInk = firstInkX(image, sceneRect(header), surface);
    const int titleInk = firstInkX(image, entryRect.adjusted(titleX - 4, 0, 0, 0), surface);
    EXPECT_NEAR(headerInk, titleInk, 2);
    EXPECT_GT(headerInk, entryRect.left() + 20); // past the entries' symbols
}

// ---- Sheets and the empty state ----

// The contacts sheet's "Import & Sync" button, reached with Tab, shows its ring like every other
// control, and lightens under the pointer and more when pressed.
TEST_F(HomeKeyboardPointerTest, TheImportButtonShowsItsFocusHoverAndPress) {
    load();
    AppleContactCandidate budi;
    budi.id = "c1";
    budi.name = "Budi Santoso";
    budi.phone = "6281234567890";
    f.store().setIncomingContactsImport(
        IncomingContactsImport{.id = "share", .sourceTitle = "WhatsApp Contact.vcf", .candidates = {budi}});
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen("contactsImportSheet"); }));
    QQuickItem* button = item("importButton");
    ASSERT_TRUE(button);
    ASSERT_TRUE(tabTo("importButton"));
    const QList<QQuickItem*> rings = shownRings();
    ASSERT_EQ(rings.size(), 1);
    const QRectF ring = sceneRect(rings.first());
    EXPECT_TRUE(near(pixel(grab(), QPointF(ring.left() + 1, ring.center().y())), accent, 60));
    screenshot("focus_import_button");

    // From the keyboard to the pointer: the ring goes with a click elsewhere.
    expectHoverAndPressLighten(button, button->mapToScene(QPointF(12, button->height() / 2)),
                               QPointF(window->width() / 2.0, sceneRect(button).top() - 60), QPoint(2, 2),
                               "import_button");
}

// The contacts of a hand-over, each a Tab stop with its ring and a tint under the pointer; Space
// toggles the row. Tab walks every row, also those below the list's end that it has not made yet,
// then goes on to the import button; Shift+Tab walks them back.
TEST_F(HomeKeyboardPointerTest, TabReachesEveryContactOfAHandOver) {
    load();
    QList<AppleContactCandidate> candidates;
    for (int i = 0; i < 30; ++i) {
        AppleContactCandidate c;
        c.id = QStringLiteral("c%1").arg(i);
        c.name = QStringLiteral("Kontak %1").arg(i, 2, 10, QLatin1Char('0'));
        c.phone = QStringLiteral("62812345678%1").arg(i, 2, 10, QLatin1Char('0'));
        candidates << c;
    }
    f.store().setIncomingContactsImport(
        IncomingContactsImport{.id = "share", .sourceTitle = "WhatsApp Contact.vcf", .candidates = candidates});
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen("contactsImportSheet"); }));
    QQuickItem* list = item("candidateList");
    ASSERT_TRUE(list);
    // Fewer rows made than there are contacts: the walk has to bring the rest in.
    ASSERT_EQ(findQuickItem(list, "candidateRow_c29"), nullptr);

    ASSERT_TRUE(tabTo("candidateRow_c0"));
    QList<QQuickItem*> rings = shownRings();
    ASSERT_EQ(rings.size(), 1);
    EXPECT_TRUE(item("candidateRow_c0")->isAncestorOf(rings.first()));
    screenshot("focus_contact_row");
    key(Qt::Key_Space);
    EXPECT_TRUE(item("candidateRow_c0")->property("selected").toBool());
    screenshot("focus_contact_row_selected");

    QStringList walked{focusName()};
    for (int i = 1; i <= 30; ++i) {
        key(Qt::Key_Tab);
        walked << focusName();
    }
    QStringList expected;
    for (int i = 0; i < 30; ++i) expected << QStringLiteral("candidateRow_c%1").arg(i);
    expected << "importButton";
    EXPECT_EQ(walked, expected);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "candidateRow_c29");
    key(Qt::Key_Space);
    EXPECT_TRUE(item("candidateRow_c29")->property("selected").toBool());
    EXPECT_EQ(item("importButton")->property("text").toString(), "Import & Sync (2)");
    for (int i = 0; i < 29; ++i) key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "candidateRow_c0");

    // Under the pointer a row lightens, and more while pressed.
    QQuickItem* row = item("candidateRow_c1");
    ASSERT_TRUE(row);
    expectHoverAndPressLighten(row, row->mapToScene(QPointF(row->width() - 30, row->height() / 2)),
                               QPointF(window->width() / 2.0, sceneRect(list).top() - 30), QPoint(2, 2),
                               "contact_row");
}

TEST_F(HomeKeyboardPointerTest, SheetShowsItsTopEdgeOverTheDimmedHome) {
    load();
    home->setShowSettings(true);
    settle();
    ASSERT_TRUE(isOpen("settingsSheet"));
    const QImage image = grab();
    screenshot("sheet_top_edge");
    const double top = popup("settingsSheet")->property("y").toDouble();
    const double x = window->width() / 2.0;
    EXPECT_TRUE(near(pixel(image, QPointF(x, top)), border, 4)) << describe(pixel(image, QPointF(x, top)));
    EXPECT_TRUE(near(pixel(image, QPointF(x, top + 6)), Qt::black, 2));
    // The corners are rounded: the very corner shows the dimmed home.
    EXPECT_FALSE(near(pixel(image, QPointF(1, top + 1)), border, 4));
}

TEST_F(HomeKeyboardPointerTest, EmptyStateSpacersAreEqual) {
    load();
    QQuickItem* empty = item("emptyState");
    QQuickItem* nib = item("welcomeNib");
    QQuickItem* text = item("welcomeText");
    QQuickItem* starters = item("starterTask");
    ASSERT_TRUE(empty && nib && text && starters);
    const QRectF area = sceneRect(empty);
    const QRectF nibRect = sceneRect(nib);
    const double above = nibRect.top() - area.top();
    const double between = sceneRect(starters).top() - sceneRect(text).bottom();
    EXPECT_NEAR(above, between, 1);
    EXPECT_GE(above, 40);

    // The nib is drawn where its item is: the picture's bright part is centred on it.
    const QImage image = grab();
    screenshot("empty_state_nib");
    int topInk = -1;
    int bottomInk = -1;
    for (int y = int(nibRect.top()) - 20; y < int(nibRect.bottom()) + 20; ++y) {
        bool ink = false;
        for (int x = int(nibRect.left()); x < int(nibRect.right()) && !ink; ++x)
            ink = luminance(image.pixelColor(x, y)) > 120;
        if (ink && topInk < 0) topInk = y;
        if (ink) bottomInk = y;
    }
    ASSERT_GE(topInk, 0);
    const double expectedCentre = area.top() + above + nib->height() / 2;
    EXPECT_NEAR((topInk + bottomInk) / 2.0, expectedCentre, 4);
}

} // namespace
