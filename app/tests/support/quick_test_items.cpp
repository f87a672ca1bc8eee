/*
 * Finds items in a Quick window and sends them mouse and key input as a user would. Clicks and
 * colour checks first lay the window out, then map an offset within the item to a scene point, so
 * both aim at current positions. A held key is split between holdKey(), which leaves it down, and
 * releaseKey(), which must follow with the same key and modifiers.
 */
#include "support/quick_test_items.h"

#include <QCursor>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>
#include <QtQuickTest/quicktest.h>

namespace quillet::app::testing {

// Searches depth first, parent before children, and returns the first match in childItems() order;
// a null root gives null.
QQuickItem* findQuickItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findQuickItem(child, name)) return found;
    return nullptr;
}

QQuickItem* findQuickItem(QQuickWindow* window, const QString& name) {
    return window ? findQuickItem(window->contentItem(), name) : nullptr;
}

void layOutWindow(QQuickWindow* window) {
    // Grabbing renders a frame now, and rendering starts with the polish.
    if (window && QQuickTest::qIsPolishScheduled(window)) window->grabWindow();
}

QColor drawnColorAt(QQuickItem* item, QPointF offset) {
    layOutWindow(item->window());
    return item->window()->grabWindow().pixelColor(item->mapToScene(offset).toPoint());
}

void clickQuickItemAt(QQuickItem* item, QPointF offset, Qt::MouseButton button) {
    layOutWindow(item->window());
    const QPoint point = item->mapToScene(offset).toPoint();
    // The pointer goes where the click lands, so a menu opened at the pointer shows there.
    QCursor::setPos(item->window()->mapToGlobal(point));
    QTest::mouseClick(item->window(), button, {}, point);
}

void clickQuickItem(QQuickItem* item, Qt::MouseButton button) {
    clickQuickItemAt(item, QPointF(item->width() / 2, item->height() / 2), button);
}

void typeText(QQuickWindow* window, const QString& text) {
    for (const QChar ch : text) QTest::keyClick(window, ch.toLatin1());
}

namespace {

// What X gives as the key's text: none under Control.
QString textOf(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const char ascii = QTest::keyToAscii(key);
    // Qt::Key_A gives "a", but an empty text with Control; a key for which QTest returns 0 has no
    // text either.
    return ascii && !(modifiers & Qt::ControlModifier) ? QString(QLatin1Char(ascii)) : QString();
}

} // namespace

void holdKey(QQuickWindow* window, Qt::Key key, int repeats, Repeats how, Qt::KeyboardModifiers modifiers) {
    const QString text = textOf(key, modifiers);
    QTest::simulateEvent(window, true, key, modifiers, text, false);
    // X's times: the repeats start 660 ms into the hold and come 40 ms apart.
    ulong time = 1'000'000;
    // With zero repeats only the first press is sent.
    for (int i = 0; i < repeats; ++i) {
        if (how == Repeats::marked) {
            QTest::simulateEvent(window, false, key, modifiers, text, true);
            QTest::simulateEvent(window, true, key, modifiers, text, true);
            continue;
        }
        // Three repeats come at 1000660, 1000700 and 1000740; the release and the press of a pair
        // share one time.
        time += i == 0 ? 660 : 40;
        for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            // No auto-repeat flag is passed, which leaves the event unmarked. Synchronous delivery
            // handles it before the call returns, and processEvents() then runs what it posted,
            // before the other half of the pair arrives.
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(window, time, type, key,
                                                                                               modifiers, text);
            QCoreApplication::processEvents();
        }
    }
}

void releaseKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::simulateEvent(window, false, key, modifiers, textOf(key, modifiers), false);
}

TestQmlFile::TestQmlFile(const QString& fileName, const QByteArray& text) {
    const QString path = dir_.filePath(fileName);
    QFile file(path);
    // The file is flushed and closed when the constructor ends, so the text is on disk before a
    // caller can load the URL. If opening fails, the URL names a file that is not there and
    // loading it fails.
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    url_ = QUrl::fromLocalFile(path);
}

} // namespace quillet::app::testing
