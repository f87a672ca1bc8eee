#include "entry/quit_signals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace quillet::app::testing {
namespace {

// A signal becomes one `received` on the event loop, and only once the loop listens; the process
// lives on. Without the catcher the default action would end this test program.
TEST(QuitSignalsTest, SignalsArriveThroughTheEventLoop) {
    QuitSignals catcher;
    ASSERT_TRUE(catcher.installed());
    QSignalSpy received(&catcher, &QuitSignals::received);
    ASSERT_EQ(::raise(SIGHUP), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0); // waits in the socket until the loop listens
    catcher.listen();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 3; }));
    EXPECT_EQ(received[0][0].toInt(), SIGHUP);
    EXPECT_EQ(received[1][0].toInt(), SIGTERM);
    EXPECT_EQ(received[2][0].toInt(), SIGINT);
}

} // namespace
} // namespace quillet::app::testing
