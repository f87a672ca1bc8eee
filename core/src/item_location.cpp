/*
 * Gives item locations value equality and a hash, both built from label and target so that they
 * can agree in hash containers.
 */
#include "quillet/item_location.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const ItemLocation& a, const ItemLocation& b) {
    return detail::sameText(a.label, b.label) && detail::sameText(a.target, b.target);
}

} // namespace quillet

std::size_t std::hash<quillet::ItemLocation>::operator()(const quillet::ItemLocation& v) const {
    return quillet::detail::ValueHasher().text(v.label).text(v.target).result();
}
