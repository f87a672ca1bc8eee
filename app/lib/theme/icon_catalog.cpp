/*
 * Builds the two name lists afresh on each call from the icon and symbol enumerations, so a case
 * added to those lists appears here without an edit.
 */
#include "theme/icon_catalog.h"

#include "theme/menu_symbol.h"
#include "theme/quillet_icon_name.h"

namespace quillet::app {

IconCatalog::IconCatalog(QObject* parent) : QObject(parent) {}

QStringList IconCatalog::iconNames() {
    QStringList names;
    for (const QuilletIconName icon : allQuilletIconNames()) names.append(rawValue(icon));
    return names;
}

QStringList IconCatalog::symbolNames() {
    QStringList names;
    for (const MenuSymbol symbol : allMenuSymbols()) names.append(symbolName(symbol));
    return names;
}

} // namespace quillet::app
