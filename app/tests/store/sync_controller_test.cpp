// Sync scheduling and the health loop on the fake scheduler and the fake backend.
#include "support/fake_sync_backend.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// A store in client mode on "http://h:8080" (unless told otherwise) with the fake backend.
struct SyncStore {
    // The backend must be in the fixture before makeStore(), so that the store is built with it.
    // The settings go through the setters afterwards, so they are also written to the fixture's
    // settings like any user's change.
    explicit SyncStore(const QString& mode = "client", const QString& host = "http://h:8080") {
        f.syncBackend = backend;
        store = f.makeStore();
        store->setSyncMode(mode);
        store->setHostURL(host);
        store->setApiKey("key-1");
    }
    // No toast becomes nullopt, so a test can compare "no toast" and a given text with the same
    // EXPECT_EQ.
    std::optional<QString> toastText() const {
        return store->toast() ? std::optional(store->toast()->message) : std::nullopt;
    }

    // Declared before the store because members are destroyed in reverse order: the store goes
    // first, while the scheduler and settings it works with still exist.
    StoreFixture f;
    // Shared with the fixture, so a test can still finish a run after the store is gone.
    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    std::unique_ptr<AppStore> store;
};

// A run that failed: ok is false and error is set, while statusText is what the store shows to the
// user.
SyncResult offline() {
    return SyncResult{.ok = false, .statusText = "Offline · 3 pending", .error = std::string("refused")};
}

} // namespace

// ---- syncNow -------------------------------------------------------------------------------------

TEST(SyncNow, LocalModeAnswersAtOnce) {
    struct Case {
        const char* name;
        QString mode;
        QString host;
        bool manual;
    };
    const Case cases[] = {
        {"local, manual", "local", "http://h:8080", true},
        {"local, not manual", "local", "http://h:8080", false},
        {"client with a blank host, manual", "client", "  ", true},
        {"client with a blank host, not manual", "client", "  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncStore s(c.mode, c.host);
        QSignalSpy finished(s.store.get(), &AppStore::syncFinished);
        // A refused request answers through the same channels as a real run: a finished future,
        // the status text and syncFinished. Callers therefore need no special path for local mode.
        // A client with a blank host is refused in the same way.
        const QFuture<SyncResult> future = s.store->syncNow(c.manual);
        ASSERT_TRUE(future.isFinished());
        const SyncResult result = future.result();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "Local mode");
        EXPECT_EQ(result.statusText, "Local · 0ms");
        // Differs from "Local-First · 0ms", the text of a store that has not tried to sync. Other
        // tests rely on the difference to tell whether a request fired.
        EXPECT_EQ(s.store->syncStatusText(), "Local · 0ms");
        EXPECT_EQ(s.toastText(),
                  c.manual ? std::optional<QString>("Local mode — enable Client in Settings") : std::nullopt);
        EXPECT_TRUE(s.backend->runs.empty());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<SyncResultValue>().error, "Local mode");
    }
}

TEST(SyncNow, SecondRequestDuringARunChangesNothing) {
    SyncStore s;
    QFuture<SyncResult> first = s.store->syncNow(true);
    EXPECT_TRUE(s.store->isSyncing());
    EXPECT_EQ(s.store->syncStatusText(), "Syncing...");

    const QFuture<SyncResult> second = s.store->syncNow(true);
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result().statusText, "Syncing...");
    EXPECT_FALSE(second.result().ok);
    // Not ok, but without an error: this is how a caller tells "already running" from a run that
    // failed.
    EXPECT_FALSE(second.result().error);
    EXPECT_FALSE(s.store->toast());
    EXPECT_EQ(s.backend->runs.size(), 1u);
    EXPECT_EQ(s.backend->runs[0].host, "http://h:8080");
    EXPECT_EQ(s.backend->runs[0].key, "key-1");

    // The second answer must not complete the first future, which belongs to the run still out.
    EXPECT_FALSE(first.isFinished());
    s.backend->finishRun(FakeSyncBackend::synced());
    EXPECT_FALSE(s.store->isSyncing());
    EXPECT_TRUE(s.store->lastSyncOK());
    EXPECT_EQ(s.store->syncStatusText(), "Synced · 10:00");
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.result().latestSeq, 7);
}

