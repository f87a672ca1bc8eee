/*
 * Ties each menu symbol to its text name through one table, which the shared enum helpers read for
 * both directions of lookup and for the full list. A new symbol needs an enumerator in the header
 * and a row here.
 */
#include "theme/menu_symbol.h"

#include <array>
#include <string_view>
#include <utility>
#include <quillet/enums.h>

namespace quillet {

// A specialization must stand in the template's own namespace and before the first use that would
// instantiate it, so it comes ahead of the functions below.
template <> struct EnumCases<app::MenuSymbol> {
    using enum app::MenuSymbol;
    // The size is written by hand: too small fails to compile, while too large compiles and fills
    // the end with checkmark paired with an empty name.
    static constexpr std::array<std::pair<app::MenuSymbol, std::string_view>, 34> values{{
        {checkmark, "checkmark"},
        {clock, "clock"},
        {pencil, "pencil"},
        {arrowLeftArrowRight, "arrow.left.arrow.right"},
        {calendar, "calendar"},
        {docOnDoc, "doc.on.doc"},
        {archivebox, "archivebox"},
        {trash, "trash"},
        {squareAndPencil, "square.and.pencil"},
        {target, "target"},
        {circleFill, "circle.fill"},
        {plus, "plus"},
        {arrowTriangle2Circlepath, "arrow.triangle.2.circlepath"},
        {gearshape, "gearshape"},
        {message, "message"},
        {phone, "phone"},
        {chevronRight, "chevron.right"},
        {doc, "doc"},
        {photoOnRectangle, "photo.on.rectangle"},
        {camera, "camera"},
        {paperclip, "paperclip"},
        {mappinAndEllipse, "mappin.and.ellipse"},
        {personFill, "person.fill"},
        {personCropCircle, "person.crop.circle"},
        {personCropCircleBadgePlus, "person.crop.circle.badge.plus"},
        {docBadgePlus, "doc.badge.plus"},
        {locationFill, "location.fill"},
        {magnifyingglass, "magnifyingglass"},
        {xmarkCircleFill, "xmark.circle.fill"},
        {checkmarkCircleFill, "checkmark.circle.fill"},
        {circle, "circle"},
        {lockShield, "lock.shield"},
        {keyboardChevronCompactDown, "keyboard.chevron.compact.down"},
        {iphone, "iphone"},
    }};
};

} // namespace quillet

namespace quillet::app {

QString symbolName(MenuSymbol symbol) {
    const std::string_view name = rawValueView(symbol);
    // The length is passed because a string_view need not end in a null; Latin-1 suffices as the
    // names are ASCII.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

std::optional<MenuSymbol> menuSymbolFromName(QStringView name) {
    // Held in a variable so the bytes outlive the view made from them.
    const QByteArray utf8 = name.toUtf8();
    return fromRawValue<MenuSymbol>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

const QList<MenuSymbol>& allMenuSymbols() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<MenuSymbol> symbols = [] {
        constexpr auto all = allCases<MenuSymbol>();
        return QList<MenuSymbol>(all.begin(), all.end());
    }();
    return symbols;
}

} // namespace quillet::app
