// The settings screen's rules without a display: what Save and Sync store, the status line of a
// test or sync, results dropped by a closed screen, the storage summary, and the address-book and
// place settings.
#include "platform/vcard_folder_contacts_source.h"
#include "settings/settings_view_model.h"
#include "support/fake_sync_backend.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"
#include "theme/theme.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// Puts a settings screen on a fixture store whose sync backend is a fake: a test fills the fields,
// runs an action, then finishes the pending check or run by hand and reads the result off the
// model or the store. Tests that need the screen to load values stored later, or a fresh one for
// each case, make their own.
class SettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend goes in before the first call of store(), so that the store works with this
        // fake and the tests can see what it was asked.
        f.syncBackend = backend;
        model = std::make_unique<SettingsViewModel>();
        model->setStore(&store());
    }

    AppStore& store() { return f.store(); }

    // Shared with the fixture, so a test can read the recorded checks and runs and decide when and
    // how each one ends.
    std::shared_ptr<FakeSyncBackend> backend = std::make_shared<FakeSyncBackend>();
    StoreFixture f;
    // Declared after the fixture, so it is destroyed first and does not outlive the store it was
    // given. A test may also reset it early to close the screen.
    std::unique_ptr<SettingsViewModel> model;
};

TEST_F(SettingsModelTest, LoadsTheStoreAndSavesTrimmedValues) {
    store().setUserName("Rina");
    store().setSyncMode("client");
    store().setHostURL("http://old:1");
    store().setApiKey("old-key");
    // The fixture's own model got its store before these values were set, so loading is shown on a
    // screen made now.
    SettingsViewModel screen;
    screen.setStore(&store());
    EXPECT_EQ(screen.userName(), "Rina");
    EXPECT_EQ(screen.syncMode(), "client");
    EXPECT_EQ(screen.hostURL(), "http://old:1");
    EXPECT_EQ(screen.apiKey(), "old-key");

    // Spaces, tabs and line breaks around a value are dropped. A blank name stores the default
    // "Ilvo", not the "Rina" that was there, while a blank host or key is stored as empty: in the
    // last case a key of two spaces replaces whatever was stored with "".
    struct Case {
        const char* name;
        const char* host;
        const char* key;
        const char* storedName;
        const char* storedHost;
        const char* storedKey;
    } cases[] = {
        {"  ", " http://100.64.0.2:8787 \n", "\t k1 ", "Ilvo", "http://100.64.0.2:8787", "k1"},
        {" Ana ", "", "", "Ana", "", ""},
        {"Budi", "http://h", "  ", "Budi", "http://h", ""},
    };
    for (const auto& c : cases) {
        screen.setUserName(c.name);
        screen.setHostURL(c.host);
        screen.setApiKey(c.key);
        screen.saveToStore();
        EXPECT_EQ(store().userName(), c.storedName) << c.name;
        EXPECT_EQ(store().hostURL(), c.storedHost) << c.name;
        EXPECT_EQ(store().apiKey(), c.storedKey) << c.name;
        // The fields keep what was typed.
        EXPECT_EQ(screen.userName(), c.name);
        EXPECT_EQ(screen.hostURL(), c.host);
        EXPECT_EQ(screen.apiKey(), c.key);
    }
}

TEST_F(SettingsModelTest, BlankHostBlocksTestAndSyncAndSavesNothing) {
    model->setSyncMode("client");
    model->setHostURL("   ");
    model->setUserName("Changed");
    // Both actions go through the same checks, since each has to stop at the blank host before it
    // contacts the backend.
    for (auto run : {&SettingsViewModel::runTestConnection, &SettingsViewModel::runSyncNow}) {
        ((*model).*run)();
        EXPECT_EQ(model->statusMessage(), "Enter Host URL first.");
        EXPECT_FALSE(model->statusOK());
        EXPECT_EQ(model->statusColor(), themePalette().qlDanger);
        EXPECT_FALSE(model->isBusy());
    }
    // Sync saves the form before it runs, so the host has to be checked ahead of that save. In the
    // other order the store would now hold "Changed" and "client".
    EXPECT_EQ(store().userName(), "Ilvo");
    EXPECT_EQ(store().syncMode(), "local");
    EXPECT_TRUE(backend->checks.empty());
    EXPECT_TRUE(backend->runs.empty());
}

