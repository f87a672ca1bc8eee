// The session ends (logout, shutdown, kill) right after the user typed: the real app, started as
// its own process on a temporary home, is driven by a plugin that opens a note, types into its
// body and signals the process at once, long before the editor's own save would run. The typed
// text must be in the database at the next start. With a full disk the app keeps drafts in the
// real /var/tmp (in a folder for this test's home alone, removed when the test ends).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <quillet/database.h>
#include <quillet/repository.h>
#include <unistd.h>

#include "store/editor_drafts.h"
#include "support/app_process_home.h"
#include "support/print_qstring.h"

namespace quillet::app::testing {
namespace {

class AppSessionEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    // The app makes its spare drafts folder below /var/tmp when the disk under its own is full:
    // that goes with the test.
    void TearDown() override {
        QDir(spare.path()).removeRecursively();
        QFile::remove(spare.path());
        QDir().rmdir(QFileInfo(spare.path()).path());
    }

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
    const DraftFolder spare =
        EditorDrafts::spareFolder(home.appFolder(), EditorDrafts::defaultSpareBase(), ::getuid());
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

// The data disk full: the database and the app folder's drafts take nothing, and the text just
// typed meets Ctrl+Q. Where the spare folder below /var/tmp takes its draft, the app quits at once
// and the text comes back at the first start after a logout (the runtime folder emptied) and room.
// Where only the runtime folder takes it, the quit is held and says the text lasts until the
// logout; quitting again leaves the draft there, for a start before the logout to write.
struct FullDataDisk {
    const char* name;
    bool spareRefuses;
};

class AppFullDataDiskTest : public AppSessionEndTest, public ::testing::WithParamInterface<FullDataDisk> {
protected:
    // A file where a folder would be: nothing can be kept in it, as on a full disk (for root too).
    static bool block(const QString& folder) {
        QDir().mkpath(QFileInfo(folder).path());
        QFile blocker(folder);
        return blocker.open(QIODevice::WriteOnly);
    }

    static qsizetype draftsIn(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).size();
    }

    QString runtimeDrafts() const { return home.runtimeFolder() + "/quillet/unsaved"; }

    // The app from its start to its end; what it printed on its standard output and error.
    std::pair<QByteArray, QByteArray> run(const QProcessEnvironment& env) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QUILLET_APP_EXECUTABLE, {});
        EXPECT_TRUE(app.waitForStarted(30000));
        EXPECT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        return {app.readAllStandardOutput(), app.readAllStandardError()};
    }

};

TEST_P(AppFullDataDiskTest, TextTypedOnAFullDataDiskOutlivesALogoutOrTheQuitSaysWhyNot) {
    const FullDataDisk& c = GetParam();
    const std::string itemId = createNote();
    const QString typed = QStringLiteral(" lalu Ctrl+Q");
    ASSERT_TRUE(block(home.appFolder() + "/unsaved"));
    if (c.spareRefuses) {
        ASSERT_TRUE(block(spare.path()));
    }

    QProcessEnvironment env = childEnvironment(itemId, typed, SIGTERM, "quit-again");
    // Room for a draft, none for a page of the database.
    env.insert("QUILLET_DRIVER_LARGEST_FILE", "2048");
    const auto [said, errors] = run(env);
    EXPECT_EQ(storedBody(itemId), "Awal");
    const QStringList lost = QString::fromUtf8(errors).split('\n').filter("[Quillet quit error]");
    if (c.spareRefuses) {
        EXPECT_TRUE(said.startsWith("typed\nheld\nTyped text could not be saved, and no copy could be kept on "
                                    "disk: it is kept in memory only, until you log out."))
            << said.toStdString();
        ASSERT_EQ(lost.size(), 1) << errors.toStdString();
        EXPECT_TRUE(lost[0].endsWith("kept only in memory (1 place); it is lost at logout")) << lost[0].toStdString();
        EXPECT_EQ(draftsIn(runtimeDrafts()), 1);
    } else {
        EXPECT_EQ(said, "typed\n");
        EXPECT_TRUE(lost.isEmpty()) << errors.toStdString();
        EXPECT_EQ(draftsIn(spare.path()), 1);
        EXPECT_EQ(draftsIn(runtimeDrafts()), 0);
        // The logout.
        ASSERT_TRUE(QDir(home.runtimeFolder() + "/quillet").removeRecursively());
    }

    // Room again; the next start opens the note, types nothing and ends.
    ASSERT_TRUE(QFile::remove(home.appFolder() + "/unsaved"));
    if (c.spareRefuses) {
        ASSERT_TRUE(QFile::remove(spare.path()));
    }
    run(childEnvironment(itemId, QString(), SIGTERM));
    EXPECT_EQ(storedBody(itemId), "Awal" + typed);
    EXPECT_EQ(draftsIn(spare.path()) + draftsIn(runtimeDrafts()) + draftsIn(home.appFolder() + "/unsaved"), 0);
}

INSTANTIATE_TEST_SUITE_P(SpareFolder, AppFullDataDiskTest,
                         ::testing::Values(FullDataDisk{"TakesTheDraft", false},
                                           FullDataDisk{"RefusesIt", true}),
                         [](const ::testing::TestParamInfo<FullDataDisk>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace quillet::app::testing
