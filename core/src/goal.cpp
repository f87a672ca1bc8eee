/*
 * Equality and hash of a Goal, both built from the same twelve fields. They must stay in step: a
 * field that only the hash reads would let two equal goals hash differently, and unordered
 * containers would then miss them.
 */
#include "quillet/goal.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const Goal& a, const Goal& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.title, b.title) &&
           detail::sameText(a.descriptionMd, b.descriptionMd) && a.paletteIdx == b.paletteIdx &&
           detail::sameText(a.colorHex, b.colorHex) && detail::sameTexts(a.keywords, b.keywords) &&
           detail::sameText(a.status, b.status) && a.sortOrder == b.sortOrder && a.openTasks == b.openTasks &&
           a.waitingTasks == b.waitingTasks && a.doneTasks == b.doneTasks && a.noteCount == b.noteCount;
}

} // namespace quillet

// The texts go through the hasher that sits beside sameText in value_hash.h, to match operator==.
std::size_t std::hash<quillet::Goal>::operator()(const quillet::Goal& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.title)
        .text(v.descriptionMd)
        .value(v.paletteIdx)
        .text(v.colorHex)
        .texts(v.keywords)
        .text(v.status)
        .value(v.sortOrder)
        .value(v.openTasks)
        .value(v.waitingTasks)
        .value(v.doneTasks)
        .value(v.noteCount)
        .result();
}
