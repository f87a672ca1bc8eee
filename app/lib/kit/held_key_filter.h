#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QKeyEvent;

namespace quillet::app {

// A key held down acts once. Put in each window (`HeldKeyFilter { window: window }`); it takes the
// key's auto-repeats before any item of the window sees them, except where repeating is the point:
// the keys that move (arrows, Page Up and Down, Home, End, Tab) wherever they lead, and the keys
// of a text field held in the field that took their press (but Escape, the Menu key, and Return
// where it does not start a line). So a row, a button or a sheet acts on the press alone, and a
// screen, sheet or banner that opened or closed under a held key never sees its repeats nor its
// release: they belong to the item that took the press. Shortcuts (a Shortcut, a popup's Escape)
// never see a repeat: it comes to the window as a key press, and goes on from there as any other.
// A repeat that passes is always marked as one (isAutoRepeat), also where Qt had not marked it.
class HeldKeyFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // Whether a release and a press of a key at one time are a repeat that Qt left unmarked: so on
    // X, whose times are the server's; elsewhere (and in tests) two clicks of a key can share a
    // millisecond.
    Q_PROPERTY(bool unmarkedRepeatPairs MEMBER unmarkedRepeatPairs_)

public:
    explicit HeldKeyFilter(QObject* parent = nullptr);

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    // Whether an auto-repeat of `key` with `modifiers`, whose press went to `pressedOn`, reaches
    // `focused`.
    static bool repeatReaches(int key, Qt::KeyboardModifiers modifiers, const QObject* pressedOn,
                              const QObject* focused);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Verdict {
        passes,
        dropped,
        // A repeat Qt left unmarked, passed on marked as one.
        passesMarked,
    };
    Verdict judge(const QKeyEvent& event);
    // A repeat is kept from the shortcuts (true: the event is taken); a press is held from here on.
    bool keptFromShortcuts(QKeyEvent& event);
    bool isRepeat(const QKeyEvent& event, quint32 key) const;
    void pressed(quint32 key);

    QPointer<QQuickWindow> window_;
    struct Held {
        // The item the key's press went to.
        QPointer<QObject> pressedOn;
        // When it was last released, while a press at that same time would make it a repeat.
        std::optional<quint64> releasedAt;
    };
    // By scan code where the platform gives one: a key's code can change with the modifiers
    // between its press and its release.
    QHash<quint32, Held> held_;
    // The key of the last key event when that was a release (not a repeat's).
    std::optional<quint32> lastReleased_;
    bool unmarkedRepeatPairs_ = false;
};

} // namespace quillet::app
