// The home screen's first frame is the settled screen: what start-up leaves for later (covers,
// sheets, menus, strips made when they first show) changes nothing the user sees once the app runs.
#include "entry/app_entry.h"
#include "support/qml_harness.h"
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QQuickWindow>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

struct StartCase {
    const char* name;
    std::function<void(QuilletRepository&)> fill;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

void listWithCarryover(QuilletRepository& repo) {
    repo.createGoal("Work", {"report"}, std::nullopt, "");
    repo.createItem("Pay the invoice", "Pay the invoice", ItemKind::task, ItemStatus::todo, ItemPriority::normal, "",
                    "2025-01-02");
    repo.createItem("Waiting for the quote", "Waiting for the quote", ItemKind::task, ItemStatus::waiting,
                    ItemPriority::high, "", "2025-01-02");
    repo.createItem("Left from yesterday", "Left from yesterday", ItemKind::task, ItemStatus::todo,
                    ItemPriority::normal, "", "2025-01-01");
    repo.createItem("Meeting notes", "Meeting notes\nAgenda", ItemKind::note, ItemStatus::todo, ItemPriority::normal,
                    "", "2025-01-02");
}

class HomeStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(HomeStartTest, FirstFrameIsTheSettledScreen) {
    StoreFixture f;
    GetParam().fill(f.store().repo());
    f.store().reloadAll();
    QmlHarness harness(&f.store());
    harness.engine().load(mainQmlUrl());
    ASSERT_FALSE(harness.engine().rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(harness.engine().rootObjects().constFirst());
    ASSERT_TRUE(window);
    // The picture is taken as the first frame is up, before anything queued behind it runs.
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    const QImage first = window->grabWindow();

    // Everything queued at start-up runs, and time passes for whatever the app waits on.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.scheduler->advance(1000);
    }
    const QImage settled = window->grabWindow();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first == settled) << "the screen changed after its first frame";
    const QString folder = qEnvironmentVariable("QUILLET_SCREENS_DIR", QStringLiteral("screens"));
    QDir().mkpath(folder);
    EXPECT_TRUE(first.save(QDir(folder).filePath(QStringLiteral("home_first_frame_%1.png").arg(GetParam().name))));
}

INSTANTIATE_TEST_SUITE_P(States, HomeStartTest,
                         ::testing::Values(StartCase{"list", listWithCarryover},
                                           StartCase{"empty", [](QuilletRepository&) {}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
