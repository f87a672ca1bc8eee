/*
 * Draws one named line icon with a painter. drawQuilletIcon fits a grid into the given area and
 * takes one standard pen from it, then the switch builds the shapes of the chosen icon and strokes
 * them in turn. The figures in the cases are grid units centred on 9, 9, so one set of numbers
 * serves each size. Two shapes leave the standard pen: the dots of moreDots are filled, and the
 * teeth of the gear use the dashed pen from gearTeethPen.
 */
#include "theme/quillet_icon_drawing.h"

#include <QPainter>

#include <algorithm>

#include "theme/icon_grid.h"

namespace quillet::app {

namespace {

// Makes the teeth of the gear out of the dashes of a thick circle. The width has a floor of 1.4,
// which takes over below a unit of 0.875, while dash and gap stay 2.2 and 2.6 units long because
// both are divided by the final width. At unit 1 the width is 1.6 and the pattern 1.375 and 1.625.
// The round cap adds half a width to each end of a dash, so there a tooth looks 3.8 long and its
// gap 1.0.
QPen gearTeethPen(const IconGrid& g, const QColor& color) {
    const double width = std::max(1.6 * g.unit, 1.4);
    QPen pen(color, width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt measures dashes in pen widths.
    pen.setDashPattern({2.2 * g.unit / width, 2.6 * g.unit / width});
    pen.setDashOffset(0);
    return pen;
}

} // namespace

void drawQuilletIcon(QPainter& painter, QuilletIconName name, QSizeF area, const QColor& color) {
    const IconGrid g = IconGrid::fit(area);
    const QPen pen = g.standardPen(color);
    auto stroke = [&](const QPainterPath& path) { strokePath(painter, path, pen); };
    auto path = [&] { return GridPath(g); };

    using enum QuilletIconName;
    // There is no default, so a compiler that checks switches can point out a new icon name
    // without a drawing; a value without a case draws nothing.
    switch (name) {
    case plus:
        stroke(g.polyline({9, 3.2, 9, 14.8}));
        stroke(g.polyline({3.2, 9, 14.8, 9}));
        break;
    case menuTwo:
        stroke(g.polyline({4.2, 6.8, 13.8, 6.8}));
        stroke(g.polyline({4.2, 11.2, 13.8, 11.2}));
        break;
    case search:
        stroke(g.circle(7.5, 7.5, 4.7));
        stroke(g.polyline({11.2, 11.2, 15.4, 15.4}));
        break;
    case clearX:
        stroke(g.polyline({4.8, 4.8, 13.2, 13.2}));
        stroke(g.polyline({13.2, 4.8, 4.8, 13.2}));
        break;
    case check:
        stroke(g.polyline({4, 9.4, 7.5, 13, 14.2, 5.2}));
        break;
    case arrowUp:
        stroke(g.polyline({9, 14.2, 9, 4}));
        stroke(g.polyline({4.8, 8.2, 9, 4, 13.2, 8.2}));
        break;
    case wave:
        // Each pair is a bar's x and its full length, halved to both sides of the middle line: 4.5
        // long runs from 6.75 to 11.25. The first pair spells out its type so that the others can
        // be bare braces.
        for (const auto& [x, l] : {std::pair{4.5, 4.5}, {7.5, 9.5}, {10.5, 6.5}, {13.5, 11.0}})
            stroke(g.polyline({x, 9 - l / 2, x, 9 + l / 2}));
        break;
    case chevronRight:
        stroke(g.polyline({6.8, 4.6, 11.4, 9, 6.8, 13.4}));
        break;
    case chevronLeft:
        stroke(g.polyline({11.2, 4.6, 6.6, 9, 11.2, 13.4}));
        break;
    case chevronDown:
        stroke(g.polyline({5, 7, 9, 11.2, 13, 7}));
        break;
    case moreDots:
        // Filled rather than stroked, so the radius of 1.1 is the whole dot, with no pen width
        // added.
        for (const double x : {4.2, 9.0, 13.8}) fillPath(painter, g.circle(x, 9, 1.1), color);
        break;
    case compose: {
        // A ring open at the upper right: from 115 degrees round through the left and bottom.
        stroke(g.arc(9, 9, 6.4, 115, 225));
        // The pencil lies across the ring's opening, with its point at 6.6, 11.6 inside the ring.
        stroke(path().M(13.2, 2.8).L(15.2, 4.8).L(8.8, 11.2).L(6.6, 11.6).L(7, 9.4).Z());
        break;
    }
    case grid4:
        // Top left corners of 5 by 5 squares: they cover 3 to 8 and 10 to 15, which leaves a gap
        // of 2 centred on 9.
        for (const auto& [x, y] : {std::pair{3.0, 3.0}, {10.0, 3.0}, {3.0, 10.0}, {10.0, 10.0}})
            stroke(g.roundedRect(x, y, 5, 5, 1.4));
        break;
    case funnel:
        stroke(g.polygon({2.8, 4, 15.2, 4, 10.4, 9.5, 10.4, 14.4, 7.6, 13.2, 7.6, 9.5}));
        break;
    case gear:
        stroke(g.circle(9, 9, 2.6));
        // Calls strokePath directly because the stroke helper is bound to the standard pen. The
        // circle is about 36.4 units round and a tooth with its gap takes 4.8, so a changed radius
        // also changes how many teeth fit.
        strokePath(painter, g.circle(9, 9, 5.8), gearTeethPen(g, color));
        break;
    case bell:
        // Q takes the end point first and the control point after it, unlike QPainterPath::quadTo.
        // The first curve here ends at 9, 3.8, the top of the dome, and bends round 12.6, 3.8.
        stroke(path()
                   .M(4.2, 12.4)
                   .L(13.8, 12.4)
                   .L(12.6, 10.2)
                   .L(12.6, 7.6)
                   .Q(9, 3.8, 12.6, 3.8)
                   .Q(5.4, 7.6, 5.4, 3.8)
                   .L(5.4, 10.2)
                   .Z());
        stroke(g.polyline({7.6, 14.6, 10.4, 14.6}));
        break;
    case sparkleOutline:
        // All four curves use the centre 9, 9 as control point, which pulls the sides inward and
        // leaves four sharp tips.
        stroke(path().M(9, 2.6).Q(15.4, 9, 9, 9).Q(9, 15.4, 9, 9).Q(2.6, 9, 9, 9).Q(9, 2.6, 9, 9).Z());
        break;
    case task:
        stroke(g.roundedRect(2.8, 2.8, 12.4, 12.4, 3));
        stroke(g.polyline({5.8, 9.3, 8.2, 11.7, 12.4, 6.6}));
        break;
    case note:
        stroke(g.roundedRect(3.2, 2.4, 11.6, 13.2, 2.4));
        stroke(g.polyline({6, 6.4, 12, 6.4}));
        stroke(g.polyline({6, 9.4, 12, 9.4}));
        stroke(g.polyline({6, 12.4, 9.8, 12.4}));
        break;
    case clock:
        stroke(g.circle(9, 9, 6.6));
        stroke(g.polyline({9, 5.2, 9, 9.2, 12, 11}));
        break;
    case person:
        stroke(g.circle(9, 5.6, 2.8));
        stroke(path().M(3.4, 15.2).Q(9, 10.6, 3.4, 10.6).Q(14.6, 15.2, 14.6, 10.6));
        break;
    case trash:
        stroke(g.polyline({3.2, 4.6, 14.8, 4.6}));
        stroke(g.polyline({6.6, 4.6, 6.6, 2.6, 11.4, 2.6, 11.4, 4.6}));
        stroke(g.polyline({4.6, 4.6, 5.5, 15.4, 12.5, 15.4, 13.4, 4.6}));
        stroke(g.polyline({7.6, 7.4, 7.8, 12.8}));
        stroke(g.polyline({10.4, 7.4, 10.2, 12.8}));
        break;
    case folder:
        stroke(g.polygon({2.4, 5, 7.2, 5, 8.8, 6.8, 15.6, 6.8, 15.6, 14.4, 2.4, 14.4}));
        break;
    case paperclip:
        // One open stroke that winds from the inner end round both bends to the outer end. Closing
        // it with Z would add a line between the two loose ends.
        stroke(path()
                   .M(12.8, 6.6)
                   .L(7.2, 12.2)
                   .Q(3.6, 12.6, 5.2, 14.2)
                   .Q(4, 9, 2, 11)
                   .L(10.6, 2.4)
                   .Q(14.6, 2.6, 12.8, 0.8)
                   .Q(14.4, 6.4, 16.4, 4.4)
                   .L(8, 12.8));
        break;
    case link:
        stroke(g.polyline({7.4, 10.6, 10.6, 7.4}));
        stroke(path().M(6.4, 7.2).L(4.4, 9.2).Q(4.4, 13.2, 2.4, 11.2).Q(8.4, 13.2, 6.4, 15.2).L(10.2, 11.4));
        // The other half of the link turned by 180 degrees about 9, 9: each x and y is 18 minus
        // its partner, as 6.4, 7.2 becomes 11.6, 10.8. Change both halves together to keep them
        // matched.
        stroke(path().M(11.6, 10.8).L(13.6, 8.8).Q(13.6, 4.8, 15.6, 6.8).Q(9.6, 4.8, 11.6, 2.8).L(7.8, 6.6));
        break;
    case cloud:
        stroke(path()
                   .M(5.2, 13.6)
                   .L(13.4, 13.6)
                   .Q(16, 11, 16, 13.6)
                   .Q(13.6, 8.5, 16, 8.6)
                   .Q(9.8, 5.2, 13.2, 5.2)
                   .Q(6, 7.8, 6.8, 5.2)
                   .Q(2.6, 10.8, 2.6, 8)
                   .Q(5.2, 13.6, 2.6, 13.6)
                   .Z());
        break;
    case mapPin:
        // C also takes the end point first, then its two control points. The first curve's first
        // control point is its own start and the last curve's second is its own end, so the
        // outline meets in a point at the bottom instead of rounding off.
        stroke(path()
                   .M(9, 15.6)
                   .C(4.2, 7.2, 9, 15.6, 4.2, 10.7)
                   .C(9, 2.4, 4.2, 4.4, 6.3, 2.4)
                   .C(13.8, 7.2, 11.7, 2.4, 13.8, 4.4)
                   .C(9, 15.6, 13.8, 10.7, 9, 15.6)
                   .Z());
        stroke(g.circle(9, 7.2, 1.6));
        break;
    }
}

} // namespace quillet::app
