#include "entry/app_entry.h"
#include "entry/app_lifecycle.h"
#include "entry/database_error_window.h"
#include "entry/database_recovery_model.h"
#include "entry/launch_arguments.h"
#include "entry/single_instance.h"
#include "entry/store_opening.h"
#include "store/scene_actions.h"
#include "support/fake_sync_backend.h"
#include "support/full_disk_guard.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <quillet/database_recovery.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quillet::app;
using namespace quillet::app::testing;
using quillet::testing::FullDiskGuard;

namespace {

// Records what the window's life asked for, in order.
class RecordingSceneActions : public SceneActions {
public:
    void reloadAll() override { calls << "reload"; }
    void startHealthMonitor() override { calls << "startHealth"; }
    void stopHealthMonitor() override { calls << "stopHealth"; }
    void checkSharedContactsFromExtension() override { calls << "check"; }
    void requestSync() override { calls << "sync"; }
    void handleIncomingURL(const QUrl& url) override { calls << "url " + url.toString(); }
    void shutdown() override {
        calls << "shutdown";
        if (onShutdown) onShutdown();
    }
    QStringList calls;
    // Runs while the store "waits for its work" during the quit.
    std::function<void()> onShutdown;
};

// A later start's hand-off, made on a thread of its own as another process would, while this
// thread goes on running its event loop.
bool handOffFromAnotherStart(const QString& name, const QStringList& arguments) {
    auto handed = std::async(std::launch::async, [&] {
        return SingleInstance(name).start(arguments, 2000) == SingleInstance::Start::handedOff;
    });
    while (handed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return handed.get();
}

} // namespace

TEST(LaunchArguments, FilesBecomeAbsoluteUrlsAndQuilletLinksStay) {
    const QStringList handedOff = LaunchArguments::forHandOff(
        {"./a.vcf", "../b c.csv", "/tmp/x.pdf", "quillet://import-contacts?d=QQ+&name=A%20B", "file:///tmp/y.txt", "",
         "file:note.txt", "FILE:../up/z.pdf"},
        "/home/ana/Downloads");
    EXPECT_EQ(handedOff, QStringList({"file:///home/ana/Downloads/a.vcf", "file:///home/ana/b%20c.csv",
                                      "file:///tmp/x.pdf", "quillet://import-contacts?d=QQ+&name=A%20B",
                                      "file:///tmp/y.txt", "file:///home/ana/Downloads/note.txt",
                                      "file:///home/ana/up/z.pdf"}));
    const QList<QUrl> urls = LaunchArguments::toUrls(handedOff);
    ASSERT_EQ(urls.size(), 7);
    EXPECT_EQ(urls[1].toLocalFile(), "/home/ana/b c.csv");
    EXPECT_EQ(urls[3].query(QUrl::FullyEncoded), "d=QQ+&name=A%20B"); // "+" stays "+"
}

TEST(SingleInstance, SecondStartHandsItsArgumentsToTheFirst) {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Start::listening); // nobody runs yet
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    SingleInstance second(name);
    const QStringList arguments = LaunchArguments::forHandOff({"./a.vcf"}, "/home/ana");
    ASSERT_EQ(second.start(arguments), SingleInstance::Start::handedOff); // the second start exits 0 on this
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList({"file:///home/ana/a.vcf"}));
    // Only this user may connect.
    EXPECT_EQ(QFile::permissions(name) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                                          QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

// With no lock file to be had (a full runtime folder), a start still reaches the running instance.
TEST(SingleInstance, AStartWithoutItsLockFileStillHandsOff) {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Start::listening);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // No byte may be written to a file, as on a full disk: the lock file is made but cannot hold
    // its owner, so QLockFile gives it up with an error other than "held by another".
    std::optional<SingleInstance::Start> started;
    SingleInstance second(name);
    {
        const FullDiskGuard full;
        ASSERT_TRUE(full.active());
        started = second.start({"file:///tmp/note.txt"});
    }
    EXPECT_FALSE(QFile::exists(SingleInstance::lockFileName(name)));

    ASSERT_EQ(started, SingleInstance::Start::handedOff);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList({"file:///tmp/note.txt"}));
}

