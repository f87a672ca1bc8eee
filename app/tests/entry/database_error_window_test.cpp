// The damaged-file window while its recovery works: the keyboard stays on what shows the work, so
// a key pressed again in haste reaches no button, and above all not Quit; at its end the report
// gets it, and the recovered file is used only by a press begun once its button could be seen.
// Leaving the app during the work (Quit, the window's close, a signal) stops it at once instead of
// waiting for its end.
#include "entry/app_entry.h"
#include "entry/database_error_window.h"
#include "entry/database_recovery_model.h"
#include "support/held_recovery.h"
#include "support/qml_harness.h"
#include "support/quick_test_items.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <utility>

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

// Waits until the recovery left Recovering.
DatabaseRecoveryModel::State endOf(DatabaseRecoveryModel& recovery) {
    QSignalSpy changed(&recovery, &DatabaseRecoveryModel::stateChanged);
    while (recovery.state() == DatabaseRecoveryModel::Recovering)
        if (!changed.wait(10000)) break;
    return recovery.state();
}

// A recovery over as soon as it starts, as on a small file, that writes a file and says `report`;
// its first run fails with `firstFailure` unless that is empty.
std::unique_ptr<DatabaseRecoveryModel> quickRecovery(quillet::DatabaseRecoveryReport report,
                                                     std::string firstFailure = {}) {
    return std::make_unique<DatabaseRecoveryModel>(
        databasePath,
        // Shared: each run works on a copy of the function.
        [report, failure = std::make_shared<std::string>(std::move(firstFailure))](
            const std::string&, const std::string& recovered, std::stop_token) mutable {
            if (!failure->empty()) throw std::runtime_error(std::exchange(*failure, {}));
            report.recoveredPath = recovered;
            return report;
        },
        [](const std::string&, const std::string& database) { return database + ".aside"; });
}

// A 50-item file's: some items came back only from the search index, two are lost, and the
// outbox's count was lost with its page.
quillet::DatabaseRecoveryReport damagedRowsReport() {
    quillet::DatabaseRecoveryReport report;
    report.itemsFromRows = 42;
    report.itemsFromIndex = 6;
    report.itemsLost = 2;
    report.tables = {{"items", 42, 0, true}, {"goals", 3, 0, false}, {"item_goals", 11, 1, false},
                     {"sync_outbox", 60, 0, true}};
    report.deviceRenewed = true;
    report.syncs = true;
    return report;
}

// A 50-item file's whose items all came back from their rows.
quillet::DatabaseRecoveryReport wholeRowsReport() {
    quillet::DatabaseRecoveryReport report;
    report.itemsFromRows = 50;
    report.tables = {{"items", 50, 0, false}};
    report.deviceKept = true;
    report.syncs = true;
    return report;
}

// A recovery's failure whose report takes as many lines as wholeRowsReport()'s.
const std::string tallFailure =
    "SQLite execute gagal: disk I/O error while writing /home/ana/.local/share/Quillet/recovered.db, "
    "the disk that holds it stopped answering and was taken out and put back";

// A key event as the desktop sends it, `repeat` for those a held key repeats.
void sendKey(QQuickWindow* window, QEvent::Type type, Qt::Key key, bool repeat) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
    QCoreApplication::sendEvent(window, &event);
}

// Whether all of `item` lies in the part of the window's scrolled content in sight.
bool inSight(QQuickItem* item) {
    const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(QPointF(0, 0), item->window()->size()).contains(place);
}

// The damaged file's window over `recovery`, shown and active; null when it did not load.
QQuickWindow* loadWindow(QmlHarness& harness, DatabaseRecoveryModel* recovery) {
    QQuickWindow* window =
        harness.load(databaseErrorQmlUrl(), DatabaseErrorWindow::properties(databasePath, damageMessage, recovery));
    if (window && !window->isActive()) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
}

} // namespace

// Recover pressed from the keyboard or with the pointer: the keyboard is on the working line, its
// ring shown, never on Quit, and Return, Enter or Space pressed again end nothing. At the end, the
// report has it, not Use recovered file.
TEST(DatabaseErrorWindow, WhileRecoveringNoKeyReachesQuit) {
    for (const bool keys : {true, false}) {
        SCOPED_TRACE(keys ? "keys" : "pointer");
        HeldRecovery held;
        const auto recovery = held.model(databasePath);
        QmlHarness harness;
        QQuickWindow* window = loadWindow(harness, recovery.get());
        ASSERT_TRUE(window);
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
        QQuickItem* report = item(window, "recoveryReport");
        EXPECT_TRUE(report->hasActiveFocus());
        EXPECT_TRUE(ringShown(report->parentItem()));
        EXPECT_FALSE(use->hasActiveFocus());
        EXPECT_FALSE(quit->hasActiveFocus());
    }
}

