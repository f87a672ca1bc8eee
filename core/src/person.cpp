/*
 * Compares and hashes a person over the same seven fields. Keep the two lists in step: a field
 * that is hashed but not compared could give equal persons different hashes, and unordered
 * containers would miss them.
 */
#include "quillet/person.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const Person& a, const Person& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.name, b.name) &&
           detail::sameTexts(a.aliases, b.aliases) && detail::sameText(a.note, b.note) &&
           detail::sameText(a.phone, b.phone) && detail::sameText(a.org, b.org) &&
           detail::sameText(a.appleContactId, b.appleContactId);
}

} // namespace quillet

std::size_t std::hash<quillet::Person>::operator()(const quillet::Person& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.name)
        .texts(v.aliases)
        .text(v.note)
        .text(v.phone)
        .text(v.org)
        .text(v.appleContactId)
        .result();
}
