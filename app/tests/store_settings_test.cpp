/*
 * Starts a store in a home without earlier settings and checks the values it falls back to, and
 * that its database file is then on disk.
 */
#include "support/store_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::app::testing::StoreFixture;

TEST(StoreStartup, FreshHomeGivesDefaults) {
    StoreFixture f;
    AppStore& store = f.store();
    EXPECT_EQ(store.userName(), "Ilvo");
    EXPECT_EQ(store.hostURL(), "");
    EXPECT_EQ(store.apiKey(), "");
    EXPECT_EQ(store.syncMode(), "local");
    EXPECT_EQ(store.syncStatusText(), "Local-First · 0ms");
    EXPECT_FALSE(store.isSyncConfigured());
    EXPECT_TRUE(QFile::exists(f.homePath() + "/data/Quillet/quillet.db"));
}
