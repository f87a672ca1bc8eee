#pragma once

#include <QUrl>

namespace quillet::app {

// The root QML document, compiled into the binary.
QUrl mainQmlUrl();
// The window shown instead when the database cannot be opened.
QUrl databaseErrorQmlUrl();

} // namespace quillet::app
