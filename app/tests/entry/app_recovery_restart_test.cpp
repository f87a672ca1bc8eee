// A file found damaged at start and recovered from the error window: the real app, started as its
// own process on a temporary home, is driven by a plugin that presses Recover, then Use recovered
// file. The same process starts again on the recovered file, shows its own window and ends by its
// quit path; the file holds every item, and the damaged one is kept aside with its bytes. The same
// driver also leaves the app while the recovery works.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <quillet/database.h>
#include <quillet/repository.h>

#include "support/app_process_home.h"
#include "support/damaged_pages.h"
#include "support/print_qstring.h"

namespace quillet::app::testing {
namespace {

using quillet::testing::damageRootOf;
using quillet::testing::fileBytes;

TEST(AppRecoveryRestart, TheAppStartsAgainOnTheRecoveredFile) {
    AppProcessHome home;
    ASSERT_TRUE(home.isValid());
    const std::string path = home.databasePath().toStdString();
    std::vector<std::string> ids;
    {
        QuilletRepository repo(std::make_shared<QuilletDatabase>(path));
        for (int i = 0; i < 60; ++i)
            ids.push_back(repo.createItem("Rapat " + std::to_string(i), "Rapat " + std::to_string(i),
                                          ItemKind::task, ItemStatus::todo, ItemPriority::normal,
                                          "catatan" + std::to_string(i) + " " + std::string(300, 'x'))
                              .id);
    }
    ASSERT_TRUE(damageRootOf(path, "items"));
    const std::string damaged = fileBytes(path);

    QProcess app;
    app.setProcessEnvironment(home.environment(QUILLET_DRIVER_PLUGINS, "quilletrecoverydriver"));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QUILLET_APP_EXECUTABLE, {});
    ASSERT_TRUE(app.waitForStarted(30000));
    // The driver signals the app itself once its window is up again.
    ASSERT_TRUE(app.waitForFinished(120000));
    EXPECT_EQ(app.readAllStandardOutput().toStdString(), "recoverButton\nuseRecoveredButton\nhome\n");
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    QuilletRepository repo(std::make_shared<QuilletDatabase>(path));
    for (int i = 0; i < 60; ++i) {
        const auto item = repo.getItem(ids[i]);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->title, "Rapat " + std::to_string(i));
        EXPECT_EQ(item->bodyMd, "catatan" + std::to_string(i) + " " + std::string(300, 'x'));
    }
    const QStringList aside = QDir(home.appFolder()).entryList({"quillet-damaged-*.db"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(QDir(home.appFolder()).filePath(aside.constFirst()).toStdString()), damaged);
}

// Left while the recovery works, with Quit or by a signal: the app ends, the recovery stopped rather
// than waited for, so that neither a recovered file nor its work folder is left; the damaged file
// stays as it was, where it was.
TEST(AppRecoveryRestart, LeavingWhileRecoveringStopsTheRecovery) {
    for (const std::string leave : {"quitButton", "SIGTERM"}) {
        SCOPED_TRACE(leave);
        AppProcessHome home;
        ASSERT_TRUE(home.isValid());
        const std::string path = home.databasePath().toStdString();
        {
            // Enough items that the recovery is still reading them when the quit comes.
            QuilletRepository repo(std::make_shared<QuilletDatabase>(path));
            for (int i = 0; i < 1000; ++i)
                repo.createItem("Rapat " + std::to_string(i), "Rapat " + std::to_string(i), ItemKind::task,
                                ItemStatus::todo, ItemPriority::normal, std::string(300, 'x'));
        }
        ASSERT_TRUE(damageRootOf(path, "items"));
        const std::string damaged = fileBytes(path);

        QProcess app;
        QProcessEnvironment environment = home.environment(QUILLET_DRIVER_PLUGINS, "quilletrecoverydriver");
        environment.insert("QUILLET_DRIVER_LEAVE", QString::fromStdString(leave));
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QUILLET_APP_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(30000));
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.readAllStandardOutput().toStdString(), "recoverButton\n" + leave + "\n");
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 1);

        const QDir folder(home.appFolder());
        EXPECT_EQ(folder.entryList({"recovered*", "quillet-damaged-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
        EXPECT_EQ(fileBytes(path), damaged);
    }
}

} // namespace
} // namespace quillet::app::testing
