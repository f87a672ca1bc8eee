#include "editor/blank_canvas_view_model.h"
#include "entry/window_close_guard.h"
#include "home/composer_model.h"
#include "store/quit_guard.h"
#include "support/no_room.h"
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quillet::app::testing {
namespace {

// The app's window with its close guard, over a store where one holder's text is kept nowhere
// (or none, for a test that brings its own holders).
struct GuardedWindow {
    StoreFixture f;
    QuitGuard& guard = f.store().quitGuard();
    QWindow window;
    QObject text; // a holder of typed text
    int quits = 0;
    WindowCloseGuard closeGuard{guard, window, [this] { ++quits; }};

    explicit GuardedWindow(bool textKeptNowhere = true) {
        window.resize(200, 200);
        window.show();
        guard.setKeeping(&text, textKeptNowhere ? TextKeeping::nowhere : TextKeeping::onDisk);
    }
};

struct Request {
    const char* name;
    // Asks to quit; true when the request went through.
    std::function<bool(QWindow&)> ask;
};

const std::vector<Request> requests{
    {"the close button", [](QWindow& window) { return window.close(); }},
    // What a quit of the app (Ctrl+Q) sends: it closes the windows first and stops where one stays.
    {"a quit of the app",
     [](QWindow&) {
         QEvent quit(QEvent::Quit);
         QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         return quit.isAccepted();
     }},
};

// A quit asked for over text kept nowhere leaves the window as it is, once; asked again it goes.
TEST(WindowCloseGuard, AQuitOverTextKeptNowhereLeavesTheWindowOnce) {
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        GuardedWindow w;
        EXPECT_FALSE(r.ask(w.window));
        EXPECT_TRUE(w.window.isVisible());
        EXPECT_TRUE(w.guard.held());
        EXPECT_TRUE(r.ask(w.window));
        EXPECT_FALSE(w.window.isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(w.quits, 0); // the quit under way ends the app
    }
}

// The text kept somewhere while the quit is held: the app quits by itself, from the event loop.
TEST(WindowCloseGuard, AHeldQuitGoesOnOnceTheTextIsKept) {
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        GuardedWindow w;
        ASSERT_FALSE(r.ask(w.window));
        w.guard.setKeeping(&w.text, TextKeeping::onDisk);
        EXPECT_EQ(w.quits, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.quits, 1);
        EXPECT_TRUE(r.ask(w.window));
    }
}

// The app's real holders of typed text: `make` opens one, `type` leaves text in it that storage
// refuses.
struct Holder {
    const char* name;
    std::function<std::shared_ptr<QObject>(StoreFixture&)> make;
    std::function<void(QObject&, StoreFixture&)> type;
};

const std::vector<Holder> holders{
    {"an editor's text",
     [](StoreFixture& f) -> std::shared_ptr<QObject> {
         const Item item =
             f.store().repo().createItem("Rapat", "Rapat", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
         f.store().reloadAll();
         auto editor = std::make_shared<BlankCanvasViewModel>();
         editor->setStore(&f.store());
         editor->setItemId(QString::fromStdString(item.id));
         return editor;
     },
     [](QObject& holder, StoreFixture& f) {
         static_cast<BlankCanvasViewModel&>(holder).setBodyText("Catatan penting");
         f.scheduler->advance(BlankCanvasViewModel::saveDebounceMs);
     }},
    {"the composer's line", [](StoreFixture& f) -> std::shared_ptr<QObject> { return std::make_shared<ComposerModel>(f.store()); },
     [](QObject& holder, StoreFixture&) {
         auto& line = static_cast<ComposerModel&>(holder);
         line.setComposerText("beli susu besok");
         line.submit();
     }},
};

// Room comes back while a quit is held and nothing happens in the window: the holders' own tries,
// every few seconds, keep the text and the app quits. Tries that fail again tell of it no more
// (the toast stays away); after "Stay open" none are made, and room coming back quits nothing.
TEST(WindowCloseGuard, AHeldQuitTriesAgainUntilTheTextIsKept) {
    for (const Holder& h : holders) {
        for (const bool stay : {false, true}) {
            SCOPED_TRACE(::testing::Message() << h.name << (stay ? ", stays open" : ""));
            GuardedWindow w(false);
            const std::shared_ptr<QObject> holder = h.make(w.f);
            NoRoom none(NoRoom::Kind::heldAndNoDraftFolder, w.f.store());
            ASSERT_TRUE(none.active());
            h.type(*holder, w.f);
            ASSERT_TRUE(w.guard.textKeptNowhere());
            ASSERT_FALSE(w.window.close());
            w.f.store().setToast(std::nullopt);

            w.f.scheduler->advance(3 * QuitGuard::retryIntervalMs);
            EXPECT_TRUE(w.guard.held());
            EXPECT_FALSE(w.f.store().toast());
            if (stay) w.guard.stay();

            none.roomForDrafts();
            w.f.scheduler->advance(QuitGuard::retryIntervalMs);
            QCoreApplication::processEvents();
            EXPECT_EQ(w.guard.textKeptNowhere(), stay);
            EXPECT_FALSE(w.guard.held());
            EXPECT_EQ(w.quits, stay ? 0 : 1);
        }
    }
}

// Nothing holds a quit no user waits for (a signal), nor the app's own closing of the window as
// another stands in for it.
TEST(WindowCloseGuard, EndsNoUserAskedForAreNotHeld) {
    {
        GuardedWindow w;
        w.closeGuard.quitWithoutUser();
        EXPECT_EQ(w.quits, 1);
        EXPECT_TRUE(w.window.close());
        EXPECT_FALSE(w.guard.held());
        EXPECT_EQ(w.f.console->linesStartingWith("[Quillet quit error]").size(), 1);
    }
    {
        GuardedWindow w;
        w.closeGuard.standDown();
        EXPECT_TRUE(w.window.close());
        EXPECT_FALSE(w.guard.held());
        EXPECT_EQ(w.quits, 0);
    }
}

} // namespace
} // namespace quillet::app::testing