// Return pressed twice in haste on Recover, of a recovery over before the second press: the
// second reaches the report, which has the keyboard, its ring and the view, and uses nothing; so
// does any key pressed on it that would press a button. Tab goes on to Use recovered file, which
// Return presses.
TEST(DatabaseErrorWindow, AfterTheRecoveryTheReportHasTheKeyboardAndAKeyAgainUsesNothing) {
    const struct {
        const char* name;
        Qt::Key key;
        // Held since the first press on Recover: the desktop repeats it.
        bool repeat;
    } cases[] = {
        {"Return again", Qt::Key_Return, false},
        {"Return held", Qt::Key_Return, true},
        {"Enter", Qt::Key_Enter, false},
        {"Space", Qt::Key_Space, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recovery = quickRecovery(damagedRowsReport());
        QSignalSpy restart(recovery.get(), &DatabaseRecoveryModel::restartRequested);
        QmlHarness harness;
        QQuickWindow* window = loadWindow(harness, recovery.get());
        ASSERT_TRUE(window);
        QQuickItem* report = item(window, "recoveryReport");
        QQuickItem* use = item(window, "useRecoveredButton");
        QQuickItem* quit = item(window, "quitButton");
        ASSERT_TRUE(report && use && quit);

        sendKey(window, QEvent::KeyPress, Qt::Key_Return, false);
        ASSERT_EQ(endOf(*recovery), DatabaseRecoveryModel::Recovered);
        if (c.repeat) {
            sendKey(window, QEvent::KeyPress, c.key, true);
            sendKey(window, QEvent::KeyPress, c.key, true);
            sendKey(window, QEvent::KeyRelease, c.key, false);
        } else {
            sendKey(window, QEvent::KeyRelease, Qt::Key_Return, false);
            QTest::keyClick(window, c.key);
        }
        EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Recovered);
        EXPECT_EQ(restart.count(), 0);
        layOutWindow(window);
        EXPECT_TRUE(report->hasActiveFocus());
        EXPECT_TRUE(ringShown(report->parentItem()));
        EXPECT_TRUE(inSight(report));
        EXPECT_TRUE(report->property("text").toString().startsWith("48 items came back"))
            << report->property("text").toString().toStdString();
        EXPECT_TRUE(use->isVisible());
        EXPECT_FALSE(ringShown(use));
        if (c.key == Qt::Key_Return && !c.repeat) {
            EXPECT_TRUE(QFileInfo::exists(harness.saveScreenshot("database_recovery_report_focused")));
        }

        QTest::keyClick(window, Qt::Key_Tab);
        EXPECT_TRUE(use->hasActiveFocus());
        EXPECT_TRUE(ringShown(use));
        EXPECT_FALSE(quit->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Placed);
        EXPECT_EQ(restart.count(), 1);
    }
}

