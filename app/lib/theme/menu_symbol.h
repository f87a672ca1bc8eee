#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillet::app {

// The symbols the menus name, drawn by the icon painter in place of the platform's symbol font.
// Each is known by its symbol name ("doc.on.doc"); `iphone` is the device-contact mark.
enum class MenuSymbol {
    checkmark,
    clock,
    pencil,
    arrowLeftArrowRight,
    calendar,
    docOnDoc,
    archivebox,
    trash,
    squareAndPencil,
    target,
    circleFill,
    plus,
    arrowTriangle2Circlepath,
    gearshape,
    message,
    phone,
    chevronRight,
    doc,
    photoOnRectangle,
    camera,
    paperclip,
    mappinAndEllipse,
    personFill,
    personCropCircle,
    personCropCircleBadgePlus,
    docBadgePlus,
    locationFill,
    magnifyingglass,
    xmarkCircleFill,
    checkmarkCircleFill,
    circle,
    lockShield,
    keyboardChevronCompactDown,
    iphone,
};

QString symbolName(MenuSymbol symbol);
std::optional<MenuSymbol> menuSymbolFromName(QStringView name);
const QList<MenuSymbol>& allMenuSymbols();

} // namespace quillet::app
