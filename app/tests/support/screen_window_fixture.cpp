/*
 * Wraps a piece of QML in an application window, writes it to a temporary file and drives it by
 * object names. SetUp() must run before showScreen(), which needs the harness, and showScreen()
 * before the actions, which need the window. Clicking and typing end in settle(), so the next
 * look-up sees the new layout.
 */
#include "support/screen_window_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

namespace quillet::app::testing {

namespace {

// Content and colour are pasted in as QML source. A literal colour therefore needs its own quotes,
// and content ending in a line comment needs a newline, or the comment swallows the closing brace.
QByteArray windowQml(const ScreenWindow& window) {
    return "import QtQuick\n"
           "import QtQuick.Controls\n"
           "import Quillet\n"
           "\n"
           "ApplicationWindow {\n"
           "    id: window\n"
           "    width: 430\n"
           "    height: " + QByteArray::number(window.height) + "\n"
           "    visible: true\n"
           "    color: " + window.color + "\n"
           // As in each of the app's windows: a held key acts once.
           "    HeldKeyFilter { window: window }\n"
           + window.content + "}\n";
}

} // namespace

ScreenWindowFixture::ScreenWindowFixture(const ScreenWindow& window)
    : qml_(QStringLiteral("ScreenWindow.qml"), windowQml(window)), screenshotPrefix_(window.screenshotPrefix) {}

void ScreenWindowFixture::SetUp() { harness = std::make_unique<QmlHarness>(&fixture.store()); }

void ScreenWindowFixture::showScreen(const QString& screenName, const QVariantMap& initialProperties) {
    // The path must be known before load(), because the document imports the Quillet module.
    harness->engine().addImportPath(QStringLiteral("qrc:/"));
    window = harness->load(qml_.url(), initialProperties);
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    screen = find(screenName);
    ASSERT_TRUE(screen) << screenName.toStdString();
}

void ScreenWindowFixture::settle() {
    // An event handled in one round may post another, so several rounds run before the layout.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    layOutWindow(window);
}

bool ScreenWindowFixture::shown(const QString& name) {
    QQuickItem* item = find(name);
    return item && item->isVisible();
}

QString ScreenWindowFixture::text(const QString& name) {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : "<missing " + name + ">";
}

void ScreenWindowFixture::click(const QString& name, Qt::MouseButton button) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    clickQuickItem(item, button);
    settle();
}

void ScreenWindowFixture::typeInto(const QString& name, const QString& value) {
    click(name);
    // Select all and Backspace empty the field first, so an empty value clears it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    typeText(window, value);
    settle();
}

void ScreenWindowFixture::screenshot(const QString& name) {
    settle();
    // A failed save returns an empty path, which does not exist, so it fails here as well.
    EXPECT_TRUE(QFileInfo::exists(harness->saveScreenshot(screenshotPrefix_ + name))) << name.toStdString();
}

} // namespace quillet::app::testing
