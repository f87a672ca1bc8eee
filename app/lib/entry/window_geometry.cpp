/*
 * Restores a window's place from the settings, keeps it within reach on the screens present now,
 * and writes it back. The constructor loads and places the saved rectangle, or fits the window as
 * it stands, and the first expose fits it once more. From then on each move, resize or state
 * change updates state_, which is saved on hide, close and destruction. The static functions work
 * on plain rectangles, so placing can be computed without a window.
 */
#include "entry/window_geometry.h"

#include "platform/settings_write_check.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVariantMap>
#include <limits>

namespace quillet::app {

namespace {

// How much of the window's top edge must show for the user to grab it.
constexpr int grabWidth = 80;
constexpr int grabHeight = 24;

// A rectangle lower than grabHeight gives its whole height, so the strip never reaches below it.
QRect topStrip(const QRect& rect) {
    return QRect(rect.topLeft(), QSize(rect.width(), std::min(grabHeight, rect.height())));
}

// The gap on an axis is 0 where the rectangles overlap. QRect::right() is left + width - 1, so
// touching neighbours are 1 apart: one ending at 99, the next starting at 100. The squares are
// summed in 64 bits, as int could overflow.
qint64 distanceSquared(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

QSize sizeOf(const QMargins& frame) {
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// The screen a rectangle is on: the one that shows most of its top edge, else the nearest.
const QRect* screenOf(const QRect& rect, const QList<QRect>& screens) {
    const QRect* best = nullptr;
    qint64 bestShown = 0;
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(topStrip(rect));
        const qint64 area = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        // Strictly greater: a screen showing nothing never wins, and of equal ones the first in
        // the list stays.
        if (area > bestShown) {
            bestShown = area;
            best = &screen;
        }
    }
    if (best) return best;
    // No screen shows the top edge, so distance decides; the result is null only for an empty
    // list.
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        const qint64 d = distanceSquared(rect, screen);
        if (d < nearest) {
            nearest = d;
            best = &screen;
        }
    }
    return best;
}

QList<QRect> availableScreens() {
    QList<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) rects.append(screen->availableGeometry());
    return rects;
}

} // namespace

// A rectangle that one screen shows enough of comes back untouched, even if partly off it;
// otherwise it is moved wholly onto the nearest screen and shrunk if larger.
QRect WindowGeometry::clampToScreens(const QRect& saved, const QList<QRect>& screens) {
    if (screens.isEmpty() || !saved.isValid()) return saved;
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(topStrip(saved));
        // Windows smaller than the grab area need only their own size: one 50 wide must show 50,
        // not 80.
        if (shown.width() >= std::min(grabWidth, saved.width()) && shown.height() >= std::min(grabHeight, saved.height()))
            return saved;
    }
    const QRect* nearest = &screens.front();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        const qint64 d = distanceSquared(saved, screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    // Bounding the size first keeps the upper limit below from falling under the lower one, which
    // std::clamp requires. On a screen 1920 wide at 0, a window 800 wide saved at 1900 shows only
    // 20, so it moves to 1919 - 800 + 1 = 1120.
    QRect moved(saved.topLeft(), saved.size().boundedTo(nearest->size()));
    moved.moveLeft(std::clamp(moved.left(), nearest->left(), nearest->right() - moved.width() + 1));
    moved.moveTop(std::clamp(moved.top(), nearest->top(), nearest->bottom() - moved.height() + 1));
    return moved;
}

// Positions are clamped for the outer rectangle, frame included, then shifted back to the client
// area. With a 30 high title bar on a 1920x1080 screen at 0,0, a client area 1080 high at y 0
// becomes 1050 high at y 30.
QRect WindowGeometry::fitToScreen(const QRect& window, const QMargins& frame, const QRect& available) {
    if (!available.isValid()) return window;
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QRect fitted(window.topLeft(), window.size().boundedTo(available.size() - frameSize));
    const QRect outer = fitted.marginsAdded(frame);
    fitted.moveLeft(std::clamp(outer.left(), available.left(), available.right() - outer.width() + 1) + frame.left());
    fitted.moveTop(std::clamp(outer.top(), available.top(), available.bottom() - outer.height() + 1) + frame.top());
    return fitted;
}

WindowGeometry::Placement WindowGeometry::placeSaved(const QRect& saved, const QSize& minimum, const QMargins& frame,
                                                     const QList<QRect>& screens) {
    const QRect onScreen = clampToScreens(saved, screens);
    const QRect* area = screenOf(onScreen, screens);
    // Without a usable screen there is nothing to fit to, so the full minimum applies.
    if (!area || !area->isValid()) return {QRect(onScreen.topLeft(), onScreen.size().expandedTo(minimum)), minimum};
    // The minimum gives way to the screen: 800x600 on a 1024x600 screen with a 30 high title bar
    // becomes 800x570.
    const QSize least = minimum.boundedTo(area->size() - sizeOf(frame));
    return {fitToScreen(QRect(onScreen.topLeft(), onScreen.size().expandedTo(least)), frame, *area), least};
}

