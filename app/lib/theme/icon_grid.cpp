/*
 * Maps 18-unit grid coordinates to painter coordinates and builds paths from them. An IconGrid is
 * fitted to an area first; its helpers, and GridPath for free outlines, then scale each point and
 * length through it. GridPath keeps a reference to its grid, so the grid must outlive it.
 */
#include "theme/icon_grid.h"

#include <QPainter>

#include <algorithm>

namespace quillet::app {

IconGrid IconGrid::fit(QSizeF area) {
    const double side = std::min(area.width(), area.height());
    IconGrid grid;
    // A 36 x 54 area gives side 36, unit 2 and origin (0, 9).
    grid.origin = QPointF((area.width() - side) / 2, (area.height() - side) / 2);
    grid.unit = side / kUnits;
    return grid;
}

// Unit 2 gives 2.7; below a side of 16 the 1.2 minimum takes over, so small icons keep visible
// lines.
double IconGrid::standardWidth() const { return std::max(1.35 * unit, 1.2); }

QPen IconGrid::standardPen(const QColor& color) const {
    QPen pen(color, standardWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPainterPath IconGrid::circle(double cx, double cy, double r) const {
    QPainterPath path;
    path.addEllipse(at(cx, cy), len(r), len(r));
    return path;
}

QPainterPath IconGrid::roundedRect(double x, double y, double w, double h, double r) const {
    QPainterPath path;
    path.addRoundedRect(rect(x, y, w, h), len(r), len(r));
    return path;
}

QPainterPath IconGrid::polyline(std::initializer_list<double> xy) const {
    QPainterPath path;
    const double* p = xy.begin();
    // The first pair is read unchecked, so at least two numbers are required; an unpaired last
    // number is ignored.
    path.moveTo(at(p[0], p[1]));
    for (p += 2; p + 1 < xy.end(); p += 2) path.lineTo(at(p[0], p[1]));
    return path;
}

QPainterPath IconGrid::polygon(std::initializer_list<double> xy) const {
    QPainterPath path = polyline(xy);
    path.closeSubpath();
    return path;
}

QPainterPath IconGrid::ellipseArc(double x, double y, double w, double h, double start, double sweep) const {
    const QRectF bounds = rect(x, y, w, h);
    QPainterPath path;
    // Starts the path on the arc itself; arcTo alone would first draw a line from the path's
    // initial point at (0, 0).
    path.arcMoveTo(bounds, start);
    path.arcTo(bounds, start, sweep);
    return path;
}

QPainterPath IconGrid::arc(double cx, double cy, double r, double start, double sweep) const {
    return ellipseArc(cx - r, cy - r, 2 * r, 2 * r, start, sweep);
}

GridPath& GridPath::M(double x, double y) {
    m_path.moveTo(m_grid.at(x, y));
    return *this;
}

GridPath& GridPath::L(double x, double y) {
    m_path.lineTo(m_grid.at(x, y));
    return *this;
}

GridPath& GridPath::Q(double x, double y, double cx, double cy) {
    // Qt takes the control point first, the reverse of the order here; C reorders its points
    // likewise.
    m_path.quadTo(m_grid.at(cx, cy), m_grid.at(x, y));
    return *this;
}

GridPath& GridPath::C(double x, double y, double c1x, double c1y, double c2x, double c2y) {
    m_path.cubicTo(m_grid.at(c1x, c1y), m_grid.at(c2x, c2y), m_grid.at(x, y));
    return *this;
}

GridPath& GridPath::Z() {
    m_path.closeSubpath();
    return *this;
}

void strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen) { painter.strokePath(path, pen); }

void fillPath(QPainter& painter, const QPainterPath& path, const QColor& color) { painter.fillPath(path, color); }

} // namespace quillet::app