// Conflicts are announced whether or not the run was manual, and their toast takes the place of
// the status text. Without conflicts, only a manual run shows its status text as a toast, for
// success and failure alike. The status line itself changes in every case.
TEST(SyncNow, ToastAfterARun) {
    struct Case {
        const char* name;
        SyncResult result;
        bool manual;
        std::optional<QString> toast;
        bool lastSyncOK;
    };
    const Case cases[] = {
        {"2 conflicts, not manual", FakeSyncBackend::synced(2, "Synced · 10:00 (2 conflicts)"), false,
         "2 conflicts saved", true},
        {"2 conflicts, manual", FakeSyncBackend::synced(2, "Synced · 10:00 (2 conflicts)"), true,
         "2 conflicts saved", true},
        {"1 conflict keeps the plural", FakeSyncBackend::synced(1), false, "1 conflicts saved", true},
        {"no conflicts, manual", FakeSyncBackend::synced(), true, "Synced · 10:00", true},
        {"no conflicts, not manual", FakeSyncBackend::synced(), false, std::nullopt, true},
        {"failed, manual", offline(), true, "Offline · 3 pending", false},
        {"failed, not manual", offline(), false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncStore s;
        // Starts from the opposite of the expected flag, so the check below passes only if the run
        // has set it.
        s.store->setLastSyncOK(!c.lastSyncOK);
        s.store->syncNow(c.manual);
        s.backend->finishRun(c.result);
        EXPECT_EQ(s.toastText(), c.toast);
        EXPECT_EQ(s.store->lastSyncOK(), c.lastSyncOK);
        EXPECT_EQ(s.store->syncStatusText(), QString::fromStdString(c.result.statusText));
    }
}

TEST(SyncNow, SwitchingToLocalDuringARunEndsWithTheLocalText) {
    SyncStore s;
    s.store->syncNow(false);
    s.store->setSyncMode("local");
    s.backend->finishRun(FakeSyncBackend::synced());
    // The result said "Synced · 10:00", but the mode at the end of the run decides the text. The
    // run must still clear isSyncing(), or later requests would be answered with "Syncing...".
    EXPECT_EQ(s.store->syncStatusText(), "Local-First · 0ms");
    EXPECT_FALSE(s.store->isSyncing());
}

TEST(SyncNow, RunReloadsTheLists) {
    SyncStore s;
    s.store->syncNow(false);
    // Written while the run is out, as a pulled record would be.
    s.store->repo().createItem("Beli kopi", "beli kopi", ItemKind::task, ItemStatus::todo,
                               ItemPriority::normal);
    // Writing through repo() does not touch the lists the store has loaded. The item shows up only
    // because the end of the run reloads them.
    EXPECT_TRUE(s.store->recentItems().empty());
    s.backend->finishRun(FakeSyncBackend::synced());
    EXPECT_EQ(s.store->recentItems().size(), 1u);
}

TEST(SyncNow, QuittingDuringARunLeavesTheResultUndelivered) {
    SyncStore s;
    QFuture<SyncResult> future = s.store->syncNow(true);
    s.store.reset();
    s.backend->finishRun(FakeSyncBackend::synced());
    EXPECT_TRUE(future.isFinished());
    // Finished but empty: whoever waits is released, and has to look at resultCount() before
    // asking for a result.
    EXPECT_EQ(future.resultCount(), 0);
}

// ---- Debounced sync ------------------------------------------------------------------------------

TEST(DebouncedSync, FiveChangesGiveOneRunAfterTheLast) {
    // The requests fall at 0, 1000, 2000, 3000 and 4000 ms, and each one restarts the 2500 ms
    // wait. The run is therefore due at 6500 ms: nothing at 6499, one run a millisecond later.
    // Without the restart the first request would already fire at 2500 ms.
    SyncStore s;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) s.f.scheduler->advance(1000);
        s.store->scheduleDebouncedSync();
    }
    s.f.scheduler->advance(2499);
    EXPECT_TRUE(s.backend->runs.empty());
    s.f.scheduler->advance(1);
    EXPECT_EQ(s.backend->runs.size(), 1u);
    s.backend->finishRun(FakeSyncBackend::synced());
    // A further minute shows that the four earlier requests left no timers behind.
    s.f.scheduler->advance(60000);
    EXPECT_EQ(s.backend->runs.size(), 1u);
}

