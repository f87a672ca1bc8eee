#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillet::app {

// The app's own line icons; the raw value is the stored and compared form.
enum class QuilletIconName {
    plus,
    menuTwo,
    search,
    clearX,
    check,
    arrowUp,
    wave,
    chevronRight,
    chevronLeft,
    chevronDown,
    moreDots,
    compose,
    grid4,
    funnel,
    gear,
    bell,
    sparkleOutline,
    task,
    note,
    clock,
    person,
    trash,
    folder,
    paperclip,
    link,
    cloud,
    mapPin,
};

QString rawValue(QuilletIconName name);
// Nothing for a text that is none of the raw values (compared exactly, case included).
std::optional<QuilletIconName> quilletIconNameFromRaw(QStringView raw);
// Every case, in declaration order.
const QList<QuilletIconName>& allQuilletIconNames();

} // namespace quillet::app
