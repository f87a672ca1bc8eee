#pragma once

#include <QString>
#include <optional>

namespace quillet::app {

// How the drawer cover opens: its normal state, or with its search field shown and focused.
enum class DrawerPresentationMode { menu, search };

inline QString rawValue(DrawerPresentationMode mode) {
    return mode == DrawerPresentationMode::menu ? QStringLiteral("menu") : QStringLiteral("search");
}

inline std::optional<DrawerPresentationMode> drawerPresentationModeFromRaw(const QString& text) {
    if (text == QLatin1String("menu")) return DrawerPresentationMode::menu;
    if (text == QLatin1String("search")) return DrawerPresentationMode::search;
    return std::nullopt;
}

} // namespace quillet::app