TEST(DebouncedSync, NothingIsScheduledWhileNotConfigured) {
    SyncStore s("client", " \n");
    s.store->scheduleDebouncedSync();
    s.f.scheduler->advance(60000);
    EXPECT_TRUE(s.backend->runs.empty());
    // Had a request been scheduled, it would have fired within the minute and left "Local · 0ms".
    // The untouched text shows that nothing fired, which the empty list of runs alone would not.
    EXPECT_EQ(s.store->syncStatusText(), "Local-First · 0ms");
}

TEST(DebouncedSync, PendingSyncStillFiresAfterSwitchingToLocal) {
    SyncStore s;
    s.store->scheduleDebouncedSync();
    s.store->setSyncMode("local");
    s.store->scheduleDebouncedSync(); // not configured now: leaves the pending one alone
    s.f.scheduler->advance(2500);
    // The pending request is not cancelled by the mode change. It fires, finds local mode and is
    // refused like any request that is not manual: the text changes, without a run or a toast.
    EXPECT_EQ(s.store->syncStatusText(), "Local · 0ms");
    EXPECT_TRUE(s.backend->runs.empty());
    EXPECT_FALSE(s.store->toast());
}

TEST(DebouncedSync, FiringDuringARunReturnsAtOnce) {
    SyncStore s;
    s.store->syncNow(false);
    s.store->scheduleDebouncedSync();
    s.f.scheduler->advance(2500);
    // The request that fires gets the "already running" answer and does not start a second run
    // beside the first.
    EXPECT_EQ(s.backend->runs.size(), 1u);
    EXPECT_EQ(s.store->syncStatusText(), "Syncing...");
}

// ---- Health loop ---------------------------------------------------------------------------------

TEST(HealthMonitor, HostGoesUntrimmedToTheCheckAndTrimmedToTheRun) {
    // Blanks around a host do not make it unusable, and the store keeps them. The check receives
    // the stored string, the run a trimmed copy, so moving the trimming from one place to another
    // shows up here.
    SyncStore s("client", " http://h:8080 ");
    s.store->startHealthMonitor();
    ASSERT_EQ(s.backend->checks.size(), 1u);
    EXPECT_EQ(s.backend->checks[0].url, " http://h:8080 ");
    EXPECT_EQ(s.backend->checks[0].key, "key-1");
    EXPECT_EQ(s.backend->checks[0].timeoutSeconds, 4);
    s.store->syncNow(false);
    ASSERT_EQ(s.backend->runs.size(), 1u);
    EXPECT_EQ(s.backend->runs[0].host, "http://h:8080");
}

TEST(HealthMonitor, ChecksAtOnceThenEvery15sAfterTheCheckReturns) {
    SyncStore s;
    s.store->startHealthMonitor();
    ASSERT_EQ(s.backend->checks.size(), 1u);
    // The next pass waits for the check, not for the clock.
    s.f.scheduler->advance(30000);
    EXPECT_EQ(s.backend->checks.size(), 1u);
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    EXPECT_TRUE(s.store->lastSyncOK());
    // The 15 s count from the return of the check at 30000 ms, so the next one is due at 45000 ms
    // and not at 44999. A fixed period would have started checks at 15000 and 30000 ms, piling
    // them up behind a slow host.
    s.f.scheduler->advance(14999);
    EXPECT_EQ(s.backend->checks.size(), 1u);
    s.f.scheduler->advance(1);
    EXPECT_EQ(s.backend->checks.size(), 2u);
    s.backend->finishCheck(FakeSyncBackend::healthy(false));
    EXPECT_FALSE(s.store->lastSyncOK());
}

