/*
 * Equality and hash of a GoalSummary over the same four fields; the hash must not read a field
 * that equality ignores.
 */
#include "quillet/goal_summary.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const GoalSummary& a, const GoalSummary& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.title, b.title) &&
           a.paletteIdx == b.paletteIdx && detail::sameText(a.colorHex, b.colorHex);
}

} // namespace quillet

std::size_t std::hash<quillet::GoalSummary>::operator()(const quillet::GoalSummary& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.title)
        .value(v.paletteIdx)
        .text(v.colorHex)
        .result();
}
