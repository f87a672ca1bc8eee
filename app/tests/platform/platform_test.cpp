/*
 * Checks the real scheduler on the Qt event loop, the fake one that other tests move by hand, and
 * the secret store when it falls back to a file. Store writes answer through a callback, so
 * writeSecret turns one into a plain result by running an event loop, while reads return at once.
 */
#include "platform/fake_scheduler.h"
#include "platform/keychain_secret_store.h"
#include "platform/qt_scheduler.h"
#include "support/full_disk_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::testing::FullDiskGuard;

namespace {

struct SecretWrite {
    bool ok = false;
    QString error;
};

// What the store answered; none when it did not answer in time.
std::optional<SecretWrite> writeSecret(KeychainSecretStore& store, const QString& key, const QString& value) {
    std::optional<SecretWrite> written;
    QEventLoop loop;
    store.write(key, value, [&](bool ok, const QString& error) {
        written = SecretWrite{ok, error};
        loop.quit();
    });
    // The job answers through the event loop; the timer only bounds a broken bus.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // The handler may already have run inside write. Its quit would then have come before exec and
    // had no effect, and the loop would run until the 30 s timer.
    if (!written) loop.exec();
    return written;
}

} // namespace

TEST(QtScheduler, FiresOnceAndNotAfterCancel) {
    QtScheduler scheduler;
    QStringList fired;
    scheduler.schedule(0, [&] { fired << "a"; });
    const auto cancelled = scheduler.schedule(0, [&] { fired << "b"; });
    scheduler.cancel(cancelled);
    // A task may schedule the next one (the health loop does).
    scheduler.schedule(0, [&] { scheduler.schedule(0, [&] { fired << "c"; }); });
    QCoreApplication::processEvents();
    // The second pass gives "c" its turn, as it is scheduled while the first one runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, QStringList({"a", "c"}));
}

TEST(QtScheduler, DestroyedSchedulerFiresNothing) {
    bool fired = false;
    {
        QtScheduler scheduler;
        scheduler.schedule(0, [&] { fired = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(fired);
}

TEST(FakeScheduler, RunsDueTasksInTimeOrderIncludingOnesTheyAdd) {
    FakeScheduler scheduler;
    QStringList fired;
    scheduler.schedule(2200, [&] { fired << "toast"; });
    const auto sync = scheduler.schedule(2500, [&] { fired << "sync"; });
    scheduler.schedule(1000, [&] { scheduler.schedule(1000, [&] { fired << "chained@2000"; }); });
    // The task at 1000 adds one due 1000 later, and that runs at 2000 within this same advance.
    // Had the clock jumped to 2199 first, it would be due at 3199. "toast" is 1 ms short.
    scheduler.advance(2199);
    EXPECT_EQ(fired, QStringList({"chained@2000"}));
    scheduler.cancel(sync);
    scheduler.advance(10000);
    EXPECT_EQ(fired, QStringList({"chained@2000", "toast"}));
    EXPECT_EQ(scheduler.nowMs(), 12199);
}

TEST(KeychainSecretStore, FallsBackToAnOwnerOnlyFileWithoutSecretService) {
    // With a session bus the secret could go to a keyring instead of the file that is checked
    // here.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus is present";
    QTemporaryDir dir;
    const QString file = dir.filePath("secrets.json");
    KeychainSecretStore store(QStringLiteral("QuilletTest"), file);
    const std::optional<SecretWrite> written = writeSecret(store, "quillet.apiKey", "k-123");
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->ok);
    // Masks out reading and writing by the owner; what is left must be nothing, so a bit for
    // group, others or execution fails.
    EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(store.read("quillet.apiKey"), std::optional<QString>("k-123"));
    EXPECT_EQ(store.read("other"), std::nullopt);
}

// On a full disk the file keeps the key it had, and the write says why it failed (which the
// settings sheet shows).
TEST(KeychainSecretStore, AFullDiskKeepsTheKeyTheFileHad) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus is present";
    QTemporaryDir dir;
    const QString file = dir.filePath("secrets.json");
    KeychainSecretStore store(QStringLiteral("QuilletTest"), file);
    // A write that timed out has no value and counts as failed, through the default `ok` of false.
    ASSERT_TRUE(writeSecret(store, "quillet.apiKey", "k-old").value_or(SecretWrite{}).ok);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    kept.close();

    std::optional<SecretWrite> written;
    {
        const FullDiskGuard full;
        // Tells a guard that did not take effect from a store that wrongly reports success.
        ASSERT_TRUE(full.active());
        written = writeSecret(store, "quillet.apiKey", "k-new");
    }
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(written->ok);
    // The path, then the system's text for EFBIG.
    EXPECT_EQ(written->error, file + ": File too large");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_EQ(store.read("quillet.apiKey"), std::optional<QString>("k-old"));
    // Hidden files are listed too, so a temporary file left by the failed write would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"secrets.json"});
}