// A press begun before Use recovered file could be seen presses it not. After a failure whose
// report is as tall as the recovery's, the button shows where Try again was: the second click of a
// double click on Try again, or a click that waited behind the recovery's end and reached the
// window before it drew the button, ends on it. A press held on Try again while the recovery ended
// and let go over the button, and a key held on the report through the Tab that reached the button,
// began before it too. A click once it shows uses the file.
TEST(DatabaseErrorWindow, APressBegunBeforeUseRecoveredFileShowedUsesNothing) {
    // The desktop follows a second press in quick succession at one place with a double click.
    const auto pressAgain = [](QQuickWindow* window, QPoint at, bool doubleClick) {
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        if (!doubleClick) return;
        QMouseEvent event(QEvent::MouseButtonDblClick, at, window->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    // The second click on Try again, made as the recovery ended, before the window drew its end.
    const auto beforeDrawn = [pressAgain](bool doubleClick) {
        return [pressAgain, doubleClick](QQuickWindow* window, DatabaseRecoveryModel& recovery,
                                         QPoint tryAgain) {
            QObject::connect(&recovery, &DatabaseRecoveryModel::stateChanged, window, [=, &recovery] {
                if (recovery.state() == DatabaseRecoveryModel::Recovered)
                    pressAgain(window, tryAgain, doubleClick);
            });
            QTest::mouseClick(window, Qt::LeftButton, {}, tryAgain);
            ASSERT_EQ(endOf(recovery), DatabaseRecoveryModel::Recovered);
            layOutWindow(window);
            QTest::mouseRelease(window, Qt::LeftButton, {}, tryAgain);
        };
    };
    const auto heldThroughTab = [](Qt::Key key) {
        return [key](QQuickWindow* window, DatabaseRecoveryModel& recovery, QPoint) {
            QTest::keyClick(window, Qt::Key_Return);
            ASSERT_EQ(endOf(recovery), DatabaseRecoveryModel::Recovered);
            ASSERT_TRUE(item(window, "recoveryReport")->hasActiveFocus());
            sendKey(window, QEvent::KeyPress, key, false);
            QTest::keyClick(window, Qt::Key_Tab);
            ASSERT_TRUE(item(window, "useRecoveredButton")->hasActiveFocus());
            sendKey(window, QEvent::KeyPress, key, true);
            sendKey(window, QEvent::KeyRelease, key, true);
            sendKey(window, QEvent::KeyPress, key, true);
            sendKey(window, QEvent::KeyRelease, key, false);
        };
    };
    const struct {
        const char* name;
        std::function<void(QQuickWindow*, DatabaseRecoveryModel&, QPoint)> press;
    } cases[] = {
        {"a double click on Try again",
         [pressAgain](QQuickWindow* window, DatabaseRecoveryModel& recovery, QPoint tryAgain) {
             QTest::mouseClick(window, Qt::LeftButton, {}, tryAgain);
             ASSERT_EQ(endOf(recovery), DatabaseRecoveryModel::Recovered);
             layOutWindow(window);
             pressAgain(window, tryAgain, true);
             QTest::mouseRelease(window, Qt::LeftButton, {}, tryAgain);
         }},
        {"a double click on Try again, its second press before the end was drawn", beforeDrawn(true)},
        {"a click on Try again before the end was drawn", beforeDrawn(false)},
        {"the pointer held on Try again",
         [](QQuickWindow* window, DatabaseRecoveryModel& recovery, QPoint tryAgain) {
             QTest::mousePress(window, Qt::LeftButton, {}, tryAgain);
             QTest::keyClick(window, Qt::Key_Return);
             ASSERT_EQ(endOf(recovery), DatabaseRecoveryModel::Recovered);
             QQuickItem* use = item(window, "useRecoveredButton");
             layOutWindow(window);
             const QPoint on = use->mapToScene(QPointF(use->width() - 4, use->height() / 2)).toPoint();
             QTest::mouseMove(window, on);
             QTest::mouseRelease(window, Qt::LeftButton, {}, on);
         }},
        {"Return held through Tab", heldThroughTab(Qt::Key_Return)},
        {"Space held through Tab", heldThroughTab(Qt::Key_Space)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recovery = quickRecovery(wholeRowsReport(), tallFailure);
        QSignalSpy restart(recovery.get(), &DatabaseRecoveryModel::restartRequested);
        QmlHarness harness;
        QQuickWindow* window = loadWindow(harness, recovery.get());
        ASSERT_TRUE(window);
        QQuickItem* recover = item(window, "recoverButton");
        QQuickItem* use = item(window, "useRecoveredButton");
        ASSERT_TRUE(recover && use);
        // Kept at its size by the desktop (maximized, or sized by the user), the window does not
        // shrink while the recovery works, so nothing moves under the pointer in the meantime.
        ASSERT_TRUE(QQmlProperty::write(window, "height", 700));
        recovery->recover();
        ASSERT_EQ(endOf(*recovery), DatabaseRecoveryModel::Failed);
        layOutWindow(window);
        ASSERT_TRUE(recover->hasActiveFocus());
        const QRectF tryAgain = recover->mapRectToScene(QRectF(0, 0, recover->width(), recover->height()));

        c.press(window, *recovery, tryAgain.center().toPoint());
        EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Recovered);
        EXPECT_EQ(restart.count(), 0);
        layOutWindow(window);
        // Where the failure's report put Try again.
        const QRectF useRect = use->mapRectToScene(QRectF(0, 0, use->width(), use->height()));
        EXPECT_TRUE(useRect.contains(tryAgain.center()))
            << "Try again " << tryAgain.y() << ", Use " << useRect.y();

        clickQuickItem(use);
        EXPECT_EQ(recovery->state(), DatabaseRecoveryModel::Placed);
        EXPECT_EQ(restart.count(), 1);
    }
}

// A stop asked for while the window stays: the working line says so and keeps the keyboard until
// the recovery let go; then the report says it was stopped, and Recover has the keyboard again and
// starts a new recovery.
TEST(DatabaseErrorWindow, AStoppedRecoveryCanBeStartedAgain) {
    HeldRecovery held;
    const auto recovery = held.model(databasePath);
    QmlHarness harness;
    QQuickWindow* window = loadWindow(harness, recovery.get());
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
