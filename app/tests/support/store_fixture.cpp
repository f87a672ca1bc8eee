/*
 * Redirects the home variables and QSettings into a temporary folder and builds stores from test
 * doubles there. The redirection happens in the constructor, before a store can be made, and is
 * undone only after the fixture's own store is gone. The clock reads values shared with the
 * fixture, so a test can move time or zone under a running store.
 */
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <array>
#include <unistd.h>

namespace quillet::app::testing {

namespace {
// The order must match `paths` in the constructor, and the length that of savedEnv_: index 2, for
// example, ties XDG_RUNTIME_DIR to "/runtime".
constexpr std::array<const char*, 4> homeVariables{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME"};
}

StoreFixture::StoreFixture()
    : zone_(std::make_shared<std::shared_ptr<const icu::TimeZone>>(timeZoneNamed("Asia/Jakarta"))) {
    // The lambdas hold the shared pointers, not the values, so copies of this clock also follow
    // later setNow() and setTimeZone() calls.
    clock = Clock{.now = [now = now_] { return *now; }, .timeZone = [zone = zone_] { return *zone; }};
    const QString root = home_.path();
    const std::array<QString, 4> paths{root + "/data", root + "/config", root + "/runtime", root};
    for (std::size_t i = 0; i < homeVariables.size(); ++i) {
        savedEnv_[i] = qgetenv(homeVariables[i]);
        QDir().mkpath(paths[i]);
        // Qt refuses a runtime folder that others can enter.
        QFile::setPermissions(paths[i], QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(homeVariables[i], paths[i].toUtf8());
    }
    QDir().mkpath(spareDraftBase());
    // QSettings keeps the folder it found first; point it at this home every time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/config");
}

StoreFixture::~StoreFixture() {
    // The store must go while the variables still point at the temporary home, which is itself
    // removed after this body as a member.
    store_.reset();
    for (std::size_t i = 0; i < homeVariables.size(); ++i) qputenv(homeVariables[i], savedEnv_[i]);
}

AppServices StoreFixture::services() {
    // The members are read at this call, so a double replaced later reaches only stores made
    // afterwards.
    return AppServices{.clock = clock,
                       .secretStore = secrets,
                       .clipboard = clipboard,
                       .haptics = haptics,
                       .urlOpener = urlOpener,
                       .scheduler = scheduler,
                       .handoverReader = handoverReader ? handoverReader : handover,
                       .console = console,
                       .contactsSource = nullptr,
                       .syncBackend = syncBackend,
                       .placeSearch = placeSearch,
                       .positionSource = positionSource,
                       .camera = camera,
                       .spareDraftBase = spareDraftBase()};
}

QString StoreFixture::appFolder() const { return AppStore::defaultAppFolder(); }

std::vector<DraftFolder> StoreFixture::draftFolders() const {
    return EditorDrafts::defaultFolders(appFolder(), spareDraftBase(), ::getuid());
}

std::unique_ptr<AppStore> StoreFixture::makeStore() { return std::make_unique<AppStore>(services(), appFolder()); }

AppStore& StoreFixture::store() {
    if (!store_) store_ = makeStore();
    return *store_;
}

std::unique_ptr<QSettings> StoreFixture::settings() const { return std::make_unique<QSettings>(); }

void StoreFixture::blockSettings(bool blocked) {
    const QString blocker = home_.path() + "/blocked";
    // A path cannot lead through a plain file, so "blocked/config" cannot be created, whatever the
    // user's rights. The file stays after unblocking; only the settings path changes back.
    if (blocked && !QFile::exists(blocker)) {
        QFile file(blocker);
        if (file.open(QIODevice::WriteOnly)) file.close();
    }
    // QSettings::setPath() does not affect QSettings objects that already exist, only those made
    // after it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       blocked ? blocker + "/config" : home_.path() + "/config");
}

QString StoreFixture::blockedSettingsFile() const {
    return home_.path() + "/blocked/config/Quillet/Quillet.conf";
}

// Replaces the inner pointer; the outer one is shared with the clock and must stay the same.
void StoreFixture::setTimeZone(const std::string& zoneId) { *zone_ = timeZoneNamed(zoneId); }

} // namespace quillet::app::testing
