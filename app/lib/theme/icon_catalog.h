#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillet::app {

// The names QuilletVectorIcon draws, for pickers and the kit gallery.
class IconCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList iconNames READ iconNames CONSTANT)
    Q_PROPERTY(QStringList symbolNames READ symbolNames CONSTANT)

public:
    explicit IconCatalog(QObject* parent = nullptr);

    // Raw values of the app's icons, in their order.
    static QStringList iconNames();
    // Names of the menu symbols.
    static QStringList symbolNames();
};

} // namespace quillet::app
