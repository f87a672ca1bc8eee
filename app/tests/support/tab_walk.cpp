/*
 * Walks a window with Tab and compares the focus stops with the controls a pointer could use
 * inside a scope. The controls are gathered first; then Tab is pressed until the first stop
 * returns or the limit is reached, with the focus mark checked at the stops, and a closed round is
 * walked back with Shift+Tab. The walk itself only records what it finds, and
 * expectEveryControlReached() turns that into test failures.
 */
#include "support/tab_walk.h"

#include "theme/theme.h"

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace quillet::app::testing {

namespace {

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// An object without an acceptedButtons property gives an invalid QVariant and is refused, as is
// one that takes only the right button.
bool takesLeftButton(const QObject* handlerOrArea) {
    const QVariant buttons = handlerOrArea->property("acceptedButtons");
    return handlerOrArea->property("enabled").toBool() && buttons.isValid() &&
           (Qt::MouseButtons(buttons.toInt()) & Qt::LeftButton);
}

bool isPointerControl(const QQuickItem* item) {
    // inherits() also looks at base classes, so types derived from these in QML match too.
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider") ||
        item->inherits("QQuickSpinBox"))
        return true;
    // Text is settled here, so read-only text does not count even if it has a tap handler.
    if (isText(item)) return !item->property("readOnly").toBool();
    if (item->inherits("QQuickMouseArea")) return takesLeftButton(item);
    // Handlers are QObject children of their item, not visual ones, so childItems() would miss
    // them.
    const QObjectList children = item->children();
    return std::any_of(children.begin(), children.end(), [](const QObject* child) {
        return child->inherits("QQuickTapHandler") && takesLeftButton(child);
    });
}

// The sight rectangle and opacity are passed by value: what one item narrows applies to its own
// subtree and not to its siblings.
void collect(QQuickItem* item, QRectF inSight, qreal opacity, QList<QQuickItem*>& found) {
    if (!item->isVisible() || !item->isEnabled()) return;
    // Opacity multiplies down the tree: 0.1 inside 0.05 gives 0.005, which is under the limit and
    // drops the whole subtree.
    opacity *= item->opacity();
    if (opacity < 0.01) return;
    const QRectF rect = sceneRect(item);
    // The centre decides: a button 100 wide counts with 60 of its width in sight, but not with 40.
    if (isPointerControl(item) && item->width() > 0 && item->height() > 0 && inSight.contains(rect.center()))
        found.append(item);
    // An item's clip cuts its children and not itself, so it is applied only after the item's own
    // check.
    if (item->clip()) inSight = inSight.intersected(rect);
    for (QQuickItem* child : item->childItems()) collect(child, inSight, opacity, found);
}

void forEachItem(QQuickItem* root, const std::function<void(QQuickItem*)>& visit) {
    visit(root);
    for (QQuickItem* child : root->childItems()) forEachItem(child, visit);
}

QString typeName(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    // Classes made from QML carry a generated suffix: "Button_QMLTYPE_3" becomes "Button".
    const qsizetype cut = name.indexOf(QLatin1String("_QML"));
    if (cut > 0) name.truncate(cut);
    return name;
}

// The named item a stop stands for: the focused item, or the nearest named item above it (an
// icon button's inner button is named by the button around it).
QString stopName(QQuickItem* focused) {
    if (!focused) return QStringLiteral("<no focus>");
    // An item named focusRing does not count as the name giver. An unnamed Button without text
    // inside "saveButton" comes out as "saveButton/Button".
    for (QQuickItem* at = focused; at; at = at->parentItem())
        if (!at->objectName().isEmpty() && at->objectName() != QLatin1String("focusRing"))
            return at == focused ? at->objectName() : describeItem(focused);
    return describeItem(focused);
}

bool near(const QColor& a, const QColor& b) {
    constexpr int tolerance = 60;
    // Each channel is compared alone: a difference of 60 in all three still matches, while 61 in
    // one does not.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The ring is drawn in the accent colour along at least two of its sides, where the control is.
bool ringDrawnAround(QQuickWindow* window, QQuickItem* ring, QQuickItem* focused) {
    const QRectF at = sceneRect(ring);
    // A ring that does not overlap the focused item belongs elsewhere; this is settled before the
    // window is rendered.
    if (!at.intersects(sceneRect(focused))) return false;
    const QImage image = window->grabWindow();
    const QColor accent = themePalette().qlAccent;
    const qreal scale = image.devicePixelRatio();
    // The samples lie in the middle of each side, one unit inwards, to land on the line and not
    // beyond it. They are in scene units: at a pixel ratio of 2, the point (10, 20) is read at
    // pixel (20, 40).
    const QPointF sides[] = {{at.left() + 1, at.center().y()},
                             {at.right() - 1, at.center().y()},
                             {at.center().x(), at.top() + 1},
                             {at.center().x(), at.bottom() - 1}};
    int drawn = 0;
    for (const QPointF& side : sides) {
        const QPoint pixel = (side * scale).toPoint();
        // A side outside the image counts as not drawn, so a ring cut off by the window's edge can
        // still pass with its other sides.
        if (image.rect().contains(pixel) && near(image.pixelColor(pixel), accent)) ++drawn;
    }
    return drawn >= 2;
}

} // namespace

QList<QQuickItem*> pointerControls(QQuickItem* scope) {
    QList<QQuickItem*> found;
    if (!scope || !scope->window()) return found;
    const QQuickWindow* window = scope->window();
    qreal opacity = 1;
    QRectF inSight(0, 0, window->width(), window->height());
    // collect() starts at the scope and never sees what lies above it, so the opacity and clipping
    // of the ancestors are folded in here.
    for (QQuickItem* above = scope->parentItem(); above; above = above->parentItem()) {
        opacity *= above->opacity();
        if (above->clip()) inSight = inSight.intersected(sceneRect(above));
    }
    collect(scope, inSight, opacity, found);
    return found;
}

QString describeItem(QQuickItem* item) {
    if (!item) return QStringLiteral("<none>");
    if (!item->objectName().isEmpty()) return item->objectName();
    QString name = typeName(item);
    const QString text = item->property("text").toString();
    // Long texts are cut to 24 characters. A Button "Save" under an item named "form" reads
    // form/Button "Save".
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(24));
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem())
        if (!above->objectName().isEmpty()) return above->objectName() + QLatin1Char('/') + name;
    return name;
}

