// Sync from the store to the core tests' fake Host PC on loopback, with the real backend.
#include "support/fake_host_pc.h"
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Real network work on the worker pool: wait for the result to come back, not for the clock.
constexpr int resultWaitMs = 20000;

struct HostStore {
    HostStore() {
        store = f.makeStore();
        store->setSyncMode("client");
        store->setHostURL(QString::fromStdString(host.baseURL()));
    }
    std::string capture(const std::string& title) {
        const Item item =
            store->repo().createItem(title, title, ItemKind::task, ItemStatus::todo, ItemPriority::normal);
        store->reloadAll();
        store->scheduleDebouncedSync();
        return item.id;
    }

    FakeHostPc host;
    StoreFixture f;
    std::unique_ptr<AppStore> store;
};

} // namespace

TEST(SyncWithHostPc, CaptureReachesTheHostAfterTheDebounce) {
    HostStore s;
    const std::string id = s.capture("Beli kopi");
    QSignalSpy finished(s.store.get(), &AppStore::syncFinished);
    s.f.scheduler->advance(2499);
    EXPECT_TRUE(s.host.requests().empty());
    s.f.scheduler->advance(1);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(resultWaitMs));
    EXPECT_TRUE(s.host.record("items", id));
    EXPECT_TRUE(s.store->syncStatusText().startsWith("Synced · ")) << s.store->syncStatusText().toStdString();
    EXPECT_TRUE(s.store->lastSyncOK());
    EXPECT_EQ(s.store->outboxPending(), 0);
}

TEST(SyncWithHostPc, HealthLoopAndConnectionTest) {
    HostStore s;
    s.host.requireApiKey("secret");
    s.store->setApiKey("secret");
    QSignalSpy flag(s.store.get(), &AppStore::lastSyncOKChanged);
    s.store->startHealthMonitor();
    ASSERT_TRUE(flag.wait(resultWaitMs));
    EXPECT_TRUE(s.store->lastSyncOK());

    QSignalSpy tested(s.store.get(), &AppStore::connectionTested);
    s.store->testConnection(QVariant(), QString("wrong"));
    ASSERT_TRUE(tested.wait(resultWaitMs));
    EXPECT_EQ(tested.at(0).at(0).value<HealthCheckResultValue>().message, "API Key rejected (401).");
    EXPECT_FALSE(s.store->lastSyncOK());
}

TEST(SyncWithHostPc, QuittingDuringARunWaitsForIt) {
    HostStore s;
    const std::string id = s.capture("Beli kopi");
    s.f.scheduler->advance(2500);
    // The run is on the pool now; the store must not let the repository go under it.
    s.store.reset();
    EXPECT_TRUE(s.host.record("items", id));
}
