/*
 * Pins down how AppStore loads, keeps and writes its settings, with the API key held apart from
 * the plain ones. Tests build a StoreFixture, seed f.settings() or f.secrets where a stored value
 * matters, and then act through the store's setters. Seeding has to come before the store is made,
 * because that is when stored values are read. A further f.makeStore() plays the part of a
 * restart: the new store sees just what the earlier one left behind. Failures come from a blocked
 * settings folder, a secret store that refuses writes or a full disk, and the tests then compare
 * what the store reports with what is stored.
 */
#include "support/full_disk_guard.h"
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
    EXPECT_EQ(store.contactsFolder(), f.homePath() + "/.local/share/contacts");
    EXPECT_EQ(store.placeSearchURL(), "https://nominatim.openstreetmap.org");
    EXPECT_TRUE(QFile::exists(f.homePath() + "/data/Quillet/quillet.db"));
    EXPECT_EQ(store.attachmentsCacheDir(), f.homePath() + "/data/Quillet/attachments_cache");
    // Made only when the first attachment is written.
    EXPECT_FALSE(QFile::exists(store.attachmentsCacheDir()));
    EXPECT_FALSE(store.deviceId().isEmpty());
    // First values are not written back.
    EXPECT_TRUE(f.settings()->allKeys().isEmpty());
    // Secrets are counted apart from the plain settings, so an empty key at startup must not cause
    // a write there either.
    EXPECT_EQ(f.secrets->writeCount, 0);
}

// With no mode stored, a non-empty host string selects "client". That choice looks at the raw
// text, so three blanks give "client", while isSyncConfigured() also wants a host that is not
// blank and stays false. A stored mode is taken as it is, and "Client" with a capital does not
// count as configured.
TEST(StoreStartup, ModeDefaultFollowsTheStoredHost) {
    struct Case {
        const char* name;
        QVariant host; // null: not stored
        QVariant mode;
        QString expectedMode;
        bool configured;
    };
    const Case cases[] = {
        {"blank host", QString("   "), {}, "client", false},
        {"host", QString("http://pc:8080"), {}, "client", true},
        {"empty host", QString(""), {}, "local", false},
        {"stored mode wins", QString("http://pc:8080"), QString("local"), "local", false},
        {"capital Client", QString("http://pc:8080"), QString("Client"), "Client", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        if (c.host.isValid()) f.settings()->setValue("quillet.hostURL", c.host);
        // A default-constructed QVariant leaves the key absent, which makes the store derive the
        // mode. Storing an empty string instead would be a different case.
        if (c.mode.isValid()) f.settings()->setValue("quillet.syncMode", c.mode);
        auto store = f.makeStore();
        EXPECT_EQ(store->syncMode(), c.expectedMode);
        EXPECT_EQ(store->isSyncConfigured(), c.configured);
        // The host comes back untrimmed: "   " keeps its three blanks.
        EXPECT_EQ(store->hostURL(), c.host.toString());
    }
}

TEST(StoreSettings, EveryAssignmentIsWrittenButOnlyChangesNotify) {
    StoreFixture f;
    f.settings()->setValue("quillet.userName", "Ana");
    auto store = f.makeStore();
    // Removed behind the store's back after loading. When "Ana" is assigned again, it can reappear
    // in the settings only if the setter writes without first comparing with the value it holds.
    f.settings()->remove("quillet.userName");
    QSignalSpy changed(store.get(), &AppStore::userNameChanged);
    store->setUserName("Ana");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.settings()->value("quillet.userName").toString(), "Ana");
    store->setUserName("Budi");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.settings()->value("quillet.userName").toString(), "Budi");
}