// A start while the first instance quits (its store waiting for sync work) is refused there and
// becomes the new instance, which then opens what later starts hand it.
TEST(SingleInstance, AStartDuringQuitBecomesTheNewInstance) {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Start::listening);
    QSignalSpy firstReceived(&first, &SingleInstance::argumentsReceived);
    RecordingSceneActions actions;
    AppLifecycle lifecycle(actions);
    QObject::connect(&lifecycle, &AppLifecycle::quitting, &first, &SingleInstance::close);
    lifecycle.handleFirstExpose();

    bool handedToQuitting = true;
    actions.onShutdown = [&] { handedToQuitting = handOffFromAnotherStart(name, {"file:///tmp/note.txt"}); };
    lifecycle.quit();
    EXPECT_FALSE(handedToQuitting);
    EXPECT_EQ(firstReceived.count(), 0);

    SingleInstance next(name);
    ASSERT_EQ(next.start({}), SingleInstance::Start::listening);
    QSignalSpy nextReceived(&next, &SingleInstance::argumentsReceived);
    EXPECT_TRUE(handOffFromAnotherStart(name, {"file:///tmp/note.txt"}));
    ASSERT_TRUE(nextReceived.count() == 1 || nextReceived.wait(5000));
    EXPECT_EQ(nextReceived.at(0).at(0).toStringList(), QStringList({"file:///tmp/note.txt"}));
}

