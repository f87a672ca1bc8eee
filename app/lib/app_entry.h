#pragma once

#include <QUrl>

namespace quillet::app {

// The root QML document, compiled into the binary.
QUrl mainQmlUrl();

} // namespace quillet::app
