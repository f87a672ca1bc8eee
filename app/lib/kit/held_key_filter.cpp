#include "kit/held_key_filter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace quillet::app {

namespace {

bool moves(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    default: return false;
    }
}

// Typing held in a text field repeats; the keys that act on the field's content as a whole, or
// leave it, do not.
bool textRepeats(const QObject* item, int key, Qt::KeyboardModifiers modifiers) {
    if (!item) return false;
    const bool lines = item->inherits("QQuickTextEdit");
    if (!lines && !item->inherits("QQuickTextInput")) return false;
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Menu: return false;
    case Qt::Key_Return:
    // With Ctrl, Alt or Meta it starts no line: it is a command of the field's (Ctrl+Return ticks).
    case Qt::Key_Enter: return lines && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    default: return true;
    }
}

quint32 keyOf(const QKeyEvent& event) {
    return event.nativeScanCode() != 0 ? event.nativeScanCode() : quint32(event.key()) | 0x80000000u;
}

} // namespace

HeldKeyFilter::HeldKeyFilter(QObject* parent)
    : QObject(parent), unmarkedRepeatPairs_(QGuiApplication::platformName() == QLatin1String("xcb")) {}

void HeldKeyFilter::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    held_.clear();
    if (window_) window_->installEventFilter(this);
    emit windowChanged();
}

bool HeldKeyFilter::repeatReaches(int key, Qt::KeyboardModifiers modifiers, const QObject* pressedOn,
                                  const QObject* focused) {
    if (moves(key)) return true;
    return pressedOn && pressedOn == focused && textRepeats(focused, key, modifiers);
}

bool HeldKeyFilter::isRepeat(const QKeyEvent& event, quint32 key) const {
    if (event.isAutoRepeat()) return true;
    if (event.type() == QEvent::KeyRelease || lastReleased_ != key || !unmarkedRepeatPairs_) return false;
    // X sends each repeat as a release and a press at one server time, which Qt marks as a repeat
    // only when it finds the press already queued behind the release.
    const auto held = held_.constFind(key);
    return held != held_.cend() && held->releasedAt == event.timestamp();
}

void HeldKeyFilter::pressed(quint32 key) {
    held_.insert(key, Held{window_->activeFocusItem(), std::nullopt});
    lastReleased_.reset();
}

bool HeldKeyFilter::keptFromShortcuts(QKeyEvent& event) {
    const quint32 key = keyOf(event);
    if (!isRepeat(event, key)) {
        pressed(key);
        return false;
    }
    // Accepted, the repeat skips the shortcuts and comes to the window as a key press.
    event.accept();
    return true;
}

HeldKeyFilter::Verdict HeldKeyFilter::judge(const QKeyEvent& event) {
    const quint32 key = keyOf(event);
    const bool repeat = isRepeat(event, key);
    if (event.type() == QEvent::KeyPress && !repeat) {
        pressed(key);
        return Verdict::passes;
    }
    lastReleased_.reset();
    const auto held = held_.find(key);
    // A key held since before this window had the keyboard.
    if (held == held_.end()) return Verdict::dropped;
    QObject* focused = window_->activeFocusItem();
    if (repeat) {
        if (!repeatReaches(event.key(), event.modifiers(), held->pressedOn.data(), focused)) return Verdict::dropped;
        return event.isAutoRepeat() ? Verdict::passes : Verdict::passesMarked;
    }
    // A release that the next key event may still show to be the first half of a repeat.
    held->releasedAt = event.timestamp();
    lastReleased_ = key;
    return moves(event.key()) || held->pressedOn.data() == focused ? Verdict::passes : Verdict::dropped;
}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    // Asked before a press is delivered, whether it goes to a shortcut instead (a Shortcut, a
    // popup's Escape): a shortcut that takes the press keeps it from the window.
    case QEvent::ShortcutOverride: return keptFromShortcuts(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto& key = *static_cast<QKeyEvent*>(event);
        switch (judge(key)) {
        case Verdict::passes: return false;
        case Verdict::dropped: return true;
        case Verdict::passesMarked: {
            // Marked as the repeat it is, so that what takes it can tell it from a press.
            QKeyEvent marked(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                             key.nativeModifiers(), key.text(), true, key.count(), key.device());
            marked.setTimestamp(key.timestamp());
            QCoreApplication::sendEvent(window_, &marked);
            key.setAccepted(marked.isAccepted());
            return true;
        }
        }
        return false;
    }
    // Keys held as the window lost the keyboard are released elsewhere.
    case QEvent::FocusOut:
        held_.clear();
        lastReleased_.reset();
        return false;
    default: return false;
    }
}

} // namespace quillet::app
