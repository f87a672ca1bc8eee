// The session ends (logout, shutdown, kill) right after the user typed: the real app, started as
// its own process on a temporary home, is driven by a plugin that opens a note, types into its
// body and signals the process at once, long before the editor's own save would run. The typed
// text must be in the database at the next start.
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <quillet/database.h>
#include <quillet/repository.h>

#include "support/app_process_home.h"
#include "support/print_qstring.h"

namespace quillet::app::testing {
namespace {

class AppSessionEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    std::string databasePath() const { return home.databasePath().toStdString(); }

    std::string createNote(const std::string& body = "Awal") const {
        QuilletRepository repo(std::make_shared<QuilletDatabase>(databasePath()));
        return repo.createItem("Catatan", "Catatan", ItemKind::note, ItemStatus::todo, ItemPriority::normal, body).id;
    }

    QString storedBody(const std::string& itemId) const {
        QuilletRepository repo(std::make_shared<QuilletDatabase>(databasePath()));
        const auto item = repo.getItem(itemId);
        return item ? QString::fromStdString(item->bodyMd) : QStringLiteral("<gone>");
    }

    QProcessEnvironment childEnvironment(const std::string& itemId, const QString& text, int signalNumber,
                                         const QString& then = {}) const {
        QProcessEnvironment env = home.environment(QUILLET_DRIVER_PLUGINS, "quilletsessiondriver");
        env.insert("QUILLET_DRIVER_ITEM", QString::fromStdString(itemId));
        env.insert("QUILLET_DRIVER_TEXT", text);
        env.insert("QUILLET_DRIVER_SIGNAL", QString::number(signalNumber));
        if (!then.isEmpty()) env.insert("QUILLET_DRIVER_THEN", then);
        return env;
    }

    AppProcessHome home;
};

TEST_F(AppSessionEndTest, TextTypedJustBeforeTheSignalIsSaved) {
    const struct {
        const char* name;
        int signalNumber;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string itemId;
        {
            QuilletRepository repo(std::make_shared<QuilletDatabase>(databasePath()));
            itemId = repo.createItem("Catatan", "Catatan", ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                                     "Awal")
                         .id;
        }
        const QString typed = QStringLiteral(" lalu %1 tepat sebelum keluar").arg(c.name);

        QProcess app;
        app.setProcessEnvironment(childEnvironment(itemId, typed, c.signalNumber));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QUILLET_APP_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(30000));
        // The driver types and signals the app itself; the app then ends by its quit path.
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_TRUE(app.readAllStandardOutput().contains("typed"));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);

        QuilletRepository repo(std::make_shared<QuilletDatabase>(databasePath()));
        const auto item = repo.getItem(itemId);
        ASSERT_TRUE(item);
        EXPECT_EQ(QString::fromStdString(item->bodyMd), "Awal" + typed);
    }
}

// The editor has drawn a body with tokens, on the render thread a desktop's scene graph draws on,
// and the app quits by Ctrl+Q or a signal: no object may be used from a thread not its own, such
// as a picture cache made on the render thread and cleaned up after that thread is gone.
TEST_F(AppSessionEndTest, AQuitAfterTheEditorDrewTokensKeepsEveryObjectOnItsThread) {
    for (const char* quit : {"ctrl-q", "signal"}) {
        SCOPED_TRACE(quit);
        const std::string itemId = createNote("Rapat [[tag:waiting]] dengan [[person:p1|Ana]]");
        QProcessEnvironment env = childEnvironment(itemId, " lalu", SIGTERM);
        env.insert("QSG_RENDER_LOOP", "threaded");
        env.insert("QUILLET_DRIVER_SHOWN", "1");
        env.insert("QUILLET_DRIVER_QUIT", quit);

        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QUILLET_APP_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(30000));
        ASSERT_TRUE(app.waitForFinished(60000));
        const QByteArray errors = app.readAllStandardError();
        EXPECT_TRUE(app.readAllStandardOutput().contains("typed")) << errors.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_FALSE(errors.contains("Timers")) << errors.toStdString();
        EXPECT_FALSE(errors.contains("thread")) << errors.toStdString();
        EXPECT_EQ(storedBody(itemId), "Rapat [[tag:waiting]] dengan [[person:p1|Ana]] lalu");
    }
}

// Full disks, the text just typed, Ctrl+Q: the app stays and shows why, as the text is nowhere else.
// Ctrl+Q again quits (one console line for the text it drops); room coming back, with nothing more
// done in the window, lets the app save and quit by itself; a signal at logout ends it at once,
// with that line.
TEST_F(AppSessionEndTest, CtrlQOverTextKeptNowhereWaitsForTheUser) {
    const struct {
        const char* then;
        bool saved;
    } cases[] = {{"quit-again", false}, {"room", true}, {"signal", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        const std::string itemId = createNote();
        const QString typed = QStringLiteral(" lalu %1").arg(c.then);

        QProcess app;
        app.setProcessEnvironment(childEnvironment(itemId, typed, SIGTERM, c.then));
        app.start(QUILLET_APP_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(30000));
        ASSERT_TRUE(app.waitForFinished(60000));
        const QByteArray errors = app.readAllStandardError();
        EXPECT_TRUE(app.readAllStandardOutput().contains("typed\nheld\n")) << errors.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_EQ(errors.count("[Quillet quit error]"), c.saved ? 0 : 1) << errors.toStdString();
        EXPECT_EQ(storedBody(itemId), c.saved ? "Awal" + typed : QStringLiteral("Awal"));
    }
}

} // namespace
} // namespace quillet::app::testing
