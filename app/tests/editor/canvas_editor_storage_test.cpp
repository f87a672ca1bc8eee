// The item editor opened from the home screen, offscreen, over storage that refuses writes and
// under a sync that pulls another device's version of its item from the fake Host PC. Any QML
// warning fails.
#include "editor/blank_canvas_view_model.h"
#include "editor/canvas_attachment_controller.h"
#include "entry/window_close_guard.h"
#include "home/home_view_model.h"
#include "support/canvas_editor_fixture.h"
#include "support/fake_host_pc.h"
#include "support/held_write_lock.h"
#include "support/no_room.h"
#include "support/quick_test_items.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <quillet/ids.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Real network work on the worker pool: wait for the result to come back, not for the clock.
constexpr int resultWaitMs = 20000;

class CanvasEditorStorageTest : public CanvasEditorFixture {
protected:
    CanvasEditorStorageTest() : CanvasEditorFixture(QStringLiteral("canvas_storage_")) {}

    // The body's TextEdit (its view carries the same name).
    QQuickItem* bodyEdit() {
        for (QQuickItem* candidate : canvas()->findChildren<QQuickItem*>("canvasBody"))
            if (QQuickItem* edit = candidate->property("textEdit").value<QQuickItem*>()) return edit;
        return nullptr;
    }
    QQuickItem* titleField() { return item("canvasTitle"); }
    bool shown(const QString& name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // The toast is drawn over whatever is presented: its own fill is on screen at its left end.
    bool toastInFront() {
        QQuickItem* banner = item("toastBanner");
        return banner && banner->isVisible() &&
               drawnColorAt(banner, QPointF(8, banner->height() / 2)) == QColor("#1B1C22");
    }
    QString toastText() { return f.store().toast() ? f.store().toast()->message : QString(); }
    // The store syncs with `host` from now on.
    void connectTo(const FakeHostPc& host) {
        f.store().setSyncMode("client");
        f.store().setHostURL(QString::fromStdString(host.baseURL()));
    }
    // One sync run to its end, and the window after it.
    void sync() {
        QSignalSpy finished(&f.store(), &AppStore::syncFinished);
        f.store().syncNow(false);
        ASSERT_TRUE(finished.count() == 1 || finished.wait(resultWaitMs));
        settle();
    }
};

} // namespace

// Every write refused (another program holds the database past the busy time-out): the typed text
// stays in the editor, the failure shows over it, Back and Escape keep it open, and the text lands
// as soon as storage takes writes again.
TEST_F(CanvasEditorStorageTest, TypedTextStorageRefusesStaysShownUntilItLands) {
    const Item created =
        f.store().repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    open(created);
    QQuickItem* edit = bodyEdit();
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    typeText(window, "Catatan penting");
    settle();

    HeldWriteLock lock(f.store());
    f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    settle();
    EXPECT_TRUE(shown("canvasSaveFailed"));
    EXPECT_EQ(toastText(), "Failed to save changes");
    EXPECT_TRUE(toastInFront());
    screenshot("save_failed");

    click("canvasClose");
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(isOpen("canvasCover"));
    EXPECT_EQ(edit->property("text").toString(), "Catatan penting");
    EXPECT_TRUE(shown("canvasSaveFailed"));
    EXPECT_EQ(stored(created).bodyMd, "");

    // The next reload (an activation, a sync run, any action that wrote) tries again.
    lock.release();
    f.store().reloadAll();
    f.scheduler->advance(0);
    settle();
    EXPECT_EQ(stored(created).bodyMd, "Catatan penting");
    EXPECT_FALSE(shown("canvasSaveFailed"));
    click("canvasClose");
    EXPECT_FALSE(isOpen("canvasCover"));
}

