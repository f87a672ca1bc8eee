/*
 * Equality and hash of a GoalMatch over the same five fields; a field read by the hash alone would
 * break lookups in unordered containers.
 */
#include "quillet/goal_match.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const GoalMatch& a, const GoalMatch& b) {
    using detail::sameText;
    return sameText(a.id, b.id) && sameText(a.title, b.title) && a.paletteIdx == b.paletteIdx &&
           sameText(a.colorHex, b.colorHex) && sameText(a.source, b.source);
}

} // namespace quillet

std::size_t std::hash<quillet::GoalMatch>::operator()(const quillet::GoalMatch& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.title)
        .value(v.paletteIdx)
        .text(v.colorHex)
        .text(v.source)
        .result();
}
