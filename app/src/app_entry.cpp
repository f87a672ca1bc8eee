/*
 * Gives the resource URL of the main QML file, which start-up both compiles ahead and loads.
 */
#include "app_entry.h"

namespace quillet::app {

QUrl mainQmlUrl() { return QUrl(QStringLiteral("qrc:/qml/Main.qml")); }

} // namespace quillet::app
