#include "kit/held_key_filter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <utility>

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

bool HeldKeyFilter::passes(const QKeyEvent& event) {
    const quint32 key = keyOf(event);
    QObject* focused = window_->activeFocusItem();
    const auto held = held_.find(key);
    // X sends each repeat as a release and a press at one server time, which Qt marks as a repeat
    // only when it finds the press already queued behind the release.
    const bool pairedWithRelease = std::exchange(lastReleased_, std::nullopt) == key && unmarkedRepeatPairs_ &&
                                   held != held_.end() && held->releasedAt == event.timestamp();
    const bool repeat = event.isAutoRepeat() || (event.type() == QEvent::KeyPress && pairedWithRelease);
    if (event.type() == QEvent::KeyPress && !repeat) {
        held_.insert(key, Held{focused, std::nullopt});
        return true;
    }
    // A key held since before this window had the keyboard.
    if (held == held_.end()) return false;
    if (repeat) return repeatReaches(event.key(), event.modifiers(), held->pressedOn.data(), focused);
    // A release that the next key event may still show to be the first half of a repeat.
    held->releasedAt = event.timestamp();
    lastReleased_ = key;
    return moves(event.key()) || held->pressedOn.data() == focused;
}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return !passes(*static_cast<QKeyEvent*>(event));
    // Keys held as the window lost the keyboard are released elsewhere.
    case QEvent::FocusOut:
        held_.clear();
        lastReleased_.reset();
        return false;
    default: return false;
    }
}

} // namespace quillet::app
