#pragma once

#include <variant>
#include <quillet/item.h>

namespace quillet::app {

// What opens once the drawer's cover has finished closing.
struct OpenItemAfterDrawer {
    Item item;
};
struct OpenPeopleAfterDrawer {};
struct OpenSettingsAfterDrawer {};

using PendingDrawerAction = std::variant<OpenItemAfterDrawer, OpenPeopleAfterDrawer, OpenSettingsAfterDrawer>;

} // namespace quillet::app