TEST(HealthMonitor, PassWhileNotConfiguredClearsTheFlagWithoutACheck) {
    SyncStore s;
    s.store->startHealthMonitor();
    // The return of a check is what sets up the next pass. Without this line, advancing the clock
    // would start nothing.
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    ASSERT_TRUE(s.store->lastSyncOK());
    // Assigning the mode would clear the flag itself; keep it set to see the loop do it.
    s.store->setSyncMode("Client");
    s.store->setLastSyncOK(true);
    s.f.scheduler->advance(15000);
    // "Client" with a capital is not a usable mode, so the pass clears the flag by itself and does
    // not ask the backend.
    EXPECT_FALSE(s.store->lastSyncOK());
    EXPECT_EQ(s.backend->checks.size(), 1u);
    // The loop goes on and checks again once configured.
    s.store->setSyncMode("client");
    s.f.scheduler->advance(15000);
    EXPECT_EQ(s.backend->checks.size(), 2u);
}

TEST(HealthMonitor, PassDuringARunLeavesTheFlagAlone) {
    SyncStore s;
    s.store->startHealthMonitor();
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    s.store->syncNow(false);
    // This pass comes due while the run is out. It neither checks nor clears the flag, because the
    // result of the run will decide it.
    s.f.scheduler->advance(15000);
    EXPECT_EQ(s.backend->checks.size(), 1u);
    EXPECT_TRUE(s.store->lastSyncOK());
    // The loop goes on after the run.
    s.backend->finishRun(offline());
    EXPECT_FALSE(s.store->lastSyncOK());
    // The skipped pass had no check to wait for, so the next one follows 15 s after it, at the 30
    // s mark.
    s.f.scheduler->advance(15000);
    EXPECT_EQ(s.backend->checks.size(), 2u);
}

TEST(HealthMonitor, StartingTwiceLeavesOneLoop) {
    SyncStore s;
    s.store->startHealthMonitor();
    s.store->startHealthMonitor();
    // Each start checks at once, so two checks are out before either loop could have ended.
    ASSERT_EQ(s.backend->checks.size(), 2u);
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    for (int pass = 1; pass <= 3; ++pass) {
        s.f.scheduler->advance(15000);
        // One more check per pass: 3, 4, 5. If both loops were alive, the first pass would already
        // bring the count to 4.
        EXPECT_EQ(s.backend->checks.size(), 2u + pass);
        s.backend->finishCheck(FakeSyncBackend::healthy(true));
    }
}

TEST(HealthMonitor, StopEndsTheLoopButACheckInFlightStillCountsOnce) {
    SyncStore s;
    QSignalSpy flag(s.store.get(), &AppStore::lastSyncOKChanged);
    s.store->startHealthMonitor();
    s.store->stopHealthMonitor();
    // This check went out before the stop. Its answer still sets the flag, but must not set up
    // another pass.
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    EXPECT_TRUE(s.store->lastSyncOK());
    EXPECT_EQ(flag.count(), 1);
    s.f.scheduler->advance(60000);
    EXPECT_EQ(s.backend->checks.size(), 1u);

    // Stopped between passes: nothing more starts.
    s.store->startHealthMonitor();
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    s.store->stopHealthMonitor();
    s.f.scheduler->advance(60000);
    // Two in all, one for each start. The pass that was already set up when the loop stopped does
    // not check.
    EXPECT_EQ(s.backend->checks.size(), 2u);
}

// ---- Connection test -----------------------------------------------------------------------------