TEST(SingleInstance, StaleSocketIsReplaced) {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    {
        // A socket file left by a crashed instance: bound, never listened on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(name));
    SingleInstance instance(name);
    EXPECT_EQ(instance.start({"x"}, 500), SingleInstance::Start::listening);
    // A start after it hands off.
    EXPECT_EQ(SingleInstance(name).start({"y"}, 500), SingleInstance::Start::handedOff);
}

// Another start holds the lock and never lets go: this one neither listens nor removes anything.
TEST(SingleInstance, StartThatCannotTakeTheLockDoesNotBecomeAnInstance) {
    QTemporaryDir dir;
    const QString name = dir.filePath("instance");
    QLockFile held(SingleInstance::lockFileName(name));
    ASSERT_TRUE(held.tryLock());
    SingleInstance instance(name);
    EXPECT_EQ(instance.start({"x"}, 50), SingleInstance::Start::busy);
    EXPECT_FALSE(instance.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(name));
}

TEST(AppLifecycle, ActivationRunsReloadHealthCheckSyncInOrder) {
    RecordingSceneActions actions;
    AppLifecycle lifecycle(actions);
    lifecycle.handleStateChange(Qt::ApplicationActive);
    EXPECT_EQ(actions.calls, QStringList({"reload", "startHealth", "check", "sync"}));
    actions.calls.clear();
    lifecycle.handleStateChange(Qt::ApplicationInactive);
    lifecycle.handleStateChange(Qt::ApplicationHidden);
    EXPECT_EQ(actions.calls, QStringList({"stopHealth", "stopHealth"}));
}

TEST(AppLifecycle, UrlsWaitForTheWindowAndFirstExposeActivatesOnce) {
    RecordingSceneActions actions;
    AppLifecycle lifecycle(actions);
    lifecycle.setStartUrls({QUrl("file:///tmp/a.vcf")});
    lifecycle.handleUrls({QUrl("quillet://import-contacts?d=QQ")});
    EXPECT_TRUE(actions.calls.isEmpty());
    lifecycle.handleFirstExpose();
    lifecycle.handleFirstExpose(); // only the first
    EXPECT_EQ(actions.calls, QStringList({"reload", "startHealth", "check", "sync", "url file:///tmp/a.vcf",
                                          "url quillet://import-contacts?d=QQ"}));
    actions.calls.clear();
    lifecycle.handleUrls({QUrl("file:///tmp/b.pdf")});
    EXPECT_EQ(actions.calls, QStringList({"url file:///tmp/b.pdf"}));
}

// Active before its first expose: the expose only looks for a hand-over.
TEST(AppLifecycle, FirstExposeAfterAnActivationOnlyChecks) {
    RecordingSceneActions actions;
    AppLifecycle lifecycle(actions);
    lifecycle.handleStateChange(Qt::ApplicationActive);
    actions.calls.clear();
    lifecycle.handleFirstExpose();
    EXPECT_EQ(actions.calls, QStringList({"check"}));
}

// Started in the background and never activated, the app still checks its host and pushes the
// change waiting in its outbox.
TEST(AppLifecycle, NeverActivatedWindowStillChecksAndSyncs) {
    StoreFixture f;
    auto backend = std::make_shared<FakeSyncBackend>();
    f.syncBackend = backend;
    AppStore& store = f.store();
    store.setSyncMode("client");
    store.setHostURL("http://h:8080");
    store.repo().createItem("pending", "pending", quillet::ItemKind::task, quillet::ItemStatus::todo,
                            quillet::ItemPriority::normal);
    store.reloadAll();
    ASSERT_EQ(store.outboxPending(), 1);

    AppLifecycle lifecycle(store);
    lifecycle.handleFirstExpose();
    EXPECT_EQ(backend->checks.size(), 1u);
    ASSERT_EQ(backend->runs.size(), 1u);
    EXPECT_EQ(backend->runs[0].host, "http://h:8080");
    backend->finishRun(FakeSyncBackend::synced());
    backend->finishCheck(FakeSyncBackend::healthy(true));
    lifecycle.quit();
}

TEST(AppLifecycle, QuitSavesEditorsBeforeTheStoreStops) {
    RecordingSceneActions actions;
    AppLifecycle lifecycle(actions);
    QObject::connect(&lifecycle, &AppLifecycle::saveOpenEditors, [&] { actions.calls << "save"; });
    lifecycle.quit();
    lifecycle.handleStateChange(Qt::ApplicationInactive); // nothing after quitting
    EXPECT_EQ(actions.calls, QStringList({"save", "shutdown"}));
}

TEST(AppLifecycle, WatchesTheRealWindowsFirstExpose) {
    StoreFixture f;
    RecordingSceneActions actions;
    AppLifecycle lifecycle(actions);
    QmlHarness harness(&f.store());
    harness.engine().load(mainQmlUrl());
    auto* window = qobject_cast<QQuickWindow*>(harness.engine().rootObjects().value(0));
    ASSERT_TRUE(window);
    lifecycle.watchWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(actions.calls, QStringList({"reload", "startHealth", "check", "sync"}));
}

TEST(StoreOpening, DatabaseThatIsAFolderGivesTheErrorWindowAndLeavesTheFolder) {
    StoreFixture f;
    const QString folder = f.appFolder() + "/quillet.db";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile marker(folder + "/keep.txt");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("mine");
    marker.close();

    const StoreOpening opening = StoreOpening::open(f.services(), f.appFolder());
    EXPECT_FALSE(opening.store);
    EXPECT_EQ(opening.databasePath, folder);
    EXPECT_FALSE(opening.errorMessage.isEmpty());
    ASSERT_EQ(f.console->lines.size(), 1);
    EXPECT_EQ(f.console->lines[0], "[Quillet database error] " + opening.errorMessage);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"keep.txt"}));

    QmlHarness harness;
    QQuickWindow* window = harness.load(databaseErrorQmlUrl(), {{"filePath", opening.databasePath},
                                                                {"message", opening.errorMessage}});
    ASSERT_TRUE(window);
    EXPECT_EQ(harness.find("databaseFile")->property("text").toString(), folder);
    EXPECT_EQ(harness.find("databaseMessage")->property("text").toString(), opening.errorMessage);
    QSignalSpy exit(&harness.engine(), &QQmlEngine::exit);
    QMetaObject::invokeMethod(harness.find("quitButton"), "clicked");
    ASSERT_EQ(exit.count(), 1);
    EXPECT_EQ(exit.at(0).at(0).toInt(), 1);
}

