/*
 * Ties each icon name to its raw text and converts both ways. The EnumCases table is the one
 * source for the generic enum helpers, which the three functions below wrap in Qt types. It has to
 * stand before them, since their calls to the helpers need the specialisation.
 */
#include "theme/quillet_icon_name.h"

#include <array>
#include <string_view>
#include <utility>
#include <quillet/enums.h>

namespace quillet {

template <> struct EnumCases<app::QuilletIconName> {
    using enum app::QuilletIconName;
    // A new icon needs a row here and a higher count. A row too many does not compile, but a count
    // too high fills the rest with plus and an empty text.
    static constexpr std::array<std::pair<app::QuilletIconName, std::string_view>, 27> values{{
        {plus, "plus"},
        {menuTwo, "menu_two"},
        {search, "search"},
        {clearX, "clear_x"},
        {check, "check"},
        {arrowUp, "arrow_up"},
        {wave, "wave"},
        {chevronRight, "chevron_right"},
        {chevronLeft, "chevron_left"},
        {chevronDown, "chevron_down"},
        {moreDots, "more_dots"},
        {compose, "compose"},
        {grid4, "grid_4"},
        {funnel, "funnel"},
        {gear, "gear"},
        {bell, "bell"},
        {sparkleOutline, "sparkle_outline"},
        {task, "task"},
        {note, "note"},
        {clock, "clock"},
        {person, "person"},
        {trash, "trash"},
        {folder, "folder"},
        {paperclip, "paperclip"},
        {link, "link"},
        {cloud, "cloud"},
        {mapPin, "map_pin"},
    }};
};

} // namespace quillet

namespace quillet::app {

QString rawValue(QuilletIconName name) {
    // The view carries its own length, so no terminating zero is needed; the texts are plain
    // ASCII, which Latin-1 keeps exactly.
    const std::string_view raw = rawValueView(name);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

std::optional<QuilletIconName> quilletIconNameFromRaw(QStringView raw) {
    // Held in a local because the string_view only borrows these bytes during the lookup.
    const QByteArray utf8 = raw.toUtf8();
    return fromRawValue<QuilletIconName>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

const QList<QuilletIconName>& allQuilletIconNames() {
    static const QList<QuilletIconName> names = [] {
        constexpr auto all = allCases<QuilletIconName>();
        return QList<QuilletIconName>(all.begin(), all.end());
    }();
    return names;
}

} // namespace quillet::app
