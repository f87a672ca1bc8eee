/*
 * Names the two root QML documents by their paths in the resources.
 */
#include "entry/app_entry.h"

namespace quillet::app {

QUrl mainQmlUrl() { return QUrl(QStringLiteral("qrc:/Quillet/qml/Main.qml")); }
QUrl databaseErrorQmlUrl() { return QUrl(QStringLiteral("qrc:/Quillet/qml/DatabaseErrorWindow.qml")); }

} // namespace quillet::app
