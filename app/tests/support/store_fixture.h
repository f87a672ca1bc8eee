#pragma once

#include "platform/app_services.h"
#include "platform/fake_camera_service.h"
#include "platform/fake_clipboard.h"
#include "platform/fake_handover_reader.h"
#include "platform/fake_place_search.h"
#include "platform/fake_position_source.h"
#include "platform/fake_scheduler.h"
#include "platform/fake_url_opener.h"
#include "platform/in_memory_secret_store.h"
#include "platform/recorder_haptics.h"
#include "platform/recording_console_log.h"
#include "platform/sync_backend.h"
#include "store/app_store.h"
#include "support/print_qstring.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace quillet::app::testing {

// A store on a temporary home: HOME and the XDG data, config and runtime folders inside one
// temporary folder, QSettings pointed there, every platform service a double, and a clock the test
// sets by hand (start 2025-01-01T17:30:00Z, zone Asia/Jakarta).
class StoreFixture {
public:
    static constexpr Instant defaultNow = 1735752600; // 2025-01-01T17:30:00Z

    StoreFixture();
    ~StoreFixture();

    // A new store made now with the doubles (settings written before the call are its first values).
    std::unique_ptr<AppStore> makeStore();
    // The store made the first time this is called, kept by the fixture.
    AppStore& store();

    AppServices services();
    QString appFolder() const;
    // Stands for /var/tmp, inside this home.
    QString spareDraftBase() const { return home_.filePath("var-tmp"); }
    // The folders the store keeps drafts in, in their order.
    std::vector<DraftFolder> draftFolders() const;
    QString homePath() const { return home_.path(); }
    // The settings file the store reads and writes.
    std::unique_ptr<QSettings> settings() const;
    // Points the settings at a folder that cannot be made, a file standing in its place, so that
    // every settings write fails (as for a folder left to root, and for root too); false puts
    // them back.
    void blockSettings(bool blocked);
    // The settings file the store writes while blocked.
    QString blockedSettingsFile() const;

    void setNow(Instant now) { *now_ = now; }
    void setTimeZone(const std::string& zoneId);

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<RecorderHaptics> haptics = std::make_shared<RecorderHaptics>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<FakeHandoverReader> handover = std::make_shared<FakeHandoverReader>();
    std::shared_ptr<RecordingConsoleLog> console = std::make_shared<RecordingConsoleLog>();
    // Set: the store reads hand-overs with this one instead of `handover`.
    std::shared_ptr<HandoverReader> handoverReader;
    // Null: the store makes the real one.
    std::shared_ptr<SyncBackend> syncBackend;
    std::shared_ptr<FakePlaceSearch> placeSearch = std::make_shared<FakePlaceSearch>();
    std::shared_ptr<FakePositionSource> positionSource = std::make_shared<FakePositionSource>();
    std::shared_ptr<FakeCameraService> camera = std::make_shared<FakeCameraService>();
    Clock clock;

private:
    QTemporaryDir home_;
    std::shared_ptr<Instant> now_ = std::make_shared<Instant>(defaultNow);
    std::shared_ptr<std::shared_ptr<const icu::TimeZone>> zone_;
    std::unique_ptr<AppStore> store_;
    QByteArray savedEnv_[4];
};

} // namespace quillet::app::testing
