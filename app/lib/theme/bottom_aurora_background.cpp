/*
 * Paints a canvas colour with two soft radial glows near the bottom edge, as a Qt Quick item. The
 * glows are given in fractions of the area and worked out afresh at each paint, so they follow the
 * item's size.
 */
#include "theme/bottom_aurora_background.h"

#include <QPainter>

#include "theme/theme.h"

namespace quillet::app {

namespace {

// The radius scales with the width alone, so the glow stays round. For a 400 by 800 area the first
// glow has its centre at (312, 736) and a radius of 340.
QRadialGradient glow(QSizeF area, QPointF unitCentre, double radiusOfWidth, const QGradientStops& stops) {
    const QPointF centre(unitCentre.x() * area.width(), unitCentre.y() * area.height());
    QRadialGradient gradient(centre, radiusOfWidth * area.width(), centre);
    gradient.setStops(stops);
    // Fade towards clear without darkening on the way, as premultiplied colours do.
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    return gradient;
}

} // namespace

BottomAuroraBackground::BottomAuroraBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Purely decorative, so mouse, hover and touch input is left to other items.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QList<QRadialGradient> BottomAuroraBackground::glows(QSizeF area) {
    return {
        glow(area, {0.78, 0.92}, 0.85,
             {{0.0, QColor(30, 56, 150, 128)}, {0.48, QColor(15, 29, 86, 68)}, {1.0, QColor(0, 0, 0, 0)}}),
        glow(area, {0.25, 0.96}, 0.72,
             {{0.0, QColor(24, 46, 128, 95)}, {0.55, QColor(10, 20, 62, 42)}, {1.0, QColor(0, 0, 0, 0)}}),
    };
}

void BottomAuroraBackground::paintAurora(QPainter& painter, QSizeF area) {
    const QRectF rect(QPointF(0, 0), area);
    painter.fillRect(rect, themePalette().qlBgCanvas);
    // The glows are partly transparent and blend over the canvas colour, which therefore has to be
    // filled first.
    for (const QRadialGradient& gradient : glows(area)) painter.fillRect(rect, gradient);
}

void BottomAuroraBackground::paint(QPainter* painter) { paintAurora(*painter, size()); }

} // namespace quillet::app
