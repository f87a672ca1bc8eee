/*
 * Counts an item's finished subtasks, picks the day it belongs to, and gives items value equality
 * with a matching hash. Equality and hash cover the same fields, so a field added to one belongs
 * in the other, or equal items could land in different buckets of a hash container.
 */
#include "quillet/item.h"

#include <algorithm>

#include "quillet/ids.h"
#include "quillet/text.h"
#include "value_hash.h"

namespace quillet {

std::int64_t Item::subtasksDone() const {
    return std::count_if(subtasks.begin(), subtasks.end(), [](const Subtask& s) { return s.isDone; });
}

// The target date wins over the creation time. A target such as "2024-03-05T10:00" is cut to
// "2024-03-05" without any zone conversion; an empty target counts as none.
std::string Item::effectiveDateISO(const icu::TimeZone& timeZone) const {
    if (targetDate && !targetDate->empty()) return text::graphemePrefix(*targetDate, 10);
    if (createdAt.empty()) return "";
    // The creation stamp is an instant, so its day depends on the zone: 23:30 UTC already falls on
    // the next day two hours east.
    if (const auto created = QuilletIDs::parseISOTimestamp(createdAt))
        return QuilletIDs::localTodayISO(*created, timeZone);
    // A stamp that does not parse still yields its first ten graphemes, so the result is not
    // guaranteed to be a date.
    return text::graphemePrefix(createdAt, 10);
}

bool operator==(const Item& a, const Item& b) {
    using detail::sameText;
    return sameText(a.id, b.id) && a.kind == b.kind && sameText(a.title, b.title) &&
           sameText(a.rawText, b.rawText) && sameText(a.bodyMd, b.bodyMd) && a.status == b.status &&
           a.priority == b.priority && sameText(a.targetDate, b.targetDate) &&
           sameText(a.targetTime, b.targetTime) && sameText(a.categoryId, b.categoryId) &&
           sameText(a.categoryName, b.categoryName) && a.isPinned == b.isPinned &&
           sameText(a.completedAt, b.completedAt) && sameText(a.workspaceRel, b.workspaceRel) &&
           sameText(a.createdAt, b.createdAt) && sameText(a.updatedAt, b.updatedAt) &&
           a.serverSeq == b.serverSeq && a.goals == b.goals && a.people == b.people &&
           a.subtasks == b.subtasks && a.attachments == b.attachments && a.locations == b.locations &&
           detail::sameTexts(a.links, b.links);
}

} // namespace quillet

std::size_t std::hash<quillet::Item>::operator()(const quillet::Item& v) const {
    return quillet::detail::ValueHasher()
        .text(v.id)
        .value(v.kind)
        .text(v.title)
        .text(v.rawText)
        .text(v.bodyMd)
        .value(v.status)
        .value(v.priority)
        .text(v.targetDate)
        .text(v.targetTime)
        .text(v.categoryId)
        .text(v.categoryName)
        .value(v.isPinned)
        .text(v.completedAt)
        .text(v.workspaceRel)
        .text(v.createdAt)
        .text(v.updatedAt)
        .value(v.serverSeq)
        .values(v.goals)
        .values(v.people)
        .values(v.subtasks)
        .values(v.attachments)
        .values(v.locations)
        .texts(v.links)
        .result();
}
