#include "theme/menu_symbol.h"

#include <array>
#include <utility>

namespace quillet::app {

namespace {

using enum MenuSymbol;

constexpr std::array<std::pair<MenuSymbol, const char16_t*>, 34> kNames{{
    {checkmark, u"checkmark"},
    {clock, u"clock"},
    {pencil, u"pencil"},
    {arrowLeftArrowRight, u"arrow.left.arrow.right"},
    {calendar, u"calendar"},
    {docOnDoc, u"doc.on.doc"},
    {archivebox, u"archivebox"},
    {trash, u"trash"},
    {squareAndPencil, u"square.and.pencil"},
    {target, u"target"},
    {circleFill, u"circle.fill"},
    {plus, u"plus"},
    {arrowTriangle2Circlepath, u"arrow.triangle.2.circlepath"},
    {gearshape, u"gearshape"},
    {message, u"message"},
    {phone, u"phone"},
    {chevronRight, u"chevron.right"},
    {doc, u"doc"},
    {photoOnRectangle, u"photo.on.rectangle"},
    {camera, u"camera"},
    {paperclip, u"paperclip"},
    {mappinAndEllipse, u"mappin.and.ellipse"},
    {personFill, u"person.fill"},
    {personCropCircle, u"person.crop.circle"},
    {personCropCircleBadgePlus, u"person.crop.circle.badge.plus"},
    {docBadgePlus, u"doc.badge.plus"},
    {locationFill, u"location.fill"},
    {magnifyingglass, u"magnifyingglass"},
    {xmarkCircleFill, u"xmark.circle.fill"},
    {checkmarkCircleFill, u"checkmark.circle.fill"},
    {circle, u"circle"},
    {lockShield, u"lock.shield"},
    {keyboardChevronCompactDown, u"keyboard.chevron.compact.down"},
    {iphone, u"iphone"},
}};

} // namespace

QString symbolName(MenuSymbol symbol) {
    for (const auto& [s, name] : kNames)
        if (s == symbol) return QString::fromUtf16(name);
    return {};
}

std::optional<MenuSymbol> menuSymbolFromName(QStringView name) {
    for (const auto& [s, text] : kNames)
        if (name == QStringView(text)) return s;
    return std::nullopt;
}

const QList<MenuSymbol>& allMenuSymbols() {
    static const QList<MenuSymbol> symbols = [] {
        QList<MenuSymbol> list;
        for (const auto& entry : kNames) list.append(entry.first);
        return list;
    }();
    return symbols;
}

} // namespace quillet::app
