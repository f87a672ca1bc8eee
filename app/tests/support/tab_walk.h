#pragma once

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillet::app::testing {

// What walkByTab walks and how.
struct TabWalkOptions {
    QQuickWindow* window = nullptr;
    // The screen or sheet walked: only its controls count, and Tab must stay inside it.
    QQuickItem* scope = nullptr;
    // Runs what the last key posted and lays the window out.
    std::function<void()> settle{};
    // Items (by name) that take one Tab stop for the controls inside them, which the arrows walk
    // from there: a calendar's days.
    QStringList arrowGroups{};
    // Items (by name) whose controls keep the focus where it is by design, as keys of the focused
    // control stand for them: the editor's format keys, which act on the body's caret.
    QStringList keyless{};
    // Called at each stop, with the stop's number and name, once its ring should show (a picture).
    std::function<void(int, const QString&)> atStop{};
    int maxStops = 80;
};

// One round of Tab and one of Shift+Tab over a screen or sheet, as a keyboard user walks it.
struct TabWalk {
    // The stops in Tab order, from the first one Tab reached.
    QStringList stops;
    // The stops of the Shift+Tab round from the first stop, put back in Tab order.
    QStringList backStops;
    // Controls the pointer can use that no stop reached.
    QStringList unreached;
    // Stops that did not show exactly one ring (a text field's caret stands for it) drawn around
    // the focused control in the accent colour.
    QStringList withoutRing;
    // Stops outside the scope (Tab left the screen).
    QStringList outside;
    // Tab came back to the first stop.
    bool closedRound = false;
};

// The controls under `scope` a pointer can use now: shown, enabled, in sight (not scrolled or
// clipped away) buttons of every kind, editable text, and items with a left-button tap or mouse
// area.
QList<QQuickItem*> pointerControls(QQuickItem* scope);

// A name for the item in messages: its own name, else its type and text under the nearest named
// item above it.
QString describeItem(QQuickItem* item);

// The visible focus rings in the window, open popups included.
QList<QQuickItem*> shownFocusRings(QQuickWindow* window);

// Whether the focused item shows that it has the keyboard: exactly one ring shown in the window,
// drawn around it in the accent colour, or a text field's caret and no ring.
bool focusShown(QQuickWindow* window, QQuickItem* focused);

// Walks the scope by Tab from where the focus is now, then back by Shift+Tab.
TabWalk walkByTab(const TabWalkOptions& options);

// Adds a test failure for each fault of the walk: an unreached control, a stop without its ring,
// a stop outside the scope, an open round, or a Shift+Tab round that differs from the Tab round.
void expectEveryControlReached(const TabWalk& walk);

} // namespace quillet::app::testing
