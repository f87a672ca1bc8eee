#include "entry/window_close_guard.h"
#include "store/quit_guard.h"
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// The app's window with its close guard, over a store where one holder's text is kept nowhere.
struct GuardedWindow {
    StoreFixture f;
    QuitGuard& guard = f.store().quitGuard();
    QWindow window;
    QObject text; // a holder of typed text
    int quits = 0;
    WindowCloseGuard closeGuard{guard, window, [this] { ++quits; }};

    GuardedWindow() {
        window.resize(200, 200);
        window.show();
        guard.setKeptNowhere(&text, true);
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
        w.guard.setKeptNowhere(&w.text, false);
        EXPECT_EQ(w.quits, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.quits, 1);
        EXPECT_TRUE(r.ask(w.window));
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
