/*
 * Draws each menu symbol in a single colour on the 18-unit grid. Symbols that match one of the
 * app's own icons are passed to drawQuilletIcon with the full area; the others are stroked with
 * the grid's standard pen, filled, or both. Since all coordinates go through the fitted grid, a
 * shape scales with the area and stays centred in it.
 */
#include "theme/menu_symbol_drawing.h"

#include <QPainter>
#include <QPainterPathStroker>

#include "theme/icon_grid.h"
#include "theme/quillet_icon_drawing.h"

namespace quillet::app {

namespace {

// A filled disc with a mark cut out of it, so the mark shows whatever lies beneath.
QPainterPath discWithCutOut(const IconGrid& g, const QPainterPath& mark) {
    // Only the pen's width, caps and joins matter here, not its black. The stroker turns the
    // mark's line into an outline with an area, which can be subtracted from the disc.
    QPainterPathStroker stroker(g.standardPen(Qt::black));
    return g.circle(9, 9, 7).subtracted(stroker.createStroke(mark));
}

} // namespace

void drawMenuSymbol(QPainter& painter, MenuSymbol symbol, QSizeF area, const QColor& color) {
    const IconGrid g = IconGrid::fit(area);
    const QPen pen = g.standardPen(color);
    auto stroke = [&](const QPainterPath& path) { strokePath(painter, path, pen); };
    auto fill = [&](const QPainterPath& path) { fillPath(painter, path, color); };
    // Each GridPath refers to g, which lives until the function returns.
    auto path = [&] { return GridPath(g); };
    auto icon = [&](QuilletIconName name) { drawQuilletIcon(painter, name, area, color); };

    using enum MenuSymbol;
    // Without a default case, compilers that check enum switches can report a symbol added to the
    // enum but not drawn here.
    switch (symbol) {
    case checkmark:
        icon(QuilletIconName::check);
        break;
    case clock:
        icon(QuilletIconName::clock);
        break;
    case trash:
        icon(QuilletIconName::trash);
        break;
    case plus:
        icon(QuilletIconName::plus);
        break;
    case gearshape:
        icon(QuilletIconName::gear);
        break;
    case chevronRight:
        icon(QuilletIconName::chevronRight);
        break;
    case paperclip:
        icon(QuilletIconName::paperclip);
        break;
    case magnifyingglass:
        icon(QuilletIconName::search);
        break;
    case pencil:
        stroke(g.polygon({12.6, 2.8, 15.2, 5.4, 6.6, 14, 3.2, 14.8, 4, 11.4}));
        // Runs parallel to the pencil's blunt end, both going 2.6 across and 2.6 down, with its
        // ends exactly on the two long edges.
        stroke(g.polyline({10.8, 4.6, 13.4, 7.2}));
        break;
    case arrowLeftArrowRight:
        stroke(g.polyline({3, 6.2, 15, 6.2}));
        stroke(g.polyline({12, 3.2, 15, 6.2, 12, 9.2}));
        // The lower arrow is the upper one turned half round about (9, 9): (3, 6.2) becomes (15,
        // 11.8).
        stroke(g.polyline({15, 11.8, 3, 11.8}));
        stroke(g.polyline({6, 8.8, 3, 11.8, 6, 14.8}));
        break;
    case calendar:
        stroke(g.roundedRect(2.8, 4, 12.4, 11.6, 2));
        stroke(g.polyline({2.8, 7.6, 15.2, 7.6}));
        stroke(g.polyline({6, 2.4, 6, 5.4}));
        stroke(g.polyline({12, 2.4, 12, 5.4}));
        break;
    case docOnDoc:
        // The back sheet is left open: it starts on the front sheet's top edge at y 5.2 and ends
        // on its right edge at x 12.2, so no line crosses the front sheet.
        stroke(g.polyline({6.4, 5.2, 6.4, 2.6, 14.8, 2.6, 14.8, 12.4, 12.2, 12.4}));
        stroke(g.roundedRect(3.2, 5.2, 9, 10.4, 1.6));
        break;
    case archivebox:
        stroke(g.roundedRect(2.6, 3.2, 12.8, 3.8, 1));
        // The box has no top line of its own; it hangs from the lid's lower edge at 3.2 + 3.8 = 7.
        stroke(g.polyline({3.8, 7, 3.8, 14.8, 14.2, 14.8, 14.2, 7}));
        stroke(g.polyline({7.4, 10.2, 10.6, 10.2}));
        break;
    case squareAndPencil:
        // The frame stops at (8.6, 3.6) and (14.4, 9.4), leaving its top right corner free for the
        // pencil.
        stroke(g.polyline({8.6, 3.6, 3.2, 3.6, 3.2, 14.8, 14.4, 14.8, 14.4, 9.4}));
        stroke(g.polygon({14.2, 2.4, 15.8, 4, 9.2, 10.6, 7.2, 11, 7.6, 9}));
        break;
    case target:
        stroke(g.circle(9, 9, 6.6));
        stroke(g.circle(9, 9, 3.6));
        fill(g.circle(9, 9, 1.2));
        break;
    case circleFill:
        fill(g.circle(9, 9, 7));
        break;
    case arrowTriangle2Circlepath:
        // The arcs cover 20 to 170 and 200 to 350 degrees, leaving two gaps of 30. Each arrowhead
        // has its corner close to the end of its arc, and the second pair is the first turned half
        // round.
        stroke(g.arc(9, 9, 5.6, 20, 150));
        stroke(g.polyline({1.8, 6.2, 3.5, 8.6, 5.9, 7}));
        stroke(g.arc(9, 9, 5.6, 200, 150));
        stroke(g.polyline({16.2, 11.8, 14.5, 9.4, 12.1, 11}));
        break;
    case message:
        // Each Q rounds a corner by using the square corner as its control point, such as (15.6,
        // 3.4) at the top right. The tail dips to (5, 15) between two points on the bottom edge.
        stroke(path()
                   .M(4.8, 3.4)
                   .L(13.2, 3.4)
                   .Q(15.6, 5.8, 15.6, 3.4)
                   .L(15.6, 9.8)
                   .Q(13.2, 12.2, 15.6, 12.2)
                   .L(8.6, 12.2)
                   .L(5, 15)
                   .L(5.4, 12.2)
                   .L(4.8, 12.2)
                   .Q(2.4, 9.8, 2.4, 12.2)
                   .L(2.4, 5.8)
                   .Q(4.8, 3.4, 2.4, 3.4)
                   .Z());
        break;
    case phone:
        // Goes down the handset's inner edge first, then returns along the outer edge in one long
        // curve from (13, 15.4) to (2.6, 5).
        stroke(path()
                   .M(5.6, 2.6)
                   .L(7.4, 2.6)
                   .L(8.6, 5.8)
                   .L(6.9, 7.3)
                   .Q(10.7, 11.1, 8.1, 9.9)
                   .L(12.2, 9.4)
                   .L(15.4, 10.6)
                   .L(15.4, 12.4)
                   .Q(13, 15.4, 15.4, 15.4)
                   .Q(2.6, 5, 6.4, 14.4)
                   .Q(5.6, 2.6, 2.6, 2.6)
                   .Z());
        break;
    case doc:
        stroke(g.polygon({4, 2.4, 10.6, 2.4, 14, 5.8, 14, 15.6, 4, 15.6}));
        // The fold joins the two ends of the page's cut corner, (10.6, 2.4) and (14, 5.8).
        stroke(g.polyline({10.6, 2.4, 10.6, 5.8, 14, 5.8}));
        break;
    case photoOnRectangle:
        // Only the visible part of the rear picture is drawn; it ends at x 14.2, just outside the
        // front frame's right edge at 13.8.
        stroke(g.polyline({5.8, 3.4, 5.8, 2.4, 15.8, 2.4, 15.8, 10.6, 14.2, 10.6}));
        stroke(g.roundedRect(2.2, 5.4, 11.6, 9.8, 1.6));
        stroke(g.polyline({3.6, 13.4, 6.6, 10.2, 8.8, 12.4, 10.2, 11, 12.4, 13.4}));
        fill(g.circle(10.2, 8.2, 0.9));
        break;
    case camera:
        stroke(g.roundedRect(2.2, 5.4, 13.6, 9.6, 2));
        stroke(g.polyline({6.2, 5.4, 7.2, 3.6, 10.8, 3.6, 11.8, 5.4}));
        stroke(g.circle(9, 10.2, 2.6));
        break;
    case mappinAndEllipse:
        // The first control point repeats the start and the last repeats the end, so both sides
        // run straight into the tip and keep it pointed.
        stroke(path()
                   .M(9, 12.2)
                   .C(5.6, 6.4, 9, 12.2, 5.6, 8.9)
                   .C(9, 2.8, 5.6, 4.4, 7.1, 2.8)
                   .C(12.4, 6.4, 10.9, 2.8, 12.4, 4.4)
                   .C(9, 12.2, 12.4, 8.9, 9, 12.2)
                   .Z());
        stroke(g.circle(9, 6.4, 1.2));
        // The ground ellipse, open at the top where the pin's tip meets it.
        stroke(g.ellipseArc(2.6, 11.8, 12.8, 4.2, 20, -220));
        break;
    case personFill:
        fill(g.circle(9, 5.6, 3));
        fill(path().M(3, 15.6).Q(9, 10.2, 3, 10.2).Q(15, 15.6, 15, 10.2).Z());
        break;
    case personCropCircle:
        stroke(g.circle(9, 9, 7));
        stroke(g.circle(9, 7.2, 2.4));
        // The shoulders end about 6.7 units from the centre, near enough to the ring of radius 7
        // for the strokes to meet.
        stroke(path().M(4.6, 14).Q(9, 11.2, 5.8, 11.2).Q(13.4, 14, 12.2, 11.2));
        break;
    case personCropCircleBadgePlus:
        // Smaller and shifted up and left compared with the plain version, which makes room for
        // the plus centred on (14.6, 13.7).
        stroke(g.circle(7.6, 8.2, 5.8));
        stroke(g.circle(7.6, 6.8, 2));
        stroke(path().M(3.8, 12.2).Q(7.6, 10.2, 4.8, 10.2).Q(11.4, 12.2, 10.4, 10.2));
        stroke(g.polyline({14.6, 11.2, 14.6, 16.2}));
        stroke(g.polyline({12.1, 13.7, 17.1, 13.7}));
        break;
    case docBadgePlus:
        // The page outline stays open between (12.2, 9) and (9.4, 15.6), where the plus sits.
        stroke(g.polyline({12.2, 9, 12.2, 5.4, 9.2, 2.4, 3.4, 2.4, 3.4, 15.6, 9.4, 15.6}));
        stroke(g.polyline({9.2, 2.4, 9.2, 5.4, 12.2, 5.4}));
        stroke(g.polyline({14, 10.8, 14, 16}));
        stroke(g.polyline({11.4, 13.4, 16.6, 13.4}));
        break;
    case locationFill:
        fill(g.polygon({15.2, 2.8, 2.8, 8.4, 8.6, 9.4, 9.6, 15.2}));
        break;
    case xmarkCircleFill: {
        QPainterPath cross = g.polyline({6.2, 6.2, 11.8, 11.8});
        // Both strokes join one path as separate subpaths, so a single subtraction cuts the whole
        // cross.
        cross.addPath(g.polyline({11.8, 6.2, 6.2, 11.8}));
        fill(discWithCutOut(g, cross));
        break;
    }
    case checkmarkCircleFill:
        fill(discWithCutOut(g, g.polyline({5.6, 9.2, 8, 11.6, 12.4, 6.6})));
        break;
    case circle:
        stroke(g.circle(9, 9, 7));
        break;
    case lockShield:
        stroke(path().M(9, 2).L(15, 4.2).L(15, 8.8).Q(9, 16, 15, 13.2).Q(3, 8.8, 3, 13.2).L(3, 4.2).Z());
        fill(g.roundedRect(6.4, 8.4, 5.2, 4, 0.8));
        // The shackle is open below, with both ends on the lock body's top edge at y 8.4.
        stroke(path().M(7.4, 8.4).L(7.4, 7.4).Q(9, 5.8, 7.4, 5.8).Q(10.6, 7.4, 10.6, 5.8).L(10.6, 8.4));
        break;
    case keyboardChevronCompactDown:
        stroke(g.roundedRect(1.8, 2.4, 14.4, 8.8, 1.6));
        // Four keys 2.8 apart, centred on x 9.
        for (const double x : {4.8, 7.6, 10.4, 13.2}) fill(g.circle(x, 5.2, 0.7));
        stroke(g.polyline({6, 8.4, 12, 8.4}));
        stroke(g.polyline({6.4, 13.4, 9, 15.4, 11.6, 13.4}));
        break;
    case iphone:
        stroke(g.roundedRect(5, 1.8, 8, 14.4, 2));
        stroke(g.polyline({8, 4, 10, 4}));
        stroke(g.polyline({7.6, 14, 10.4, 14}));
        break;
    }
}

} // namespace quillet::app
