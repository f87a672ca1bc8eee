#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace quillet::app {

// What the desktop is actually asked to open for a link the app wants to open: allowed schemes
// pass (with "tel://+62…" as "tel:+62…"), a "maps://" link becomes the openstreetmap.org map at its
// `ll` or its search for `q`, anything else is refused.
// Takes the link as text: "tel://+62…" is not a valid QUrl.
std::optional<QUrl> desktopUrlFor(const QString& link);

} // namespace quillet::app
