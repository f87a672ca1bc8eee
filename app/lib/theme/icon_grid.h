#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSizeF>

#include <initializer_list>

class QPainter;

namespace quillet::app {

// The 18 x 18 drawing grid of the line icons, centred in the smaller side of an area.
struct IconGrid {
    static constexpr double kUnits = 18.0;

    QPointF origin;
    double unit = 0;

    static IconGrid fit(QSizeF area);

    QPointF at(double x, double y) const { return origin + QPointF(x * unit, y * unit); }
    double len(double units) const { return units * unit; }
    QRectF rect(double x, double y, double w, double h) const { return {at(x, y), QSizeF(len(w), len(h))}; }

    // Round caps and joins, max(1.35 u, 1.2) wide.
    QPen standardPen(const QColor& color) const;
    double standardWidth() const;

    QPainterPath circle(double cx, double cy, double r) const;
    // Rounded rectangle with circular corners.
    QPainterPath roundedRect(double x, double y, double w, double h, double r) const;
    // An open polyline through grid points given as x, y pairs.
    QPainterPath polyline(std::initializer_list<double> xy) const;
    QPainterPath polygon(std::initializer_list<double> xy) const;
    // An open arc of the ellipse in the grid rectangle, angles in degrees counter-clockwise from 3
    // o'clock.
    QPainterPath ellipseArc(double x, double y, double w, double h, double start, double sweep) const;
    // The same on the circle of radius r round (cx, cy).
    QPainterPath arc(double cx, double cy, double r, double start, double sweep) const;
};

// Builds a path in grid units: M, L, Q (point then control), C (point then two controls), Z.
class GridPath {
public:
    explicit GridPath(const IconGrid& grid) : m_grid(grid) {}
    GridPath& M(double x, double y);
    GridPath& L(double x, double y);
    GridPath& Q(double x, double y, double cx, double cy);
    GridPath& C(double x, double y, double c1x, double c1y, double c2x, double c2y);
    GridPath& Z();
    const QPainterPath& path() const { return m_path; }
    operator const QPainterPath&() const { return m_path; }

private:
    const IconGrid& m_grid;
    QPainterPath m_path;
};

// Stroke with the pen, fill with the colour, one path after another.
void strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen);
void fillPath(QPainter& painter, const QPainterPath& path, const QColor& color);

} // namespace quillet::app
