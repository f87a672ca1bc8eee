#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// One line icon or menu symbol, named by its raw value ("plus", "map_pin") or symbol name
// ("doc.on.doc"), drawn in the square centred in the item. `size` sets the implicit size.
class QuilletVectorIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit QuilletVectorIcon(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    double size() const { return m_size; }
    void setSize(double size);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    // Draws an icon or symbol by name; false (and nothing drawn) for an unknown name.
    static bool paintNamed(QPainter& painter, QStringView name, QSizeF area, const QColor& color);
    static bool isKnownName(QStringView name);

signals:
    void nameChanged();
    void sizeChanged();
    void colorChanged();

private:
    QString m_name;
    double m_size = 0;
    QColor m_color = Qt::white;
};

} // namespace quillet::app