TEST_F(SettingsModelTest, TestUsesTheFormValuesAndShowsTheResult) {
    // A stored key that differs from the form's makes it visible which of the two the check is
    // given.
    store().setApiKey("stored-key");
    model->setSyncMode("client");
    model->setHostURL(" http://100.64.0.9:8787 ");
    model->setApiKey("   ");
    model->runTestConnection();
    EXPECT_TRUE(model->isBusy());
    EXPECT_EQ(model->statusMessage(), "Testing...");
    // A second start while busy is ignored.
    model->runTestConnection();
    model->runSyncNow();
    // One check and no run after three starts: while busy, neither action is queued for later.
    ASSERT_EQ(backend->checks.size(), 1u);
    EXPECT_TRUE(backend->runs.empty());
    // The form's values, unsaved; no key typed means an empty key, not the stored one.
    EXPECT_EQ(backend->checks[0].url, "http://100.64.0.9:8787");
    EXPECT_EQ(backend->checks[0].key, "");
    EXPECT_EQ(store().hostURL(), "");

    struct Case {
        bool ok;
        const char* message;
    } cases[] = {{true, "\u2713 Connected · seq 0"}, {false, "\u2715 Unreachable (refused)"}};
    for (const auto& c : cases) {
        // The first case finishes the check started above. By the second no check is open, so
        // another one is started, which also shows that the model accepts a start again after a
        // result.
        if (backend->openChecks() == 0) model->runTestConnection();
        backend->finishCheck(FakeSyncBackend::healthy(c.ok));
        // No event loop runs here, so a result that travels as a posted event has to be delivered
        // by hand before the status is read.
        deliverPostedEvents();
        EXPECT_FALSE(model->isBusy());
        EXPECT_EQ(model->statusOK(), c.ok);
        EXPECT_EQ(model->statusMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(model->statusColor(), c.ok ? themePalette().qlSuccess : themePalette().qlDanger);
    }
}

TEST_F(SettingsModelTest, SyncSavesFirstThenShowsTheRun) {
    model->setSyncMode("client");
    model->setHostURL("http://100.64.0.9:8787 ");
    model->setApiKey(" sekret ");
    model->runSyncNow();
    EXPECT_EQ(store().syncMode(), "client");
    EXPECT_EQ(store().hostURL(), "http://100.64.0.9:8787");
    EXPECT_EQ(store().apiKey(), "sekret");
    EXPECT_TRUE(model->isBusy());
    EXPECT_EQ(model->statusMessage(), "Syncing...");
    ASSERT_EQ(backend->runs.size(), 1u);
    EXPECT_EQ(backend->runs[0].host, "http://100.64.0.9:8787");
    EXPECT_EQ(backend->runs[0].key, "sekret");
    backend->finishRun(FakeSyncBackend::synced());
    deliverPostedEvents();
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(model->statusMessage(), QString::fromUtf8("\u2713 Synced · 10:00"));
    // With manual false the store shows no toast for the run.
    EXPECT_FALSE(store().toast());
}

TEST_F(SettingsModelTest, AClosedScreenDropsTheResult) {
    model->setSyncMode("client");
    model->setHostURL("http://h");
    model->runSyncNow();
    model->runTestConnection();
    // Destroying the model stands for closing the screen while its sync is still open. The result
    // that comes next must not reach the destroyed object.
    model.reset();
    backend->finishRun(FakeSyncBackend::synced(0, "Synced · 11:00"));
    deliverPostedEvents();
    // The sync itself still reaches the store.
    EXPECT_EQ(store().syncStatusText(), "Synced · 11:00");
}

TEST_F(SettingsModelTest, SaveToastsSyncsWhenConfiguredAndDismisses) {
    struct Case {
        const char* mode;
        const char* host;
        std::size_t runs;
    } cases[] = {{"local", "http://h", 0}, {"client", "  ", 0}, {"client", "http://h", 1}};
    for (const auto& c : cases) {
        // A fixture for each case, so that the toast, the run count and the stored mode cannot
        // come from the case before.
        StoreFixture fixture;
        auto runs = std::make_shared<FakeSyncBackend>();
        fixture.syncBackend = runs;
        SettingsViewModel screen;
        screen.setStore(&fixture.store());
        QSignalSpy dismissed(&screen, &SettingsViewModel::dismissRequested);
        screen.setSyncMode(c.mode);
        screen.setHostURL(c.host);
        screen.save();
        EXPECT_EQ(toastText(fixture.store()), "Settings saved") << c.mode << c.host;
        EXPECT_EQ(runs->runs.size(), c.runs) << c.mode << c.host;
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_EQ(fixture.store().syncMode(), c.mode);
    }
}

TEST_F(SettingsModelTest, CancelLeavesTheStoreUntouched) {
    QSignalSpy dismissed(model.get(), &SettingsViewModel::dismissRequested);
    QSignalSpy reloaded(&store(), &AppStore::reloaded);
    // Read before the edits, because the default folder depends on the home folder of whoever runs
    // the test.
    const QString folder = store().contactsFolder();
    model->setUserName("Other");
    model->setSyncMode("client");
    model->setHostURL("http://h");
    model->setContactsFolder("/elsewhere");
    model->setContactsAccess(true);
    model->setPlaceSearchURL("");
    model->cancel();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(store().userName(), "Ilvo");
    EXPECT_EQ(store().syncMode(), "local");
    EXPECT_EQ(store().hostURL(), "");
    EXPECT_EQ(store().contactsFolder(), folder);
    EXPECT_EQ(store().placeSearchURL(), "https://nominatim.openstreetmap.org");
    // The switch was turned on above, but the answer is only written by a save, so the address
    // book still counts as not asked.
    EXPECT_EQ(store().contactsSource().authorizationStatus(), ContactsAuthorization::notDetermined);
}

TEST_F(SettingsModelTest, StorageSummary) {
    // Keeps the first two groups, 13 characters, and adds the ellipsis. An empty id still gets the
    // ellipsis.
    EXPECT_EQ(SettingsViewModel::shortDeviceId("0193a5c2-7b1e-7c3d-9f00-1234567890ab"), QString::fromUtf8("0193a5c2-7b1e…"));
    EXPECT_EQ(SettingsViewModel::shortDeviceId(""), QString::fromUtf8("…"));
    EXPECT_EQ(model->deviceIdText(), SettingsViewModel::shortDeviceId(store().deviceId()));

    EXPECT_EQ(model->outboxText(), "0");
    EXPECT_EQ(model->lastSeqText(), "0");
    QSignalSpy changed(model.get(), &SettingsViewModel::storageChanged);
    // The item is written straight to the repository. The summary is expected to have signalled
    // once, not twice, after the write and the reload together.
    store().repo().createItem("one", "one", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    store().reloadAll();
    EXPECT_EQ(changed.count(), 1);
    // How many outbox entries one new item makes is not fixed here, only that there are some and
    // that the text agrees with the store's count.
    EXPECT_NE(model->outboxText(), "0");
    EXPECT_EQ(model->outboxText(), QString::number(store().outboxPending()));
}

// A blank field means the default folder, and "~" stands for the home folder only when alone or
// followed by a slash: " ~/cards " is trimmed and becomes the home folder plus "/cards", while
// "~other/x" is kept as typed.
TEST_F(SettingsModelTest, ContactsFolderResolution) {
    struct Case {
        QString typed;
        QString stored;
    } cases[] = {
        {"", QDir::homePath() + "/.local/share/contacts"},
        {"   ", QDir::homePath() + "/.local/share/contacts"},
        {"~", QDir::homePath()},
        {" ~/cards ", QDir::homePath() + "/cards"},
        {"/srv/vcards", "/srv/vcards"},
        {"~other/x", "~other/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsViewModel::resolvedContactsFolder(c.typed), c.stored) << c.typed.toStdString();
        // What the field shows reads back as the same folder.
        EXPECT_EQ(SettingsViewModel::resolvedContactsFolder(SettingsViewModel::displayedContactsFolder(c.stored)),
                  c.stored);
    }
}

TEST_F(SettingsModelTest, AddressBookAndPlacesRoundTrip) {
    QSignalSpy contactsChanged(model.get(), &SettingsViewModel::contactsSettingsChanged);
    // Saving untouched leaves an unasked folder unasked.
    EXPECT_FALSE(model->contactsAccess());
    model->save();
    EXPECT_EQ(contactsChanged.count(), 0);
    // The key has to be absent, not "denied": the switch reads false both for a refusal and for a
    // question never asked, and saving must not turn the second into the first.
    EXPECT_FALSE(f.settings()->contains(VCardFolderContactsSource::accessKey));

    model->setContactsFolder("~/cards");
    model->setContactsAccess(true);
    model->setPlaceSearchURL("  ");
    model->save();
    // The folder and the access both changed, yet there is one signal for the save.
    EXPECT_EQ(contactsChanged.count(), 1);
    EXPECT_EQ(store().contactsFolder(), QDir::homePath() + "/cards");
    EXPECT_EQ(store().contactsSource().authorizationStatus(), ContactsAuthorization::authorized);
    // A blank place server is stored as blank and does not fall back to the default server, unlike
    // a blank contacts folder.
    EXPECT_EQ(store().placeSearchURL(), "");

    // A new screen shows what was saved; a blank folder stores the default, the switch denies.
    SettingsViewModel again;
    again.setStore(&store());
    EXPECT_EQ(again.contactsFolder(), "~/cards");
    EXPECT_TRUE(again.contactsAccess());
    EXPECT_EQ(again.placeSearchURL(), "");
    QSignalSpy againChanged(&again, &SettingsViewModel::contactsSettingsChanged);
    again.setContactsFolder("");
    again.setContactsAccess(false);
    again.setPlaceSearchURL("https://places.example");
    again.saveToStore();
    EXPECT_EQ(againChanged.count(), 1);
    EXPECT_EQ(store().contactsFolder(), QDir::homePath() + "/.local/share/contacts");
    // Turning the switch off writes an answer and does not remove the key, so the folder does not
    // go back to being unasked.
    EXPECT_EQ(f.settings()->value(VCardFolderContactsSource::accessKey).toString(), "denied");
    EXPECT_EQ(store().placeSearchURL(), "https://places.example");

    // Nothing changed: no reread of the contacts.
    again.saveToStore();
    EXPECT_EQ(againChanged.count(), 1);
}

// Save into a settings folder that cannot be written, and a key the secret store refuses: no
// "Settings saved", the sheet stays with the values typed and says where and why; once storage
// takes them, the same Save closes it.
TEST_F(SettingsModelTest, ASaveThatIsNotStoredKeepsTheSheetAndSaysWhy) {
    // The message names both the settings file and the path in its way, built from the fixture's
    // paths because these differ between runs.
    const QString notAFolder = QStringLiteral("Could not write %1 (%2/blocked is not a folder)")
                                   .arg(f.blockedSettingsFile(), f.homePath());
    // The settings file and the secret store fail independently, so each is refused alone and then
    // both together. With both refused the two messages are joined by a line break, the settings
    // file first.
    struct Case {
        const char* what;
        bool settingsBlocked;
        bool keyRefused;
        QString error;
    } cases[] = {
        {"settings folder", true, false, notAFolder},
        {"secret store", false, true, "Could not store the API key (secret store unavailable)"},
        {"both", true, true, notAFolder + "\nCould not store the API key (secret store unavailable)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsViewModel screen;
        screen.setStore(&store());
        QSignalSpy dismissed(&screen, &SettingsViewModel::dismissRequested);
        // The cases share one store, and the save that succeeds at the end of each leaves its
        // toast there. Without this the check for no toast would fail from the second case on.
        store().setToast(std::nullopt);
        screen.setUserName("Rina");
        screen.setSyncMode("client");
        screen.setHostURL("http://100.64.0.9:8787");
        screen.setApiKey("k-9");
        screen.setContactsAccess(true);
        f.blockSettings(c.settingsBlocked);
        f.secrets->failWrites = c.keyRefused;
        screen.save();
        EXPECT_EQ(screen.saveError(), c.error);
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_FALSE(store().toast());
        // Client mode and a host are set, which would start a sync after a good save. A refused
        // one must not start it.
        EXPECT_TRUE(backend->runs.empty());
        EXPECT_FALSE(screen.isSaving());
        EXPECT_EQ(screen.userName(), "Rina");
        EXPECT_EQ(screen.apiKey(), "k-9");

        // Nothing is typed again before the second save, so it can only store the right values if
        // the sheet kept them.
        f.blockSettings(false);
        f.secrets->failWrites = false;
        screen.save();
        EXPECT_EQ(screen.saveError(), "");
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_EQ(toastText(store()), "Settings saved");
        EXPECT_EQ(f.settings()->value("quillet.userName").toString(), "Rina");
        EXPECT_EQ(f.settings()->value(VCardFolderContactsSource::accessKey).toString(), "granted");
        // The save that went through started a sync. Its record and the stored settings are
        // removed, so that the next case again begins without runs or saved values.
        backend->runs.clear();
        f.settings()->clear();
    }
}

// A Save storage refused, then Cancel: the sheet opened again shows what is stored, not what was
// typed (a key shown there would be taken for the one in use).
TEST_F(SettingsModelTest, ASheetOpenedAfterARefusedSaveShowsWhatIsStored) {
    const struct {
        const char* what;
        bool settingsRefused;
        bool keyRefused;
    } cases[] = {
        {"key refused", false, true},
        {"settings refused", true, false},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left storage refusing, so it is opened again before the old values are
        // stored.
        f.blockSettings(false);
        f.secrets->failWrites = false;
        store().setUserName("Ana");
        store().setHostURL("http://old:1");
        store().setApiKey("k-old");
        SettingsViewModel screen;
        screen.setStore(&store());
        screen.setUserName("Rina");
        screen.setHostURL("http://new:2");
        screen.setApiKey("k-new");
        // Refusal begins only once the sheet is loaded and filled, so the old values are really
        // stored and the save is the first write to fail.
        f.blockSettings(c.settingsRefused);
        f.secrets->failWrites = c.keyRefused;
        screen.save();
        // If the save had gone through, the comparisons below would say nothing about a refusal,
        // so the case stops here.
        ASSERT_FALSE(screen.saveError().isEmpty());
        screen.cancel();

        SettingsViewModel reopened;
        reopened.setStore(&store());
        EXPECT_EQ(reopened.apiKey(), c.keyRefused ? "k-old" : "k-new");
        EXPECT_EQ(reopened.userName(), c.settingsRefused ? "Ana" : "Rina");
        EXPECT_EQ(reopened.hostURL(), c.settingsRefused ? "http://old:1" : "http://new:2");
    }
}

// The Secret Service answers later: "Settings saved" waits for it, and a refusal keeps the sheet.
TEST_F(SettingsModelTest, SaveWaitsForTheKeyToBeStored) {
    // Key writes now stay open until answerHeldWrites, which gives the test a moment in which the
    // save is neither done nor failed.
    f.secrets->holdWrites = true;
    QSignalSpy dismissed(model.get(), &SettingsViewModel::dismissRequested);
    // The refusal comes first, so the second round also shows that the same sheet can be saved
    // again after one.
    for (const bool refused : {true, false}) {
        model->setApiKey("k-9");
        model->save();
        EXPECT_TRUE(model->isSaving());
        model->save(); // a second press while waiting does nothing more
        // The count runs on over both rounds: one write after the first, two after the second. A
        // second press that wrote again would push it higher.
        EXPECT_EQ(f.secrets->writeCount, refused ? 1 : 2);
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_FALSE(store().toast());
        // Set after the write was begun, since the outcome belongs to the answer and not to the
        // request.
        f.secrets->failWrites = refused;
        f.secrets->answerHeldWrites();
        deliverPostedEvents();
        EXPECT_FALSE(model->isSaving());
        EXPECT_EQ(dismissed.count(), refused ? 0 : 1);
        EXPECT_EQ(model->saveError(),
                  refused ? "Could not store the API key (secret store unavailable)" : "");
        EXPECT_EQ(toastText(store()), refused ? "" : "Settings saved");
    }
}

TEST_F(SettingsModelTest, TheKeyStaysOutOfSettingsAndLogs) {
    const QString key = "sekret-4242";
    model->setSyncMode("client");
    model->setHostURL("http://h");
    model->setApiKey(key);
    model->save();
    model->runSyncNow();
    backend->finishRun(FakeSyncBackend::synced());
    deliverPostedEvents();
    // Makes sure the key was really saved. Otherwise the searches below would pass simply because
    // there was no key to find.
    EXPECT_EQ(store().apiKey(), key);
    const auto settings = f.settings();
    for (const QString& name : settings->allKeys())
        EXPECT_FALSE(settings->value(name).toString().contains(key)) << name.toStdString();
    // Looks for the key anywhere in a line, so that one quoted inside a longer message is found
    // too. The sync was finished first, so its lines are among those searched.
    for (const QString& line : f.console->lines) EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

} // namespace
