#include "theme/quillet_icon_name.h"

#include <array>
#include <utility>

namespace quillet::app {

namespace {

using enum QuilletIconName;

constexpr std::array<std::pair<QuilletIconName, const char16_t*>, 27> kRawValues{{
    {plus, u"plus"},
    {menuTwo, u"menu_two"},
    {search, u"search"},
    {clearX, u"clear_x"},
    {check, u"check"},
    {arrowUp, u"arrow_up"},
    {wave, u"wave"},
    {chevronRight, u"chevron_right"},
    {chevronLeft, u"chevron_left"},
    {chevronDown, u"chevron_down"},
    {moreDots, u"more_dots"},
    {compose, u"compose"},
    {grid4, u"grid_4"},
    {funnel, u"funnel"},
    {gear, u"gear"},
    {bell, u"bell"},
    {sparkleOutline, u"sparkle_outline"},
    {task, u"task"},
    {note, u"note"},
    {clock, u"clock"},
    {person, u"person"},
    {trash, u"trash"},
    {folder, u"folder"},
    {paperclip, u"paperclip"},
    {link, u"link"},
    {cloud, u"cloud"},
    {mapPin, u"map_pin"},
}};

} // namespace

QString rawValue(QuilletIconName name) {
    for (const auto& [icon, raw] : kRawValues)
        if (icon == name) return QString::fromUtf16(raw);
    return {};
}

std::optional<QuilletIconName> quilletIconNameFromRaw(QStringView raw) {
    for (const auto& [icon, text] : kRawValues)
        if (raw == QStringView(text)) return icon;
    return std::nullopt;
}

const QList<QuilletIconName>& allQuilletIconNames() {
    static const QList<QuilletIconName> names = [] {
        QList<QuilletIconName> list;
        for (const auto& entry : kRawValues) list.append(entry.first);
        return list;
    }();
    return names;
}

} // namespace quillet::app