QList<QQuickItem*> shownFocusRings(QQuickWindow* window) {
    QList<QQuickItem*> rings;
    forEachItem(window->contentItem(), [&](QQuickItem* at) {
        // Leaving out the first letter matches both "focusRing" and names such as
        // "fieldFocusRing". isVisible() is also false when an ancestor is hidden.
        if (at->objectName().endsWith(QLatin1String("ocusRing")) && at->isVisible()) rings.append(at);
    });
    return rings;
}

bool focusShown(QQuickWindow* window, QQuickItem* focused) {
    if (!focused) return false;
    const QList<QQuickItem*> rings = shownFocusRings(window);
    const bool caret = isText(focused) && focused->property("cursorVisible").toBool();
    // Exactly one ring may show, and around the right item; a second ring fails even then. A text
    // field also passes with its caret alone, provided no ring is shown.
    return (rings.size() == 1 && ringDrawnAround(window, rings.first(), focused)) || (caret && rings.isEmpty());
}

TabWalk walkByTab(const TabWalkOptions& options) {
    TabWalk walk;
    QQuickWindow* window = options.window;
    const auto settle = [&] {
        if (options.settle) options.settle();
    };
    const auto inGroup = [&](QQuickItem* focused) -> QQuickItem* {
        for (QQuickItem* at = focused; at; at = at->parentItem())
            if (options.arrowGroups.contains(at->objectName())) return at;
        return nullptr;
    };
    // The controls are gathered once, before the first Tab. Ones that appear during the walk are
    // not checked, and these must outlive it, as their pointers are used to the end.
    QList<QQuickItem*> controls = pointerControls(options.scope);
    // A control is exempt if it, or an item above it, is named in keyless.
    controls.removeIf([&](QQuickItem* control) {
        for (QQuickItem* at = control; at; at = at->parentItem())
            if (options.keyless.contains(at->objectName())) return true;
        return false;
    });
    QSet<QQuickItem*> reached;

    QQuickItem* first = nullptr;
    for (int stop = 0; stop < options.maxStops; ++stop) {
        QTest::keyClick(window, Qt::Key_Tab);
        settle();
        QQuickItem* focused = window->activeFocusItem();
        // Tested before the stop is recorded, so the first one is not listed twice: A, B, C, A
        // closes the round with three stops.
        if (first && focused == first) {
            walk.closedRound = true;
            break;
        }
        if (!first) first = focused;
        const QString name = stopName(focused);
        walk.stops << name;
        // A press that leaves nothing focused stays in the stops as "<no focus>", but has no item
        // to check and does not call atStop.
        if (!focused) continue;
        if (focused != options.scope && !options.scope->isAncestorOf(focused)) walk.outside << name;
        for (QQuickItem* control : controls) {
            QQuickItem* group = inGroup(focused);
            // A control is reached when it has the focus, when it wraps the focused item, or when
            // it lies in the same arrow group: one stop inside a group covers all the controls
            // there.
            if (control == focused || control->isAncestorOf(focused) || (group && group->isAncestorOf(control)))
                reached.insert(control);
        }
        if (!focusShown(window, focused))
            walk.withoutRing << QStringLiteral("%1 (%2 rings)").arg(name).arg(shownFocusRings(window).size());
        if (options.atStop) options.atStop(stop, name);
    }
    for (QQuickItem* control : controls)
        if (!reached.contains(control)) walk.unreached << describeItem(control);

    // The way back needs a closed round, which leaves the focus on the first stop and fixes the
    // number of presses. After A, B, C the focus is on A, Shift+Tab gives C, B, A, and prepending
    // turns that into A, B, C, equal to the forward stops.
    if (walk.closedRound) {
        for (qsizetype back = 0; back < walk.stops.size(); ++back) {
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            settle();
            // From the first stop, Shift+Tab walks the round backwards and ends on it again.
            walk.backStops.prepend(stopName(window->activeFocusItem()));
        }
    }
    return walk;
}

void expectEveryControlReached(const TabWalk& walk) {
    const std::string stops = walk.stops.join(QStringLiteral(", ")).toStdString();
    // Expectations and not assertions, so one run reports each kind of finding.
    EXPECT_TRUE(walk.unreached.isEmpty()) << "unreached: " << walk.unreached.join(QStringLiteral(", ")).toStdString()
                                          << "\nstops: " << stops;
    EXPECT_TRUE(walk.withoutRing.isEmpty()) << "no ring: " << walk.withoutRing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(walk.outside.isEmpty()) << "left the screen: " << walk.outside.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(walk.closedRound) << "Tab did not come round: " << stops;
    // backStops is empty when the round did not close, and comparing it would only add a second
    // failure for the same cause.
    if (walk.closedRound) {
        EXPECT_EQ(walk.backStops, walk.stops) << "Shift+Tab walks another way";
    }
}

} // namespace quillet::app::testing
