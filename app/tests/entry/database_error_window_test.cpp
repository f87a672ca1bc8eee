// The damaged-file window while its recovery works: the keyboard stays on what shows the work, so
// a key pressed again in haste reaches no button, and above all not Quit; the step that follows
// gets it at the end. Leaving the app during the work (Quit, the window's close, a signal) stops
// it at once instead of waiting for its end.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "entry/database_recovery_model.h"
#include "support/held_recovery.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

const QString databasePath = QStringLiteral("/home/ana/.local/share/Quillet/quillet.db");
const QString damageMessage = QStringLiteral("SQLite execute gagal: database disk image is malformed");

QQuickItem* item(QQuickWindow* window, const char* name) {
    QQuickItem* found = findQuickItem(window, QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// Whether the focus ring of `control` shows.
bool ringShown(QQuickItem* control) {
    QQuickItem* ring = findQuickItem(control, QStringLiteral("focusRing"));
    return ring && ring->isVisible();
}

// Waits for the recovery's next state.
DatabaseRecoveryModel::State nextState(DatabaseRecoveryModel& recovery) {
    QSignalSpy changed(&recovery, &DatabaseRecoveryModel::stateChanged);
    EXPECT_TRUE(changed.wait(10000));
    return recovery.state();
}

} // namespace

// Recover pressed from the keyboard or with the pointer: the keyboard is on the working line, its
// ring shown, never on Quit, and Return, Enter or Space pressed again end nothing. At the end, Use
// recovered file has it.
TEST(DatabaseErrorWindow, WhileRecoveringNoKeyReachesQuit) {
    for (const bool keys : {true, false}) {
        SCOPED_TRACE(keys ? "keys" : "pointer");
        HeldRecovery held;
        const auto recovery = held.model(databasePath);
        QmlHarness harness;
        QQuickWindow* window = harness.load(
            databaseErrorQmlUrl(), DatabaseErrorWindow::properties(databasePath, damageMessage, recovery.get()));
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isActive() || QTest::qWaitForWindowActive(window));
        QQuickItem* recover = item(window, "recoverButton");
        QQuickItem* busy = item(window, "recoveryBusy");
        QQuickItem* quit = item(window, "quitButton");
        QQuickItem* use = item(window, "useRecoveredButton");
        ASSERT_TRUE(recover && busy && quit && use);
        QSignalSpy exit(&harness.engine(), &QQmlEngine::exit);
        QSignalSpy quitted(&harness.engine(), &QQmlEngine::quit);

        if (keys) {
            ASSERT_TRUE(recover->hasActiveFocus());
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            clickQuickItem(recover);
        }
        ASSERT_EQ(recovery->state(), DatabaseRecoveryModel::Recovering);
        layOutWindow(window);
        EXPECT_TRUE(busy->isVisible());
        EXPECT_FALSE(recover->isVisible());
        EXPECT_TRUE(busy->hasActiveFocus());
        EXPECT_FALSE(quit->hasActiveFocus());
        EXPECT_TRUE(ringShown(busy));
        EXPECT_FALSE(ringShown(quit));
        if (keys) {
            EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_recovery_running_keys")));
        }

        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(window, key);
        EXPECT_EQ(exit.count(), 0);
        EXPECT_EQ(quitted.count(), 0);
        EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Recovering);
        EXPECT_TRUE(busy->hasActiveFocus());

        held.release();
        ASSERT_EQ(nextState(*recovery), DatabaseRecoveryModel::Recovered);
        EXPECT_TRUE(use->hasActiveFocus());
        EXPECT_TRUE(ringShown(use));
    }
}

// A stop asked for while the window stays: the working line says so and keeps the keyboard until
// the recovery let go; then the report says it was stopped, and Recover has the keyboard again and
// starts a new recovery.
TEST(DatabaseErrorWindow, AStoppedRecoveryCanBeStartedAgain) {
    HeldRecovery held;
    const auto recovery = held.model(databasePath);
    QmlHarness harness;
    QQuickWindow* window = harness.load(
        databaseErrorQmlUrl(), DatabaseErrorWindow::properties(databasePath, damageMessage, recovery.get()));
    ASSERT_TRUE(window);
    QQuickItem* recover = item(window, "recoverButton");
    QQuickItem* busy = item(window, "recoveryBusy");
    ASSERT_TRUE(recover && busy);
    QSignalSpy changed(recovery.get(), &DatabaseRecoveryModel::stateChanged);

    recovery->recover();
    recovery->stop();
    EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Stopping);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(busy->hasActiveFocus());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_recovery_stopping")));
    // Recover is not offered until the recovery let go.
    EXPECT_FALSE(recover->isVisible());
    recovery->recover();
    EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Stopping);

    while (recovery->state() == DatabaseRecoveryModel::Stopping)
        ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(held.stopped());
    EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Ready);
    EXPECT_EQ(item(window, "recoveryReport")->property("text").toString(), recovery->report());
    EXPECT_TRUE(recovery->report().startsWith("The recovery was stopped")) << recovery->report().toStdString();
    layOutWindow(window);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(recover->isVisible());
    EXPECT_EQ(recover->property("text").toString(), "Recover");
    EXPECT_TRUE(recover->hasActiveFocus());
    EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_recovery_stopped")));

    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(recovery->state(), DatabaseRecoveryModel::Recovering);
    held.release();
    EXPECT_EQ(nextState(*recovery), DatabaseRecoveryModel::Recovered);
}

// Every way out of the app during a recovery stops it as the event loop ends, and the window's end
// waits only for the stop, not for the recovery's own end (which here never comes).
TEST(DatabaseErrorWindow, LeavingTheAppWhileRecoveringStopsTheRecovery) {
    const struct {
        const char* name;
        std::function<void(QQuickWindow*)> leave;
        int exitCode;
    } cases[] = {
        {"Quit reached with Tab",
         [](QQuickWindow* window) {
             QTest::keyClick(window, Qt::Key_Tab);
             EXPECT_TRUE(item(window, "quitButton")->hasActiveFocus());
             QTest::keyClick(window, Qt::Key_Return);
         },
         1},
        {"Quit clicked", [](QQuickWindow* window) { clickQuickItem(item(window, "quitButton")); }, 1},
        {"the window's close", [](QQuickWindow* window) { window->close(); }, 0},
        // As a quit signal ends it.
        {"the app's quit", [](QQuickWindow*) { QCoreApplication::quit(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRecovery held;
        {
            DatabaseErrorWindow errorWindow([] { ADD_FAILURE() << "a start again was asked for"; });
            ASSERT_TRUE(errorWindow.show(databasePath, damageMessage, held.model(databasePath)));
            QQuickWindow* window = errorWindow.window();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Return);
            ASSERT_EQ(errorWindow.recovery()->state(), DatabaseRecoveryModel::Recovering);

            QTimer::singleShot(0, window, [&] { c.leave(window); });
            // Ends a loop that no way out ended, so that the test fails rather than hangs.
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
            guard.start(60000);
            EXPECT_EQ(QGuiApplication::exec(), c.exitCode);
            EXPECT_EQ(errorWindow.recovery()->state(), DatabaseRecoveryModel::Stopping);
        }
        EXPECT_TRUE(held.stopped());
        EXPECT_FALSE(held.endedByItself());
    }
}
