/*
 * Gives a benchmark a full AppServices for constructing an AppStore, with only the clock chosen by
 * the caller. The doubles are made anew on each call, so stores built from separate calls share no
 * clipboard, secrets or scheduler state.
 */
#pragma once

#include "platform/app_services.h"
#include "platform/fake_clipboard.h"
#include "platform/fake_handover_reader.h"
#include "platform/fake_scheduler.h"
#include "platform/fake_url_opener.h"
#include "platform/in_memory_secret_store.h"
#include "platform/recorder_haptics.h"
#include "platform/recording_console_log.h"

// The app benchmarks' store runs on the test doubles: nothing it times reaches the desktop.
inline quillet::app::AppServices appBenchServices(quillet::Clock clock) {
    using namespace quillet::app;
    // The last two services are null, so a benchmark that needs contacts has to hand them to the
    // model or view itself.
    return AppServices{.clock = std::move(clock),
                       .secretStore = std::make_shared<InMemorySecretStore>(),
                       .clipboard = std::make_shared<FakeClipboard>(),
                       .haptics = std::make_shared<RecorderHaptics>(),
                       .urlOpener = std::make_shared<FakeUrlOpener>(),
                       .scheduler = std::make_shared<FakeScheduler>(),
                       .handoverReader = std::make_shared<FakeHandoverReader>(),
                       .console = std::make_shared<RecordingConsoleLog>(),
                       .contactsSource = nullptr,
                       .syncBackend = nullptr};
}
