/*
 * Paints the pen nib as vector shapes in coordinates that are fractions of the smaller side of the
 * area, centred on the origin and turned as a whole. The item's own size feeds the painting; the
 * size property only sets the implicit size, and a change of width or height asks for a repaint.
 * The layers go down in a fixed order: glow, two gradient halves, slit, then the round hole with
 * its highlight.
 */
#include "theme/crystal_nib_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

#include "theme/color_from_hex.h"

namespace quillet::app {

namespace {

// One half of the nib; side -1 is the left half, +1 its mirror image.
QPainterPath nibHalf(double s, double side) {
    // With side -1 and s 100, the point (0.17, -0.22) lands at (-17, -22). The centre line has x
    // 0, so both halves share it exactly.
    auto p = [&](double x, double y) { return QPointF(side * x * s, y * s); };
    QPainterPath path;
    path.moveTo(p(0, -0.44));
    path.cubicTo(p(0.17, -0.22), p(0.28, -0.01), p(0.23, 0.17));
    path.cubicTo(p(0.2, 0.27), p(0.13, 0.36), p(0.11, 0.41));
    path.lineTo(p(0, 0.41));
    path.closeSubpath();
    return path;
}

// Both halves as one outline: down the left side, across the base, up the right side.
QPainterPath nibOutline(double s) {
    auto p = [&](double x, double y) { return QPointF(x * s, y * s); };
    QPainterPath path;
    path.moveTo(p(0, -0.44));
    path.cubicTo(p(-0.17, -0.22), p(-0.28, -0.01), p(-0.23, 0.17));
    path.cubicTo(p(-0.2, 0.27), p(-0.13, 0.36), p(-0.11, 0.41));
    path.lineTo(p(0.11, 0.41));
    path.cubicTo(p(0.13, 0.36), p(0.2, 0.27), p(0.23, 0.17));
    path.cubicTo(p(0.28, -0.01), p(0.17, -0.22), p(0, -0.44));
    path.closeSubpath();
    return path;
}

// The end points are fractions like the outlines and are scaled here by the same s, so the colours
// keep their place on the nib at any size.
QLinearGradient gradient(double s, QPointF from, QPointF to, std::initializer_list<std::pair<double, const char16_t*>> stops) {
    QLinearGradient g(from * s, to * s);
    for (const auto& [at, hex] : stops) g.setColorAt(at, colorFromHex(QStringView(hex)));
    return g;
}

} // namespace

CrystalNibIcon::CrystalNibIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

// No repaint is requested here: where the implicit size sets the real width and height, their
// change signals do it.
void CrystalNibIcon::setSize(double size) {
    if (qFuzzyCompare(m_size, size)) return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
}

void CrystalNibIcon::setWithAura(bool withAura) {
    if (m_withAura == withAura) return;
    m_withAura = withAura;
    emit withAuraChanged();
    // The glow leaves the geometry alone, so no size signal would trigger this repaint.
    update();
}

// The qualified call is needed because the class's own size() is the property, not the item's
// width and height.
void CrystalNibIcon::paint(QPainter* painter) { paintNib(*painter, QQuickItem::size(), m_withAura); }

void CrystalNibIcon::paintNib(QPainter& painter, QSizeF area, bool withAura) {
    const double s = std::min(area.width(), area.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre first, so the turn is about the middle of the area.
    painter.translate(area.width() / 2, area.height() / 2);
    painter.rotate(38);

    if (withAura) {
        QRadialGradient aura(QPointF(0, 0), 0.56 * s);
        aura.setColorAt(0, QColor(96, 165, 250, 68));
        aura.setColorAt(1, QColor(96, 165, 250, 0));
        // The square reaches 0.6 s, past the gradient's 0.56 s radius, where the colour is already
        // fully transparent, so no edge shows.
        painter.fillRect(QRectF(-0.6 * s, -0.6 * s, 1.2 * s, 1.2 * s), aura);
    }

    const QPainterPath left = nibHalf(s, -1);
    const QPainterPath right = nibHalf(s, 1);
    painter.fillPath(left, gradient(s, {-0.25, -0.35}, {0.05, 0.4},
                                    {{0, u"#F8FAFC"}, {0.38, u"#7DD3FC"}, {0.85, u"#4285F4"}, {1, u"#6366F1"}}));
    painter.fillPath(right, gradient(s, {0, -0.425}, {0.21, 0.41}, {{0, u"#60A5FA"}, {0.5, u"#6366F1"}, {1, u"#E879F9"}}));

    // The slit runs only over the nib, never past its outline. The clip is the nib's outline
    // in one piece: two halves meeting down the middle would leave a seam where the slit lies.
    painter.save();
    painter.setClipPath(nibOutline(s));
    // At s 100 the slit is 3.6 wide; at s 24 it would be 0.864 and is held at 1.
    QPen slit(colorFromHex(u"#05060A"), std::max(0.036 * s, 1.0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    slit.setMiterLimit(10);
    painter.setPen(slit);
    painter.drawLine(QPointF(0, -0.44 * s), QPointF(0, 0));
    // Drops the clip and the slit pen but keeps the centring and the turn for the hole.
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(colorFromHex(u"#07080E"));
    // Spans -0.075 s to 0.095 s down the centre line, which covers the slit's lower end at 0.
    painter.drawEllipse(QPointF(0, 0.01 * s), 0.085 * s, 0.085 * s);
    painter.setBrush(QColor(224, 242, 254, 160));
    const double highlight = 0.36 * 0.085 * s;
    painter.drawEllipse(QPointF(-0.01 * s, 0), highlight, highlight);
    painter.restore();
}

} // namespace quillet::app