// No room for the typed text anywhere: the banner says it is only in this window. A quit then stays
// with the editor and says why, in front of it, laid out on its first showing as on later ones;
// "Stay open" takes it away, and room coming back lets the held quit go on.
TEST_F(CanvasEditorStorageTest, TextKeptNowhereSaysSoAndAHeldQuitSaysWhy) {
    const Item created =
        f.store().repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    open(created);
    int quits = 0;
    WindowCloseGuard closeGuard(f.store().quitGuard(), *window, [&quits] { ++quits; });
    QQuickItem* edit = bodyEdit();
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    typeText(window, "Catatan penting");
    settle();

    NoRoom none(NoRoom::Kind::heldAndNoDraftFolder, f.store());
    ASSERT_TRUE(none.active());
    f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    settle();
    ASSERT_TRUE(shown("canvasSaveFailed"));
    EXPECT_EQ(item("canvasSaveFailedText")->property("text").toString(),
              "Not saved, and no copy could be kept on disk: this text is only in this window. Free some "
              "space; it is saved as soon as storage works again.");
    screenshot("kept_nowhere");

    // The buttons of the held quit's banner, by name and place in the window.
    const auto heldButtons = [this] {
        QStringList found;
        for (const QString name : {"heldQuitStay", "heldQuitAnyway"}) {
            QQuickItem* button = item(name);
            if (!button || !button->isVisible()) continue;
            const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            found << QStringLiteral("%1 %2,%3 %4x%5")
                         .arg(name)
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height());
        }
        return found;
    };
    QStringList first;
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        EXPECT_FALSE(window->close());
        settle();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(isOpen("canvasCover"));
        EXPECT_EQ(edit->property("text").toString(), "Catatan penting");
        ASSERT_TRUE(shown("heldQuitBanner"));
        EXPECT_TRUE(item("heldQuitText")->property("text").toString().contains("only in this window"));
        if (showing == 1) {
            screenshot("held_quit");
            first = heldButtons();
            EXPECT_EQ(first.size(), 2);
        } else {
            window->grabWindow();
            EXPECT_EQ(heldButtons(), first);
        }
        click("heldQuitStay");
        EXPECT_FALSE(shown("heldQuitBanner"));
        EXPECT_FALSE(f.store().quitGuard().held());
    }
    EXPECT_EQ(quits, 0);

    // The held quit has the keyboard: room coming back is found by its own tries.
    EXPECT_FALSE(window->close());
    none.roomForDrafts();
    f.scheduler->advance(QuitGuard::retryIntervalMs);
    settle();
    EXPECT_FALSE(shown("heldQuitBanner"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(item("canvasSaveFailedText")->property("text").toString(),
              "Not saved. Your text stays here and is saved as soon as storage works again.");
}

// The database refuses the typed text and only the runtime folder takes its draft: the banner says
// the text lasts until the logout, and a quit stays with the editor and says so too. Room for the
// draft on disk lets the held quit go on, with the storage still refusing.
TEST_F(CanvasEditorStorageTest, TextKeptOnlyInMemorySaysItLastsUntilTheLogout) {
    const Item created =
        f.store().repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    open(created);
    int quits = 0;
    WindowCloseGuard closeGuard(f.store().quitGuard(), *window, [&quits] { ++quits; });
    QQuickItem* edit = bodyEdit();
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    NoRoom none(NoRoom::Kind::heldAndOnlyTheRuntimeFolder, f.store());
    ASSERT_TRUE(none.active());
    typeText(window, "Catatan penting");
    f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    settle();
    ASSERT_TRUE(shown("canvasSaveFailed"));
    EXPECT_EQ(item("canvasSaveFailedText")->property("text").toString(),
              "Not saved, and no copy could be kept on disk: this text is kept in memory only, until you log "
              "out. Free some space; it is saved as soon as storage works again.");
    screenshot("kept_until_logout");

    EXPECT_FALSE(window->close());
    settle();
    ASSERT_TRUE(shown("heldQuitBanner"));
    EXPECT_EQ(item("heldQuitText")->property("text").toString(),
              "Typed text could not be saved, and no copy could be kept on disk: it is kept in memory only, "
              "until you log out. Free some space; it is saved as soon as storage works again, and Quillet then "
              "quits. Quitting again quits now, and the text is lost if you log out before Quillet starts "
              "again.");
    screenshot("held_quit_until_logout");

    // The held quit has the keyboard: room for the draft on disk is found by its own tries.
    none.roomForDrafts();
    f.scheduler->advance(QuitGuard::retryIntervalMs);
    settle();
    EXPECT_FALSE(shown("heldQuitBanner"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(item("canvasSaveFailedText")->property("text").toString(),
              "Not saved. Your text stays here and is saved as soon as storage works again.");
}

// "Camera unavailable" from the editor is seen at once, over the editor.
TEST_F(CanvasEditorStorageTest, AToastFromTheEditorShowsOverIt) {
    const Item created =
        f.store().repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    f.camera->available = false;
    open(created);
    vm()->attachments()->openCameraIfAvailable();
    settle();
    EXPECT_EQ(toastText(), "Camera unavailable");
    EXPECT_TRUE(toastInFront());
    screenshot("camera_unavailable");
}

// Client mode, the item open in the editor, another device's edit pulled from the Host PC: with
// nothing unsaved the editor shows it (the caret where it was); over unsaved typing both texts are
// kept, and the Host PC is told the typed text rests on the version the editor showed.
class CanvasEditorPullTest : public CanvasEditorStorageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CanvasEditorPullTest, APullUnderTheOpenEditor) {
    const bool typeFirst = GetParam();
    FakeHostPc host;
    AppStore& store = f.store();
    connectTo(host);
    const Item created = store.repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo,
                                                 ItemPriority::normal, "Agenda awal");
    ASSERT_NO_FATAL_FAILURE(sync());
    const std::int64_t shownSeq = stored(created).serverSeq;
    ASSERT_GT(shownSeq, 0);

    open(created);
    QQuickItem* edit = bodyEdit();
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    edit->setProperty("cursorPosition", 6); // "Agenda| awal"
    if (typeFirst) typeText(window, " rapat");
    settle();

    nlohmann::json other = *host.record("items", created.id);
    other["title"] = "Rapat dari laptop";
    other["body_md"] = "Agenda dari laptop";
    other["updated_at"] = "2025-01-01T18:00:00.000Z";
    host.putRecord("items", other);
    ASSERT_NO_FATAL_FAILURE(sync());

    if (!typeFirst) {
        EXPECT_EQ(titleField()->property("text").toString(), "Rapat dari laptop");
        EXPECT_EQ(edit->property("text").toString(), "Agenda dari laptop");
        EXPECT_EQ(edit->property("cursorPosition").toInt(), 6);
        EXPECT_TRUE(edit->hasActiveFocus());
        screenshot("pulled_taken");
    } else {
        EXPECT_EQ(edit->property("text").toString(), "Agenda rapat awal");
        EXPECT_EQ(toastText(), "Edited on another device · both versions kept");
        EXPECT_TRUE(toastInFront());
        screenshot("pulled_beside_typing");
        f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
        EXPECT_EQ(stored(created).bodyMd, "Agenda rapat awal");

        // The next push hands the typed text over as a change of the version the editor showed:
        // the Host PC reports the conflict; the other text lives on in the copy.
        ASSERT_NO_FATAL_FAILURE(sync());
        std::optional<std::int64_t> pushedBase;
        for (const FakeHostPc::Request& push : host.requests("POST", "/api/v1/sync/push")) {
            const nlohmann::json body = push.json();
            for (const nlohmann::json& mutation : body["mutations"])
                if (mutation.value("record_id", "") == created.id &&
                    mutation["payload"].value("body_md", "") == "Agenda rapat awal")
                    pushedBase = mutation.value("base_server_seq", std::int64_t{-1});
        }
        EXPECT_EQ(pushedBase, shownSeq);
        EXPECT_EQ(toastText(), "1 conflicts saved");
        EXPECT_EQ(host.record("items", created.id)->value("body_md", ""), "Agenda rapat awal");
        bool copyOnHost = false;
        for (const nlohmann::json& record : host.records("items"))
            copyOnHost = copyOnHost || record.value("body_md", "") == "Agenda dari laptop";
        EXPECT_TRUE(copyOnHost);
    }
    click("canvasClose");
    EXPECT_FALSE(isOpen("canvasCover"));
}

INSTANTIATE_TEST_SUITE_P(NothingUnsavedOrTyping, CanvasEditorPullTest, ::testing::Bool());

// Another device's version pulled while the caret stands at the end of the title or the body:
// the caret stays with the text it stood in, so what is typed next goes on after the new text,
// never into the middle of another device's word.
namespace {

struct PullUnderTheCaret {
    const char* field;
    const char* title;
    const char* body;
    const char* pulledTitle;
    const char* pulledBody;
    const char* storedTitle;
    const char* storedBody;
};
void PrintTo(const PullUnderTheCaret& pull, std::ostream* out) { *out << pull.field; }

} // namespace

class CanvasEditorPullCaretTest : public CanvasEditorStorageTest,
                                  public ::testing::WithParamInterface<PullUnderTheCaret> {};

TEST_P(CanvasEditorPullCaretTest, TypingAfterAPullGoesOnWhereTheCaretStood) {
    const PullUnderTheCaret& c = GetParam();
    FakeHostPc host;
    AppStore& store = f.store();
    connectTo(host);
    const Item created =
        store.repo().createItem(c.title, c.title, ItemKind::note, ItemStatus::todo, ItemPriority::normal, c.body);
    ASSERT_NO_FATAL_FAILURE(sync());

    open(created);
    QQuickItem* field = std::string(c.field) == "body" ? bodyEdit() : titleField();
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    field->setProperty("cursorPosition", field->property("length"));
    settle();

    nlohmann::json other = *host.record("items", created.id);
    other["title"] = c.pulledTitle;
    other["body_md"] = c.pulledBody;
    other["updated_at"] = "2025-01-01T18:00:00.000Z";
    host.putRecord("items", other);
    ASSERT_NO_FATAL_FAILURE(sync());
    ASSERT_EQ(stored(created).bodyMd, c.pulledBody);
    EXPECT_TRUE(field->hasActiveFocus());

    typeText(window, " A2");
    settle();
    f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
    EXPECT_EQ(stored(created).title, c.storedTitle);
    EXPECT_EQ(stored(created).bodyMd, c.storedBody);
}

INSTANTIATE_TEST_SUITE_P(
    TitleAndBody, CanvasEditorPullCaretTest,
    ::testing::Values(PullUnderTheCaret{"body", "Rapat", "line one A1", "Rapat", "line one\nDECISION FROM PHONE",
                                        "Rapat", "line one\nDECISION FROM PHONE A2"},
                      PullUnderTheCaret{"title", "Rapat A1", "isi", "Rapat DARI PONSEL", "isi",
                                        "Rapat DARI PONSEL A2", "isi"}),
    [](const ::testing::TestParamInfo<PullUnderTheCaret>& info) { return std::string(info.param.field); });
