#pragma once

#include <QUrl>
#include <optional>

namespace quillet::app {

// What the desktop is actually asked to open for a link the app wants to open: allowed schemes
// pass (with "tel://+62…" as "tel:+62…"), a "maps://" link becomes the openstreetmap.org map at its
// `ll` or its search for `q`, anything else is refused.
std::optional<QUrl> desktopUrlFor(const QUrl& url);

} // namespace quillet::app