std::optional<WindowGeometry::State> WindowGeometry::load(const QSettings& settings) {
    const QVariantMap map = settings.value(QLatin1String(settingsKey)).toMap();
    const QRect rect = map.value(QStringLiteral("normal")).toRect();
    // A missing key reads as an empty map and so as a null rectangle, which counts as nothing
    // saved.
    if (!rect.isValid()) return std::nullopt;
    return State{rect, map.value(QStringLiteral("maximised")).toBool()};
}

std::optional<QString> WindowGeometry::save(QSettings& settings, const State& state) {
    settings.setValue(QLatin1String(settingsKey),
                      QVariantMap{{QStringLiteral("normal"), state.normal},
                                  {QStringLiteral("maximised"), state.maximised}});
    return SettingsWriteCheck::sync(settings);
}

WindowGeometry::WindowGeometry(QWindow* window, QSettings& settings, ConsoleLog& console)
    : window_(window), settings_(settings), console_(console) {
    if (!window_) return;
    state_.normal = window_->geometry();
    if (const std::optional<State> saved = load(settings_)) {
        state_ = *saved;
        const Placement placed =
            placeSaved(saved->normal, window_->minimumSize(), window_->frameMargins(), availableScreens());
        state_.normal = placed.geometry;
        // The placed size may be below the window's own minimum on a small screen, so the reduced
        // minimum has to go with it.
        window_->setMinimumSize(placed.minimum);
        window_->setGeometry(state_.normal);
        if (state_.maximised) window_->setWindowStates(Qt::WindowMaximized);
    } else {
        fitToItsScreen(false);
    }
    // Before the window is shown its frame margins can still read as zero, so the fit is repeated
    // on first expose.
    fitWhenDrawn_ = true;
    // Connected only after restoring: setGeometry above could otherwise run track, which would
    // clear state_.maximised before it is read.
    connect(window_, &QWindow::xChanged, this, &WindowGeometry::track);
    connect(window_, &QWindow::yChanged, this, &WindowGeometry::track);
    connect(window_, &QWindow::widthChanged, this, &WindowGeometry::track);
    connect(window_, &QWindow::heightChanged, this, &WindowGeometry::track);
    connect(window_, &QWindow::windowStateChanged, this, &WindowGeometry::track);
    window_->installEventFilter(this);
}

WindowGeometry::~WindowGeometry() {
    saveNow();
}

void WindowGeometry::saveNow() {
    if (window_) track();
    // Hide, close and the end each save: the same failure is told once.
    std::optional<QString> failure = save(settings_, state_);
    // A successful save empties lastFailure_, so the same failure after it is logged again.
    if (failure && failure != lastFailure_) console_.error(QStringLiteral("windowGeometry"), *failure);
    lastFailure_ = std::move(failure);
}

// The window's minimum shrinks with it on a screen smaller than the minimum. Its place is left to
// the desktop until the desktop has placed it.
void WindowGeometry::fitToItsScreen(bool place) {
    const QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = window_->frameMargins();
    // Done before the maximised check, so the minimum is reduced for a maximised window too.
    window_->setMinimumSize(window_->minimumSize().boundedTo(available.size() - sizeOf(frame)));
    // A maximised window is the desktop's to size; its normal size was fitted as it was restored.
    if (window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QRect current = window_->geometry();
    const QRect fitted = fitToScreen(current, frame, available);
    // Size and position are set apart, so a change of size alone never asks the desktop for a
    // position.
    if (fitted.size() != current.size()) window_->resize(fitted.size());
    if (place && fitted.topLeft() != current.topLeft()) window_->setPosition(fitted.topLeft());
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* event) {
    // An expose event also comes when a window stops being visible, hence the isExposed test.
    if (watched == window_ && event->type() == QEvent::Expose && fitWhenDrawn_ && window_->isExposed()) {
        // Cleared first, since the resize may bring another expose.
        fitWhenDrawn_ = false;
        fitToItsScreen(true);
    }
    if (watched == window_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) saveNow();
    return QObject::eventFilter(watched, event);
}

// The normal geometry is only taken while the window is neither maximised nor full screen, so a
// maximised window comes back to its old size when the user restores it.
void WindowGeometry::track() {
    const Qt::WindowStates states = window_->windowStates();
    // Full screen is stored as maximised, so a window closed in full screen opens maximised next
    // time.
    state_.maximised = states.testFlag(Qt::WindowMaximized) || states.testFlag(Qt::WindowFullScreen);
    if (!state_.maximised && !states.testFlag(Qt::WindowMinimized) && window_->geometry().isValid())
        state_.normal = window_->geometry();
}

} // namespace quillet::app
