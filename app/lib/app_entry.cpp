/*
 * Wraps the fixed resource path of the root QML document in a QUrl on each call.
 */
#include "app_entry.h"

namespace quillet::app {

QUrl mainQmlUrl() { return QUrl(QStringLiteral("qrc:/Quillet/qml/Main.qml")); }

} // namespace quillet::app
