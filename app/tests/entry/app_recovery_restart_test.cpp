// A file found damaged at start and recovered from the error window: the real app, started as its
// own process on a temporary home, is driven by a plugin that presses Recover, then Use recovered
// file. The same process starts again on the recovered file, shows its own window and ends by its
// quit path; the file holds every item, and the damaged one is kept aside with its bytes.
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

} // namespace
} // namespace quillet::app::testing
