#pragma once

#include <cstddef>
#include <optional>
#include <vector>
#include <quillet/records.h>

namespace quillet::app {

// One item's row leaving a list and its new version entering it, in one step: the row at `from`
// goes and `item` is placed at `to`, a position in the list without that row. Rows in between
// move by one; none is copied.
struct ItemListEdit {
    static void apply(std::vector<Item>& list, std::optional<std::size_t> from, std::optional<std::size_t> to,
                      const std::optional<Item>& item);
};

} // namespace quillet::app
