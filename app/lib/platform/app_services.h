#pragma once

#include "platform/camera_service.h"
#include "platform/clipboard.h"
#include "platform/console_log.h"
#include "platform/contacts_source.h"
#include "platform/handover_reader.h"
#include "platform/haptics.h"
#include "platform/place_search.h"
#include "platform/position_source.h"
#include "platform/scheduler.h"
#include "platform/secret_store.h"
#include "platform/sync_backend.h"
#include "platform/url_opener.h"

#include <QString>
#include <memory>
#include <quillet/clock.h>

namespace quillet::app {

// Everything the store needs from the platform, made by the composition root (main.cpp or a test
// fixture) and passed in, so tests can fix time, timers and every side effect.
struct AppServices {
    Clock clock = Clock::system();
    std::shared_ptr<SecretStore> secretStore;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Haptics> haptics;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<HandoverReader> handoverReader;
    std::shared_ptr<ConsoleLog> console;
    // Null: the store reads the address book from the contacts folder of the settings.
    std::shared_ptr<ContactsSource> contactsSource = nullptr;
    // Null: the store makes the real one over its repository, cache folder and worker pool.
    std::shared_ptr<SyncBackend> syncBackend = nullptr;
    std::shared_ptr<PlaceSearch> placeSearch = nullptr;
    std::shared_ptr<PositionSource> positionSource = nullptr;
    // Null: no camera.
    std::shared_ptr<CameraService> camera = nullptr;
    // A place on a disk that outlives a logout (/var/tmp) where drafts go when the app folder's
    // disk is full; empty for none.
    QString spareDraftBase{};
};

} // namespace quillet::app
