#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// Wraps its child chips onto rows (see flowLayout). Each visible child is measured at its
// implicit size and given exactly that size. With an explicit width the chips wrap within it;
// without one they form a single row and the layout's implicit width is that row's.
class FlowChipLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowChipLayout(QQuickItem* parent = nullptr);

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

signals:
    void spacingChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QList<QQuickItem*> chips() const;
    void watch(QQuickItem* child);

    double m_spacing = 0;
};

} // namespace quillet::app