// A recovery killed midway left its work folder beside the database, as large as the file: the next
// start removes it, whether the file then opens or is found damaged, and keeps the file a finished
// recovery made, which the user may still want.
TEST(StoreOpening, TheWorkOfAKilledRecoveryIsRemovedAndARecoveredFileKept) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged file" : "a sound file");
        StoreFixture f;
        f.makeStore().reset();
        const QString path = f.appFolder() + "/quillet.db";
        if (damaged) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(4096, '\xA5'));
        }
        const QString recovered = DatabaseRecoveryModel::recoveredPathFor(path);
        const QString work =
            QString::fromStdString(quillet::DatabaseRecovery::workFolderFor(recovered.toStdString()));
        ASSERT_TRUE(QDir().mkpath(work + "/inner"));
        for (const QString& name : {recovered, work + "/recovered.db", work + "/inner/damaged.db"}) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }

        const StoreOpening opening = StoreOpening::open(f.services(), f.appFolder(), [] {});
        EXPECT_EQ(opening.store == nullptr, damaged) << opening.errorMessage.toStdString();
        EXPECT_EQ(opening.damaged, damaged);
        EXPECT_FALSE(QFileInfo::exists(work));
        QFile kept(recovered);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), recovered.toUtf8());
    }
}

// A full disk at start: the file cannot be opened, new or there before (SQLite can write neither
// its first page nor the write-ahead log and shared memory beside it). The console line and the
// error window say that the disk holding the file's folder is full, and to free some space and
// start Quillet again; nothing is offered as for a damaged file.
TEST(StoreOpening, FullDiskSaysSoAndWhatToDo) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file that is there" : "a first start");
        StoreFixture f;
        if (existing) f.makeStore().reset();
        StoreOpening opening;
        {
            const FullDiskGuard full;
            opening = StoreOpening::open(f.services(), f.appFolder());
        }
        EXPECT_FALSE(opening.store);
        EXPECT_FALSE(opening.damaged);
        EXPECT_TRUE(opening.diskFull);
        const std::string message = opening.errorMessage.toStdString();
        EXPECT_TRUE(opening.errorMessage.contains("The disk holding " + f.appFolder() + " is full"))
            << message;
        EXPECT_TRUE(opening.errorMessage.contains("Free some space")) << message;
        EXPECT_TRUE(opening.errorMessage.contains("start Quillet again")) << message;
        ASSERT_EQ(f.console->lines.size(), 1);
        EXPECT_EQ(f.console->lines[0], "[Quillet database error] " + opening.errorMessage);

        QmlHarness harness;
        ASSERT_TRUE(harness.load(
            databaseErrorQmlUrl(),
            DatabaseErrorWindow::properties(opening.databasePath, opening.errorMessage, nullptr)));
        EXPECT_EQ(harness.find("databaseMessage")->property("text").toString(), opening.errorMessage);
        EXPECT_FALSE(harness.find("databaseAdvice")->property("visible").toBool());
        EXPECT_FALSE(harness.find("recoverButton")->property("visible").toBool());

        // With room again the same start opens it.
        EXPECT_TRUE(StoreOpening::open(f.services(), f.appFolder()).store);
    }
}

// The composition root's opening: the files open on a thread of their own while the window's QML
// compiles on this one; the store is made here, and a database that cannot be opened is reported
// as by the plain opening, after the work done meanwhile.
TEST(StoreOpening, WorkMeanwhileRunsHereWhileTheFilesOpen) {
    StoreFixture f;
    f.store().repo().createItem("Rapat", "Rapat", quillet::ItemKind::task, quillet::ItemStatus::todo,
                                quillet::ItemPriority::normal);
    QThread* meanwhileThread = nullptr;
    StoreOpening opening =
        StoreOpening::open(f.services(), f.appFolder(), [&] { meanwhileThread = QThread::currentThread(); });
    EXPECT_EQ(meanwhileThread, QThread::currentThread());
    ASSERT_TRUE(opening.store);
    EXPECT_EQ(opening.store->thread(), QThread::currentThread());
    ASSERT_EQ(opening.store->items().size(), 1u);
    EXPECT_EQ(opening.store->items()[0].title, "Rapat");

    StoreFixture broken;
    ASSERT_TRUE(QDir().mkpath(broken.appFolder() + "/quillet.db"));
    int meanwhileRuns = 0;
    opening = StoreOpening::open(broken.services(), broken.appFolder(), [&] { ++meanwhileRuns; });
    EXPECT_EQ(meanwhileRuns, 1);
    EXPECT_FALSE(opening.store);
    EXPECT_FALSE(opening.errorMessage.isEmpty());
    ASSERT_EQ(broken.console->lines.size(), 1);
    EXPECT_EQ(broken.console->lines[0], "[Quillet database error] " + opening.errorMessage);
}
