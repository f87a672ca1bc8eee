#pragma once

#include "platform/console_log.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWindow>
#include <optional>

class QSettings;

namespace quillet::app {

// The main window's size, place and maximised state, kept between starts under the settings key
// "quillet.windowGeometry" and put back on a screen that is still there. With nothing kept (the
// first start), the window is fitted to its screen's available area.
class WindowGeometry : public QObject {
    Q_OBJECT
public:
    struct State {
        QRect normal;
        bool maximised = false;
        friend bool operator==(const State&, const State&) = default;
    };

    static constexpr const char* settingsKey = "quillet.windowGeometry";

    // The saved rectangle when enough of its top (where the title bar is) shows on one of the
    // screens' available areas; otherwise moved, and shrunk if need be, onto the screen nearest
    // to it. Unchanged when there are no screens to check against.
    static QRect clampToScreens(const QRect& saved, const QList<QRect>& screens);

    // `window` (the inside of a window whose frame adds `frame`) shrunk, and moved if need be, so
    // that it fits whole, frame and all, inside `available`.
    static QRect fitToScreen(const QRect& window, const QMargins& frame, const QRect& available);

    // Where a start puts a saved rectangle back: moved onto a screen (clampToScreens), then fitted
    // whole, frame and all, inside that screen's available area; the window's minimum shrinks
    // with it where the area is smaller, so it never pushes the window past the area's edge.
    struct Placement {
        QRect geometry;
        QSize minimum;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    static Placement placeSaved(const QRect& saved, const QSize& minimum, const QMargins& frame,
                                const QList<QRect>& screens);

    static std::optional<State> load(const QSettings& settings);
    // None when the settings file took it, else why not ("Could not write <file> (<reason>)").
    static std::optional<QString> save(QSettings& settings, const State& state);

    // Restores the saved state onto `window` (placeSaved), or fits it to its screen when none is
    // saved; again once it is first drawn, when the desktop has framed it; and records its normal geometry
    // from then on; the state is written when the window hides and when this object goes away, and
    // a write that fails is logged on `console`.
    WindowGeometry(QWindow* window, QSettings& settings, ConsoleLog& console);
    ~WindowGeometry() override;

    State current() const { return state_; }
    void saveNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track();
    void fitToItsScreen(bool place);

    QPointer<QWindow> window_;
    QSettings& settings_;
    ConsoleLog& console_;
    State state_;
    std::optional<QString> lastFailure_;
    bool fitWhenDrawn_ = false;
};

} // namespace quillet::app
