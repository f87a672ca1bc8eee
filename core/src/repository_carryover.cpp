#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"

namespace quillet {

std::string QuilletRepository::todayOr(const std::optional<std::string>& todayISO) const {
    return todayISO ? *todayISO : QuilletIDs::localTodayISO(clock_.now(), *timeZone());
}

std::int64_t QuilletRepository::countDoneToday(const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    const std::shared_ptr<const icu::TimeZone> zone = timeZone();
    std::int64_t count = 0;
    for (
        const SQLRow& row : db_->query(
            R"SQL(SELECT completed_at, updated_at FROM items WHERE deleted_at IS NULL AND kind = 'task' AND status = 'done')SQL")) {
        const std::optional<std::string> completedAt = row.string("completed_at");
        const std::string stamp = completedAt ? *completedAt : row.stringOrEmpty("updated_at");
        if (QuilletIDs::utcISOToLocalDate(stamp, *zone) == today) ++count;
    }
    return count;
}

std::vector<Item> QuilletRepository::getCarryoverTasks(const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    std::vector<Item> items = readItems(R"SQL(SELECT i.*, c.name AS category_name
FROM items i
LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL
WHERE i.deleted_at IS NULL
  AND i.kind = 'task'
  AND i.status IN ('todo', 'waiting')
  AND i.target_date IS NOT NULL
  AND i.target_date < ?
ORDER BY i.target_date DESC, i.created_at DESC)SQL",
                                        {today});
    hydrateLinks(items);
    return items;
}

void QuilletRepository::bringCarryoverToToday(const std::vector<std::string>& ids,
                                              const std::optional<std::string>& todayISO) {
    // One day for the whole list, even when midnight passes during the loop.
    const std::string today = todayOr(todayISO);
    for (const std::string& id : ids)
        updateItem(id, ItemPatch{.targetDate = today});
}

void QuilletRepository::parkCarryoverToBacklog(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        updateItem(id, ItemPatch{.targetDate = PatchField<std::string>::null()});
}

} // namespace quillet
