// The quit over typed text not on disk: held until every holder's text is stored or on disk, and
// said as the worst place any of it is in.
#include "platform/fake_scheduler.h"
#include "platform/recording_console_log.h"
#include "store/quit_guard.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace quillet::app;

TEST(QuitGuard, AHeldQuitWaitsForEveryTextToReachADiskAndSaysTheWorstPlace) {
    auto console = std::make_shared<RecordingConsoleLog>();
    QuitGuard guard(console, std::make_shared<FakeScheduler>());
    QSignalSpy resumed(&guard, &QuitGuard::quitResumed);
    QSignalSpy said(&guard, &QuitGuard::textKeptNowhereChanged);
    QObject editor;
    auto line = std::make_unique<QObject>();
    guard.setKeeping(&editor, TextKeeping::nowhere);
    guard.setKeeping(line.get(), TextKeeping::untilLogout);
    EXPECT_FALSE(guard.requestQuit());
    EXPECT_TRUE(guard.heldMessage().contains("only in this window")) << guard.heldMessage().toStdString();

    // The editor's draft reaches the runtime folder: still held, now said as in memory.
    guard.setKeeping(&editor, TextKeeping::untilLogout);
    EXPECT_TRUE(guard.held());
    EXPECT_TRUE(guard.heldMessage().contains("in memory only, until you log out"))
        << guard.heldMessage().toStdString();
    EXPECT_EQ(said.count(), 2);
    guard.setKeeping(&editor, TextKeeping::onDisk);
    EXPECT_TRUE(guard.held());
    EXPECT_EQ(resumed.count(), 0);
    // The line's holder goes away with its text.
    line.reset();
    EXPECT_FALSE(guard.held());
    EXPECT_EQ(resumed.count(), 1);
    EXPECT_TRUE(guard.requestQuit());
    EXPECT_TRUE(console->linesStartingWith("[Quillet quit error]").isEmpty());
}

// Quitting again over both kinds of text says what each loses.
TEST(QuitGuard, QuittingAgainLogsEachKindOfTextLeft) {
    auto console = std::make_shared<RecordingConsoleLog>();
    QuitGuard guard(console, std::make_shared<FakeScheduler>());
    QObject editor;
    QObject line;
    guard.setKeeping(&editor, TextKeeping::nowhere);
    guard.setKeeping(&line, TextKeeping::untilLogout);
    ASSERT_FALSE(guard.requestQuit());
    EXPECT_TRUE(guard.requestQuit());
    EXPECT_EQ(console->linesStartingWith("[Quillet quit error]"),
              QStringList({"[Quillet quit error] quit again while held with typed text neither saved nor kept on "
                           "disk (1 place); it is lost",
                           "[Quillet quit error] quit again while held with typed text kept only in memory (1 "
                           "place); it is lost at logout"}));
}
