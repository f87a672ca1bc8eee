/*
 * A Qt Quick item that paints one icon or symbol chosen by name. Property setters store the value,
 * signal the change and ask for a repaint where one is needed; paint then hands the stored name
 * and colour to paintNamed, which tries the icons first and the menu symbols second.
 */
#include "theme/quillet_vector_icon.h"

#include <QPainter>
#include <QtQml/qqmlinfo.h>

#include "theme/menu_symbol.h"
#include "theme/menu_symbol_drawing.h"
#include "theme/quillet_icon_drawing.h"
#include "theme/quillet_icon_name.h"

namespace quillet::app {

QuilletVectorIcon::QuilletVectorIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void QuilletVectorIcon::setName(const QString& name) {
    if (m_name == name) return;
    m_name = name;
    // A misspelt name would leave an empty square; say so where the QML names it.
    if (!m_name.isEmpty() && !isKnownName(m_name)) qmlWarning(this) << "unknown icon name: " << m_name;
    emit nameChanged();
    update();
}

void QuilletVectorIcon::setSize(double size) {
    // No update call is needed: painting uses the item's real width and height, and when the
    // implicit size changes those, the constructor's connections repaint.
    if (qFuzzyCompare(m_size, size)) return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
}

void QuilletVectorIcon::setColor(const QColor& color) {
    if (m_color == color) return;
    m_color = color;
    emit colorChanged();
    update();
}

bool QuilletVectorIcon::isKnownName(QStringView name) {
    return quilletIconNameFromRaw(name) || menuSymbolFromName(name);
}

bool QuilletVectorIcon::paintNamed(QPainter& painter, QStringView name, QSizeF area, const QColor& color) {
    // Set here too for callers that bring their own painter; the hint stays on after the call.
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto icon = quilletIconNameFromRaw(name)) {
        drawQuilletIcon(painter, *icon, area, color);
        return true;
    }
    if (const auto symbol = menuSymbolFromName(name)) {
        drawMenuSymbol(painter, *symbol, area, color);
        return true;
    }
    return false;
}

// QQuickItem::size is spelled out because this class's own size returns the single number of the
// property.
void QuilletVectorIcon::paint(QPainter* painter) { paintNamed(*painter, m_name, QQuickItem::size(), m_color); }

} // namespace quillet::app
