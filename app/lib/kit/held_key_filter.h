#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace quillet::app {

// A key held down acts once. Put in each window (`HeldKeyFilter { window: window }`); it takes the
// key's auto-repeats before any item of the window sees them, except where repeating is the point:
// the keys that move (arrows, Page Up and Down, Home, End, Tab) wherever they lead, and the keys
// of a text field held in the field that took their press (but Escape, the Menu key, and Return
// where it does not start a line). So a row, a button or a sheet acts on the press (a button on
// Space's release) alone, and a screen, sheet or banner that opened or closed under a held key
// never sees its repeats nor its release: they belong to the item that took the press.
class HeldKeyFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit HeldKeyFilter(QObject* parent = nullptr) : QObject(parent) {}

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    // Whether an auto-repeat of `key`, whose press went to `pressedOn`, reaches `focused`.
    static bool repeatReaches(int key, const QObject* pressedOn, const QObject* focused);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the event is to be dropped.
    bool passes(const QKeyEvent& event);

    QPointer<QQuickWindow> window_;
    // The held keys (by scan code where the platform gives one: a key's code can change with the
    // modifiers between its press and its release) and the item each one's press went to.
    QHash<quint32, QPointer<QObject>> pressedOn_;
};

} // namespace quillet::app
