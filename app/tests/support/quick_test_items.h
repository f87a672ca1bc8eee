#pragma once

#include <QByteArray>
#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::app::testing {

// The first item called `name` in the visual tree under `root` (delegates and open popups
// included, which QObject::findChild does not reach).
QQuickItem* findQuickItem(QQuickItem* root, const QString& name);
QQuickItem* findQuickItem(QQuickWindow* window, const QString& name);

// Lays out what the last action changed, as the window does before its next frame. Positioners and
// layouts place their children in that polish, which the platform runs from a real-time timer: an
// event aimed before it lands on the old places (a row a Repeater just made waits at the top of its
// Column, over the header, until then).
void layOutWindow(QQuickWindow* window);

// Clicks the middle of `item` (or `offset` from its top left) with QTest, on its window laid out
// first, so quick clicks hit what the user would see.
void clickQuickItem(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
void clickQuickItemAt(QQuickItem* item, QPointF offset, Qt::MouseButton button = Qt::LeftButton);

// The colour the window draws at `offset` from `item`'s top left, whatever lies over it.
QColor drawnColorAt(QQuickItem* item, QPointF offset);

// Types Latin-1 text into the window's focused item, one key at a time (QTest has no text
// clicks for windows).
void typeText(QQuickWindow* window, const QString& text);

// A key held down on the window as a desktop sends it: its press, then `repeats` auto-repeats,
// each a release and a press, as X delivers them: marked as auto-repeat, or (as Qt passes them on
// when it does not see the pair at once) unmarked, at one time. They come in where the platform's
// keys do, so the window's shortcuts are in their way. releaseKey ends the hold.
enum class Repeats { marked, unmarked };
void holdKey(QQuickWindow* window, Qt::Key key, int repeats, Repeats how = Repeats::marked,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void releaseKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A QML document written to a temporary folder, for test windows that use the app's module
// (load it after adding "qrc:/" to the engine's import paths).
class TestQmlFile {
public:
    TestQmlFile(const QString& fileName, const QByteArray& text);
    QUrl url() const { return url_; }

private:
    QTemporaryDir dir_;
    QUrl url_;
};

} // namespace quillet::app::testing
