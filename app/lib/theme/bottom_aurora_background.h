#pragma once

#include <QList>
#include <QQuickPaintedItem>
#include <QRadialGradient>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The home backdrop: the canvas colour with two soft blue glows near the bottom edge, whose
// radii follow the width. It takes no input, so clicks reach the content above it.
class BottomAuroraBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BottomAuroraBackground(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // The two glows for an area, bottom one first.
    static QList<QRadialGradient> glows(QSizeF area);
    static void paintAurora(QPainter& painter, QSizeF area);
};

} // namespace quillet::app
