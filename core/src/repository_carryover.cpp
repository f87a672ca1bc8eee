#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"

namespace quillet {

std::string QuilletRepository::todayOr(const std::optional<std::string>& todayISO) const {
    return todayISO ? *todayISO : QuilletIDs::localTodayISO(clock_.now(), *timeZone());
}

namespace {

// The completion stamps that can fall on `today`, found through the index of done items: a
// parsed stamp begins with its own wall-clock day, within two days of the local day, and one that
// does not parse counts only when it begins with today. So only stamps beginning with a day from
// today-2 to today+2, or with a blank (before '0') or a non-ASCII letter (from U+0080), can count.
// None for a day that is not well formed: then every done task is read.
std::optional<std::pair<std::string, std::vector<SQLValue>>> doneTodayCandidates(const std::string& today) {
    const auto ymd = QuilletIDs::parseYMD(today);
    if (!ymd || ymd->year < 2 || ymd->year > 9997) return std::nullopt;
    const auto noon = QuilletIDs::dateFromYMD(ymd->year, ymd->month, ymd->day);
    if (!noon || QuilletIDs::ymdString(*noon) != today) return std::nullopt;
    const std::string from = QuilletIDs::ymdString(QuilletIDs::addDays(-2, *noon));
    const std::string until = QuilletIDs::ymdString(QuilletIDs::addDays(3, *noon));
    const std::string part = R"SQL(SELECT completed_at, updated_at FROM items INDEXED BY ix_items_done_day
    WHERE deleted_at IS NULL AND status = 'done' AND kind = 'task' AND )SQL";
    return std::make_pair(part + "COALESCE(completed_at, updated_at) >= ? AND COALESCE(completed_at, updated_at) < ?" +
                              "\nUNION ALL " + part + "COALESCE(completed_at, updated_at) < '0'" +
                              "\nUNION ALL " + part + "COALESCE(completed_at, updated_at) >= ?",
                          std::vector<SQLValue>{from, until, "\xC2\x80"});
}

} // namespace

std::int64_t QuilletRepository::countDoneToday(const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    const std::shared_ptr<const icu::TimeZone> zone = timeZone();
    auto candidates = doneTodayCandidates(today);
    if (!candidates)
        candidates.emplace(
            R"SQL(SELECT completed_at, updated_at FROM items WHERE deleted_at IS NULL AND kind = 'task' AND status = 'done')SQL",
            std::vector<SQLValue>{});
    std::int64_t count = 0;
    for (const SQLRow& row : db_->query(candidates->first, candidates->second)) {
        const std::optional<std::string> completedAt = row.string("completed_at");
        const std::string stamp = completedAt ? *completedAt : row.stringOrEmpty("updated_at");
        if (QuilletIDs::utcISOToLocalDate(stamp, *zone) == today) ++count;
    }
    return count;
}

std::int64_t QuilletRepository::countCarryoverTasks(const std::optional<std::string>& todayISO) {
    // The tallies of open tasks by day, not the tasks themselves.
    const std::optional<SQLRow> row = db_->queryOne(R"SQL(SELECT COALESCE(SUM(n), 0) AS n
FROM item_tallies
WHERE status IN ('todo', 'waiting') AND kind = 'task' AND dated = 1 AND day < ?)SQL",
                                                    {todayOr(todayISO)});
    return row ? row->intOrZero("n") : 0;
}

std::vector<Item> QuilletRepository::getCarryoverTasks(const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    // Through the index of open tasks by day: the planner would rather read every open task.
    std::vector<Item> items = readItems(R"SQL(SELECT i.*, c.name AS category_name
FROM items i INDEXED BY ix_items_carryover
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
