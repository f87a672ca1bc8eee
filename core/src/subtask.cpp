/*
 * Compares and hashes subtasks over the same five fields; the hash must not take in a field the
 * comparison ignores, or equal subtasks could hash differently.
 */
#include "quillet/subtask.h"

#include "value_hash.h"

namespace quillet {

bool operator==(const Subtask& a, const Subtask& b) {
    return detail::sameText(a.id, b.id) && detail::sameText(a.itemId, b.itemId) &&
           detail::sameText(a.title, b.title) && a.isDone == b.isDone && a.sortOrder == b.sortOrder;
}

} // namespace quillet

std::size_t std::hash<quillet::Subtask>::operator()(const quillet::Subtask& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .text(v.itemId)
        .text(v.title)
        .value(v.isDone)
        .value(v.sortOrder)
        .result();
}