// Each setter judges just the value it is given, not the whole configuration. The store starts in
// local mode without a host, yet assigning "client" or a real host keeps the flag. Assigning
// "local" drops it even though the mode was already local.
TEST(StoreSettings, LastSyncOKDropsForAnUnusableModeOrHost) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*assign)(AppStore&);
        bool lastSyncOK;
    };
    const Case cases[] = {
        {"mode Client", [](AppStore& s) { s.setSyncMode("Client"); }, false},
        {"mode local", [](AppStore& s) { s.setSyncMode("local"); }, false},
        {"mode client", [](AppStore& s) { s.setSyncMode("client"); }, true},
        {"host of blanks and newlines", [](AppStore& s) { s.setHostURL(" \n\t "); }, false},
        {"host", [](AppStore& s) { s.setHostURL("http://pc:8080"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        f.store().setLastSyncOK(true);
        c.assign(f.store());
        EXPECT_EQ(f.store().lastSyncOK(), c.lastSyncOK);
    }
}

TEST(StoreSettings, ModeAndHostWritesNotifyConfiguredOnlyWhenItFlips) {
    StoreFixture f;
    AppStore& store = f.store();
    QSignalSpy configured(&store, &AppStore::isSyncConfiguredChanged);
    store.setHostURL("http://pc:8080");
    EXPECT_EQ(configured.count(), 0); // still local
    store.setSyncMode("client");
    EXPECT_EQ(configured.count(), 1);
    EXPECT_TRUE(store.isSyncConfigured());
    // From one usable host to another the store stays configured, so the count remains 1, but the
    // new host must still be written.
    store.setHostURL("http://pc:9090");
    EXPECT_EQ(configured.count(), 1);
    EXPECT_EQ(f.settings()->value("quillet.syncMode").toString(), "client");
    EXPECT_EQ(f.settings()->value("quillet.hostURL").toString(), "http://pc:9090");
}

TEST(StoreSettings, ApiKeyGoesToTheSecretStoreOnly) {
    StoreFixture f;
    f.store().setApiKey("k-123");
    EXPECT_EQ(f.secrets->secrets.value("quillet.apiKey"), "k-123");
    EXPECT_FALSE(f.settings()->contains("quillet.apiKey"));
    // The plain settings hold no key, so a new store can get it only from the secret store.
    auto again = f.makeStore();
    EXPECT_EQ(again->apiKey(), "k-123");
}

TEST(StoreSettings, FailedApiKeyWriteLogsAndKeepsTheStoredKey) {
    StoreFixture f;
    f.store().setApiKey("k-old");
    f.secrets->failWrites = true;
    f.store().setApiKey("k-123");
    // The refused key must not show in the running store, or it would work with a key that the
    // next start cannot find.
    EXPECT_EQ(f.store().apiKey(), "k-old");
    EXPECT_EQ(f.console->linesStartingWith("[Quillet apiKey error] ").size(), 1);
    EXPECT_FALSE(f.settings()->contains("quillet.apiKey"));
}

// A settings folder that cannot be written: every writer says where and why, once, as a console
// line and to whoever listens (the settings sheet); the store, and a store started afresh, keep
// the stored value.
TEST(StoreSettings, EveryFailedWriteSaysWhereAndWhy) {
    struct Case {
        const char* name;
        void (*assign)(AppStore&);
        QString (*read)(const AppStore&);
        const char* value;
        // Goes into the console prefix, "[Quillet settings error] " or "[Quillet apiKey error] ",
        // and also selects which message text is expected below.
        const char* operation;
    };
    const Case cases[] = {
        {"name", [](AppStore& s) { s.setUserName("Ana"); }, [](const AppStore& s) { return s.userName(); },
         "Ana", "settings"},
        {"mode", [](AppStore& s) { s.setSyncMode("client"); }, [](const AppStore& s) { return s.syncMode(); },
         "client", "settings"},
        {"host", [](AppStore& s) { s.setHostURL("http://pc:8080"); },
         [](const AppStore& s) { return s.hostURL(); }, "http://pc:8080", "settings"},
        {"contacts folder", [](AppStore& s) { s.setContactsFolder("/srv/cards"); },
         [](const AppStore& s) { return s.contactsFolder(); }, "/srv/cards", "settings"},
        {"place server", [](AppStore& s) { s.setPlaceSearchURL("https://places.example"); },
         [](const AppStore& s) { return s.placeSearchURL(); }, "https://places.example", "settings"},
        {"key", [](AppStore& s) { s.setApiKey("k-1"); }, [](const AppStore& s) { return s.apiKey(); }, "k-1",
         "apiKey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        AppStore& store = f.store();
        // Read before anything is blocked, so this is the value that has to survive the failed
        // write.
        const QString stored = c.read(store);
        // Both kinds of failure are on for every case. The count of exactly 1 below then also
        // shows that a setter reports one failure and not one for each place.
        f.blockSettings(true);
        f.secrets->failWrites = true;
        QSignalSpy failed(&store, &AppStore::settingsWriteFailed);
        c.assign(store);
        ASSERT_EQ(failed.count(), 1);
        const QString failure = failed.first().first().toString();
        const QStringList lines =
            f.console->linesStartingWith(QStringLiteral("[Quillet %1 error] ").arg(c.operation));
        EXPECT_EQ(lines.size(), 1) << f.console->lines.join('\n').toStdString();
        if (QLatin1String(c.operation) == QLatin1String("settings")) {
            EXPECT_EQ(failure, QStringLiteral("Could not write %1 (%2/blocked is not a folder)")
                                   .arg(f.blockedSettingsFile(), f.homePath()));
            EXPECT_TRUE(lines.value(0).endsWith(failure));
        } else {
            EXPECT_EQ(failure, "Could not store the API key (secret store unavailable)");
        }
        // Guards the case itself: if the new value equalled the stored one, the next check would
        // pass even for a store that kept the refused value.
        EXPECT_NE(stored, c.value);
        EXPECT_EQ(c.read(store), stored);
        // A failed key write must also finish, so that whoever waits on it is not left hanging. In
        // the settings cases no key was assigned, and there is nothing to wait for.
        EXPECT_TRUE(store.apiKeyWrite().isFinished());
    }
    // Written: nothing said.
    StoreFixture f;
    QSignalSpy failed(&f.store(), &AppStore::settingsWriteFailed);
    f.store().setUserName("Ana");
    f.store().setApiKey("k-1");
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(f.console->lines.isEmpty());
}

// A value the full disk refused is not written later by the write of another setting, once there
// is room: the file never takes what the user was told was not stored.
TEST(StoreSettings, ARefusedValueIsNotCarriedByALaterWrite) {
    StoreFixture f;
    f.store().setUserName("Ana");
    {
        // The guard sits in a block of its own because it has to be gone before the host is
        // written below.
        const quillet::testing::FullDiskGuard full(0);
        // Without a disk that really refuses, "Rina" would be stored and the rest would test
        // something else, so stop here.
        ASSERT_TRUE(full.active());
        f.store().setUserName("Rina");
    }
    EXPECT_EQ(f.store().userName(), "Ana");
    // This write succeeds. If "Rina" were still queued in the settings, it would reach the file
    // together with the host.
    f.store().setHostURL("http://pc:9090");
    EXPECT_EQ(f.settings()->value("quillet.userName").toString(), "Ana");
    EXPECT_EQ(f.makeStore()->userName(), "Ana");
}

TEST(StoreSettings, LegacyPlainApiKeyMovesIntoTheSecretStore) {
    StoreFixture f;
    f.settings()->setValue("quillet.apiKey", "old-key");
    // Making the store performs the move: the key is read from the plain settings, written to the
    // secret store and then removed from the plain settings.
    auto store = f.makeStore();
    EXPECT_EQ(store->apiKey(), "old-key");
    EXPECT_EQ(f.secrets->secrets.value("quillet.apiKey"), "old-key");
    EXPECT_FALSE(f.settings()->contains("quillet.apiKey"));
}

// While the secret store refuses, the plain copy is the only one there is. It may be removed only
// after the secret write has succeeded, otherwise the key would be lost at the next start.
TEST(StoreSettings, LegacyPlainApiKeyStaysWhileTheSecretStoreFails) {
    StoreFixture f;
    f.settings()->setValue("quillet.apiKey", "old-key");
    f.secrets->failWrites = true;
    auto store = f.makeStore();
    EXPECT_EQ(store->apiKey(), "old-key");
    EXPECT_EQ(f.settings()->value("quillet.apiKey").toString(), "old-key");
    EXPECT_EQ(f.console->linesStartingWith("[Quillet apiKey error] ").size(), 1);
    // Next start: still read from the plain settings, and moved once the store works again.
    f.secrets->failWrites = false;
    auto later = f.makeStore();
    EXPECT_EQ(later->apiKey(), "old-key");
    EXPECT_FALSE(f.settings()->contains("quillet.apiKey"));
}

// With a key in both places the plain one is a leftover. Moving it over would replace the newer
// key with the older one.
TEST(StoreSettings, SecretStoreKeyWinsOverALegacyCopy) {
    StoreFixture f;
    f.secrets->secrets.insert("quillet.apiKey", "new-key");
    f.settings()->setValue("quillet.apiKey", "old-key");
    EXPECT_EQ(f.makeStore()->apiKey(), "new-key");
}

TEST(StoreSettings, OwnSettingsPersist) {
    StoreFixture f;
    f.store().setContactsFolder("/srv/cards");
    // An empty string is a stored value and not a missing one. If the two were treated alike, the
    // next start would bring back the default server.
    f.store().setPlaceSearchURL("");
    auto again = f.makeStore();
    EXPECT_EQ(again->contactsFolder(), "/srv/cards");
    EXPECT_EQ(again->placeSearchURL(), ""); // empty turns suggestions off, and stays empty
}