TEST(TestConnection, SetsTheFlagOnlyForTheStoredHostWhileConfigured) {
    struct Case {
        const char* name;
        QString mode;
        QVariant url;
        bool flagAfter;
        QString checkedURL;
    };
    const Case cases[] = {
        {"another URL", "client", QString("http://other:8080"), false, "http://other:8080"},
        {"the stored host, written with blanks", "client", QString(" http://h:8080\n"), true,
         " http://h:8080\n"},
        {"no URL: the stored host", "client", QVariant(), true, "http://h:8080"},
        {"the stored host while not configured", "local", QVariant(), false, "http://h:8080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncStore s(c.mode);
        QSignalSpy tested(s.store.get(), &AppStore::connectionTested);
        const QFuture<HealthCheckResult> future = s.store->testConnection(c.url);
        ASSERT_EQ(s.backend->checks.size(), 1u);
        EXPECT_EQ(s.backend->checks[0].url, c.checkedURL);
        EXPECT_EQ(s.backend->checks[0].key, "key-1");
        s.backend->finishCheck(FakeSyncBackend::healthy(true));
        // The flag starts out false and the answer is healthy, so true here means the test counted
        // for the stored host. The future and the signal deliver the result in all cases, also
        // where the flag is left alone.
        EXPECT_EQ(s.store->lastSyncOK(), c.flagAfter);
        ASSERT_TRUE(future.isFinished());
        EXPECT_EQ(future.result().message, "Connected · seq 0");
        ASSERT_EQ(tested.count(), 1);
        EXPECT_EQ(tested.at(0).at(0).value<HealthCheckResultValue>().message, "Connected · seq 0");
    }
}

TEST(TestConnection, ComparesWithTheHostStoredWhenTheCheckReturns) {
    SyncStore s;
    s.store->testConnection(QString("http://new:8080"), QString("other-key"));
    EXPECT_EQ(s.backend->checks[0].key, "other-key");
    // Assigned while the check is out. The tested URL was foreign when the check began but is the
    // stored host when it returns, and that moment decides, so the healthy answer sets the flag.
    s.store->setHostURL("http://new:8080");
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    EXPECT_TRUE(s.store->lastSyncOK());

    s.store->testConnection();
    s.store->setHostURL("http://elsewhere:8080");
    // Raised by hand after the host change, so that the unhealthy answer has something to clear.
    s.store->setLastSyncOK(true);
    s.backend->finishCheck(FakeSyncBackend::healthy(false));
    // No URL given: always about the stored host.
    EXPECT_FALSE(s.store->lastSyncOK());
}

// ---- What QML sees -------------------------------------------------------------------------------

TEST(SyncQml, SettingsScreenReadsRunAndTestResults) {
    SyncStore s;
    QmlHarness harness(s.store.get());
    QQmlComponent component(&harness.engine());
    // QtObject has no default property for child objects, so the Connections must sit in a
    // property of its own. syncOk starts true and testOk false, each the opposite of the expected
    // outcome, so a signal that does not arrive, or a result whose fields QML cannot read, fails
    // the checks.
    component.setData(R"(
        import QtQml
        import Quillet
        QtObject {
            property string syncText
            property bool syncOk: true
            property string testMessage
            property bool testOk
            property Connections watch: Connections {
                target: AppStore
                function onSyncFinished(result) { syncText = result.statusText; syncOk = result.ok }
                function onConnectionTested(result) { testMessage = result.message; testOk = result.ok }
            }
            function sync() { AppStore.syncNow(true) }
            function test() { AppStore.testConnection("http://other:8080", null) }
        }
    )",
                      QUrl("qrc:/test/SyncQml.qml"));
    std::unique_ptr<QObject> screen(component.create());
    // Errors in the QML text show up here as a null object, so their description is printed with
    // the failure.
    ASSERT_TRUE(screen) << component.errorString().toStdString();

    QMetaObject::invokeMethod(screen.get(), "sync");
    s.backend->finishRun(offline());
    EXPECT_EQ(screen->property("syncText").toString(), "Offline · 3 pending");
    EXPECT_FALSE(screen->property("syncOk").toBool());

    QMetaObject::invokeMethod(screen.get(), "test");
    ASSERT_EQ(s.backend->checks.size(), 1u);
    EXPECT_EQ(s.backend->checks[0].url, "http://other:8080");
    // The null passed from QML counts as no key given, so the stored key is used.
    EXPECT_EQ(s.backend->checks[0].key, "key-1");
    s.backend->finishCheck(FakeSyncBackend::healthy(true));
    EXPECT_EQ(screen->property("testMessage").toString(), "Connected · seq 0");
    EXPECT_TRUE(screen->property("testOk").toBool());
}
