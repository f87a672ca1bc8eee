/*
 * Edits a list in place by moving, replacing, removing or inserting one row.
 */
#include "store/lists/item_list_edit.h"

#include <algorithm>

namespace quillet::app {

void ItemListEdit::apply(std::vector<Item>& list, std::optional<std::size_t> from, std::optional<std::size_t> to,
                         const std::optional<Item>& item) {
    const auto at = [&](std::size_t row) { return list.begin() + std::ptrdiff_t(row); };
    // From 1 to 3, A B C D becomes A C D B, then `item`, which must be set, overwrites B.
    if (from && to) {
        if (*from < *to)
            std::rotate(at(*from), at(*from + 1), at(*to + 1));
        else if (*to < *from)
            std::rotate(at(*to), at(*from), at(*from + 1));
        list[*to] = *item;
    } else if (from) {
        list.erase(at(*from));
    } else if (to) {
        list.insert(at(*to), *item);
    }
}

} // namespace quillet::app
