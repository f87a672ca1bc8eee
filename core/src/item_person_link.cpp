/*
 * Gives person links value equality and a hash over the same five texts; two links to one person
 * with different roles are therefore unequal and can coexist in a set.
 */
#include "quillet/item_person_link.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const ItemPersonLink& a, const ItemPersonLink& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.name, b.name) &&
           detail::sameText(a.role, b.role) && detail::sameText(a.phone, b.phone) &&
           detail::sameText(a.org, b.org);
}

} // namespace quillet

std::size_t std::hash<quillet::ItemPersonLink>::operator()(const quillet::ItemPersonLink& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.name)
        .text(v.role)
        .text(v.phone)
        .text(v.org)
        .result();
}
