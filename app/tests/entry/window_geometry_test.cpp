// The window's size, place and maximised state across starts, and saved places that no longer
// show on any screen.
#include "entry/window_geometry.h"
#include "platform/recording_console_log.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace quillet::app;

namespace {

struct ClampCase {
    const char* name;
    QRect saved;
    QList<QRect> screens;
    QRect expected;
};

class WindowGeometryClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(WindowGeometryClamp, KeepsOrMovesOntoAScreen) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(WindowGeometry::clampToScreens(c.saved, c.screens), c.expected);
}

const QRect laptop(0, 0, 1366, 768);
const QRect rightMonitor(1366, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGeometryClamp,
    ::testing::Values(
        ClampCase{"inside", QRect(40, 30, 520, 760), {laptop}, QRect(40, 30, 520, 760)},
        // Taller than the screen but its title bar shows: the user's choice stands.
        ClampCase{"titleBarShows", QRect(1000, 700, 430, 900), {laptop}, QRect(1000, 700, 430, 900)},
        ClampCase{"onSecondMonitor", QRect(2000, 100, 520, 760), {laptop, rightMonitor},
                  QRect(2000, 100, 520, 760)},
        // The second monitor was unplugged: moved onto the nearest screen, kept whole.
        ClampCase{"monitorGone", QRect(2000, 100, 520, 760), {laptop}, QRect(846, 8, 520, 760)},
        ClampCase{"farAboveLeft", QRect(-3000, -2000, 430, 600), {laptop, rightMonitor}, QRect(0, 0, 430, 600)},
        // Only a sliver of the top edge on the screen is not enough to grab it.
        ClampCase{"sliverShows", QRect(1350, 760, 430, 600), {laptop}, QRect(936, 168, 430, 600)},
        ClampCase{"biggerThanScreen", QRect(5000, 0, 2000, 1000), {laptop}, QRect(0, 0, 1366, 768)},
        ClampCase{"noScreens", QRect(5000, 0, 430, 900), {}, QRect(5000, 0, 430, 900)}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

struct FitCase {
    const char* name;
    QRect window;
    QMargins frame;
    QRect available;
    QRect expected;
};

class WindowGeometryFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowGeometryFit, FitsWholeFrameAndAll) {
    const FitCase& c = GetParam();
    EXPECT_EQ(WindowGeometry::fitToScreen(c.window, c.frame, c.available), c.expected);
}

const QMargins titleBar(1, 30, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGeometryFit,
    ::testing::Values(
        FitCase{"fits", QRect(100, 50, 430, 600), {}, laptop, QRect(100, 50, 430, 600)},
        // A bare X server: 900 tall on an 800-pixel screen.
        FitCase{"tallerThanScreen", QRect(0, 0, 430, 900), {}, QRect(0, 0, 1280, 800), QRect(0, 0, 430, 800)},
        FitCase{"frameCounts", QRect(1, 30, 430, 900), titleBar, laptop, QRect(1, 30, 430, 737)},
        // A panel at the top: the area starts below it.
        FitCase{"belowPanel", QRect(1, 30, 430, 900), titleBar, QRect(0, 32, 1366, 736), QRect(1, 62, 430, 705)},
        FitCase{"hangsOffRight", QRect(1200, 100, 430, 600), {}, laptop, QRect(936, 100, 430, 600)},
        FitCase{"secondMonitor", QRect(1366, 0, 430, 1200), {}, rightMonitor, QRect(1366, 0, 430, 1080)},
        FitCase{"noArea", QRect(0, 0, 430, 900), {}, QRect(), QRect(0, 0, 430, 900)}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    QRect saved;
    QMargins frame;
    QList<QRect> screens;
    WindowGeometry::Placement expected;
};

class WindowGeometryPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowGeometryPlace, FitsTheAvailableAreaWhateverWasSaved) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(WindowGeometry::placeSaved(c.saved, QSize(360, 640), c.frame, c.screens), c.expected);
}

