#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The logo mark: a two-tone pen nib turned 38 degrees, optionally over a soft blue glow.
class CrystalNibIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool withAura READ withAura WRITE setWithAura NOTIFY withAuraChanged)

public:
    explicit CrystalNibIcon(QQuickItem* parent = nullptr);

    double size() const { return m_size; }
    void setSize(double size);
    bool withAura() const { return m_withAura; }
    void setWithAura(bool withAura);

    void paint(QPainter* painter) override;

    static void paintNib(QPainter& painter, QSizeF area, bool withAura);

signals:
    void sizeChanged();
    void withAuraChanged();

private:
    double m_size = 0;
    bool m_withAura = false;
};

} // namespace quillet::app