const QRect smallScreen(0, 0, 1024, 600);
const QSize minimum(360, 640);

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGeometryPlace,
    ::testing::Values(
        PlaceCase{"fits", QRect(40, 30, 520, 700), {}, {laptop}, {QRect(40, 30, 520, 700), minimum}},
        // What the first start on a 1024x600 screen left: the minimum does not grow it back.
        PlaceCase{"shorterThanMinimum", QRect(0, 0, 430, 600), {}, {smallScreen},
                  {QRect(0, 0, 430, 600), QSize(360, 600)}},
        PlaceCase{"shorterThanMinimumFramed", QRect(1, 30, 430, 569), titleBar, {smallScreen},
                  {QRect(1, 30, 430, 569), QSize(360, 569)}},
        // Its title bar shows, but its bottom hangs below the screen.
        PlaceCase{"hangsBelow", QRect(1000, 700, 430, 900), {}, {laptop}, {QRect(936, 0, 430, 768), minimum}},
        PlaceCase{"underPanel", QRect(10, 0, 430, 700), {}, {QRect(0, 32, 1366, 736)},
                  {QRect(10, 32, 430, 700), minimum}},
        PlaceCase{"onSecondMonitor", QRect(2000, 900, 520, 760), {}, {smallScreen, rightMonitor},
                  {QRect(2000, 320, 520, 760), minimum}},
        PlaceCase{"monitorGone", QRect(2000, 100, 520, 760), {}, {smallScreen},
                  {QRect(504, 0, 520, 600), QSize(360, 600)}},
        PlaceCase{"noScreens", QRect(5000, 0, 430, 600), {}, {}, {QRect(5000, 0, 430, 640), minimum}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

class WindowGeometryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    RecordingConsoleLog console;

    // Shown first, then restored, as the app's window is.
    std::unique_ptr<QWindow> newWindow() {
        auto window = std::make_unique<QWindow>();
        window->setMinimumSize(QSize(360, 640));
        window->resize(430, 900);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The platform reports where it put the shown window (inside its frame) a moment later;
        // let that land first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->position() != QPoint(0, 0); }));
        return window;
    }
};

TEST_F(WindowGeometryTest, ClosingAndStartingAgainKeepsSizeAndPlace) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect chosen(screen.left() + 40, screen.top() + 30, 520, 760);
    {
        auto window = newWindow();
        WindowGeometry geometry(window.get(), settings, console);
        window->setGeometry(chosen);
        // Until the platform reports the move, the window's own geometry is only a request.
        EXPECT_TRUE(QTest::qWaitFor([&] { return geometry.current().normal == chosen; }));
        window->close();
    }
    EXPECT_EQ(WindowGeometry::load(settings), (WindowGeometry::State{chosen, false}));

    auto window = newWindow();
    WindowGeometry geometry(window.get(), settings, console);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == chosen; })) << window->geometry().x();
}

TEST_F(WindowGeometryTest, MaximisedComesBackMaximisedWithItsNormalSize) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect normal(screen.left() + 10, screen.top() + 20, 500, 700);
    WindowGeometry::save(settings, {normal, true});
    {
        auto window = newWindow();
        WindowGeometry geometry(window.get(), settings, console);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowStates().testFlag(Qt::WindowMaximized); }));
        window->close();
    }
    // Saving while maximised keeps the size the window had before.
    EXPECT_EQ(WindowGeometry::load(settings), (WindowGeometry::State{normal, true}));
}

TEST_F(WindowGeometryTest, SavedPlaceOffEveryScreenIsMovedOntoOne) {
    WindowGeometry::save(settings, {QRect(-20000, -20000, 400, 650), false});
    auto window = newWindow();
    WindowGeometry geometry(window.get(), settings, console);
    (void)QTest::qWaitFor([&] { return window->size() != QSize(430, 900); });
    bool onAScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onAScreen = onAScreen || screen->availableGeometry().contains(window->geometry().topLeft());
    EXPECT_TRUE(onAScreen) << window->geometry().x() << "," << window->geometry().y();
    // Shrunk to the screen, minimum or not.
    EXPECT_EQ(window->size(), QSize(400, 650).boundedTo(window->screen()->availableGeometry().size()));
}

// A screen less tall than the window's minimum (a 1024x600 one under the app's 640): the first
// start fits it, and so does the second, from the geometry the first one saved.
TEST_F(WindowGeometryTest, EveryStartOnAScreenShorterThanTheMinimumFits) {
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        auto window = newWindow();
        const QRect available = window->screen()->availableGeometry();
        window->setMinimumSize(QSize(360, available.height() + 40));
        WindowGeometry geometry(window.get(), settings, console);
        EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }))
            << window->frameGeometry().y() << "+" << window->frameGeometry().height();
        EXPECT_LE(window->minimumHeight(), available.height());
        window->close();
    }
}

// The first start: the window, 900 pixels tall, fits a screen less tall than that.
TEST_F(WindowGeometryTest, NothingSavedFitsTheScreen) {
    settings.setValue(QLatin1String(WindowGeometry::settingsKey), QStringLiteral("garbage"));
    auto window = newWindow();
    const QRect available = window->screen()->availableGeometry();
    ASSERT_LT(available.height(), 900);
    const QMargins frame = window->frameMargins();
    WindowGeometry geometry(window.get(), settings, console);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->size() == QSize(430, available.height() - frame.top() - frame.bottom()); }))
        << window->width() << "x" << window->height();
    EXPECT_EQ(window->minimumSize(), QSize(360, 640).boundedTo(available.size()));
}

// A settings file that cannot be written (its folder's place taken by a file: no permission bits,
// so this holds for root too) is logged when the window closes, naming the file.
TEST_F(WindowGeometryTest, AFailedWriteIsLogged) {
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("blocker/config/settings.ini");
    QSettings unwritable(path, QSettings::IniFormat);
    EXPECT_EQ(WindowGeometry::save(settings, {QRect(10, 20, 500, 700), false}), std::nullopt);
    EXPECT_TRUE(WindowGeometry::save(unwritable, {QRect(10, 20, 500, 700), false}));
    {
        auto window = newWindow();
        WindowGeometry geometry(window.get(), unwritable, console);
        window->close();
    }
    const QStringList lines =
        console.linesStartingWith("[Quillet windowGeometry error] Could not write " + path);
    // Hidden, closed and gone: said once.
    EXPECT_EQ(lines.size(), 1) << console.lines.join('\n').toStdString();
    EXPECT_TRUE(lines.value(0).contains(dir.filePath("blocker") + " is not a folder"))
        << lines.value(0).toStdString();
}

} // namespace
