#include <string_view>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "fts_match_expression.h"
#include "local_day_function.h"
#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/repository.h"
#include "quillet/text.h"

namespace quillet {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    return joined;
}

// Whether an item belongs on the today list of `today`: notes by their capture day, done items by their completion (else last update) day,
// dated items by their date, the rest by their capture day or their pin.
bool belongsToDay(const Item& item, const std::string& today, const icu::TimeZone& zone) {
    const auto localDay = [&](std::string_view stamp) { return QuilletIDs::utcISOToLocalDate(stamp, zone); };
    if (item.kind == ItemKind::note) return localDay(item.createdAt) == today;
    if (item.status == ItemStatus::done) return localDay(item.completedAt ? *item.completedAt : item.updatedAt) == today;
    if (item.targetDate) return *item.targetDate == today;
    return localDay(item.createdAt) == today || item.isPinned;
}

// The candidates of the today list, found through indexes; a superset of the rows `belongsToDay`
// keeps, so the in-memory test still decides. A parsed stamp begins with its own wall-clock day
// (after any leading blanks), and that day lies within two days of the local day because both
// offsets are under 24 hours; a stamp that does not parse counts only when it begins with today.
// So a stamp counts only if it begins with a day from today-2 to today+2, or begins with a blank:
// ASCII blanks sort before '0', all others after U+0080.
struct TodayCandidates {
    std::string condition;
    std::vector<SQLValue> params;
};

// The name SQL makes the zone from (see quillet_local_day), when it gives this very zone.
std::optional<std::string> sqlZoneId(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    std::string utf8;
    id.toUTF8String(utf8);
    const std::shared_ptr<const icu::TimeZone> named = timeZoneNamed(utf8);
    if (!named || *named == icu::TimeZone::getUnknown() || !named->hasSameRules(zone)) return std::nullopt;
    return utf8;
}

std::optional<TodayCandidates> todayCandidates(const std::string& today, bool showDone,
                                               const std::optional<std::string>& zoneId) {
    const auto ymd = QuilletIDs::parseYMD(today);
    if (!ymd || ymd->year < 2 || ymd->year > 9997) return std::nullopt;
    const auto noon = QuilletIDs::dateFromYMD(ymd->year, ymd->month, ymd->day);
    // Only a well-formed day can be compared as text; anything else keeps the full scan.
    if (!noon || QuilletIDs::ymdString(*noon) != today) return std::nullopt;
    const std::string from = QuilletIDs::ymdString(QuilletIDs::addDays(-2, *noon));
    const std::string until = QuilletIDs::ymdString(QuilletIDs::addDays(3, *noon));
    const std::string beyondAscii = "\xC2\x80";
    // Where SQL can read a capture stamp's local day as the day test does, it is tested on the
    // index: only the rows captured that day are read (else every row of the five days around it).
    const std::string capturedToday = zoneId ? std::string(" AND ") + localDayFunction + "(created_at, ?) = ?" : "";
    const auto capturedParams = [&](std::vector<SQLValue>& params) {
        if (zoneId) params.insert(params.end(), {*zoneId, today});
    };

    TodayCandidates candidates;
    // Each part names its index: with statistics the planner would otherwise scan the whole
    // table for the short ranges of blank-led stamps. Pins place only undated open tasks.
    candidates.condition = R"SQL(i.rowid IN (
        SELECT rowid FROM items INDEXED BY ix_items_created_at
            WHERE deleted_at IS NULL AND created_at >= ? AND created_at < ?)SQL" + capturedToday + R"SQL(
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_created_at
            WHERE deleted_at IS NULL AND created_at < '0')SQL" + capturedToday + R"SQL(
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_created_at
            WHERE deleted_at IS NULL AND created_at >= ?)SQL" + capturedToday + R"SQL(
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_target_date
            WHERE deleted_at IS NULL AND target_date = ?
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_pinned_undated
            WHERE deleted_at IS NULL AND is_pinned != 0 AND target_date IS NULL AND kind IS NOT 'note'
                AND status IS NOT 'done')SQL";
    candidates.params = {from, until};
    capturedParams(candidates.params);
    capturedParams(candidates.params);
    candidates.params.emplace_back(beyondAscii);
    capturedParams(candidates.params);
    candidates.params.emplace_back(today);
    if (showDone) {
        candidates.condition += R"SQL(
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_done_day WHERE deleted_at IS NULL AND status = 'done'
            AND COALESCE(completed_at, updated_at) >= ? AND COALESCE(completed_at, updated_at) < ?
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_done_day WHERE deleted_at IS NULL AND status = 'done'
            AND COALESCE(completed_at, updated_at) < '0'
        UNION ALL SELECT rowid FROM items INDEXED BY ix_items_done_day WHERE deleted_at IS NULL AND status = 'done'
            AND COALESCE(completed_at, updated_at) >= ?)SQL";
        candidates.params.insert(candidates.params.end(), {from, until, beyondAscii});
    }
    candidates.condition += ")";
    return candidates;
}

// The rows of one list: its joins, conditions and their parameters, and the in-memory day test
// of the today list.
struct ListSelection {
    std::vector<std::string> joins;
    std::vector<std::string> conditions;
    std::vector<SQLValue> params;
    bool dayTest = false;
};

// `candidatesZone`: the repository's zone, when the today list's rows are first narrowed
// through indexes (whole lists); null for a test of one item, which needs no narrowing.
ListSelection listSelection(PillFilter pillFilter, const std::optional<std::string>& goalId,
                            GoalSubFilter goalSubFilter, const std::string& searchQuery, bool showDone,
                            const std::string& today, const icu::TimeZone* candidatesZone) {
    ListSelection s;
    s.joins = {"LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL"};
    s.conditions = {"i.deleted_at IS NULL"};
    auto& joins = s.joins;
    auto& conditions = s.conditions;
    auto& params = s.params;

    const std::string search = text::trimWhitespaceAndNewlines(searchQuery);
    const bool searching = !search.empty();
    if (searching) {
        std::string expression = ftsMatchExpression(search);
        if (!expression.empty()) {
            joins.emplace_back("JOIN items_fts f ON f.item_id = i.id");
            conditions.emplace_back("items_fts MATCH ?");
            params.emplace_back(std::move(expression));
        }
    }

    if (goalId && !goalId->empty()) {
        joins.emplace_back("JOIN item_goals igf ON igf.item_id = i.id AND igf.deleted_at IS NULL");
        conditions.emplace_back("igf.goal_id = ?");
        params.emplace_back(*goalId);
        switch (goalSubFilter) {
        case GoalSubFilter::all:
            conditions.emplace_back("i.status != 'archived'");
            if (!showDone && !searching) conditions.emplace_back("i.status != 'done'");
            break;
        case GoalSubFilter::task:
            conditions.emplace_back("i.kind = 'task' AND i.status IN ('todo', 'waiting')");
            break;
        case GoalSubFilter::note:
            conditions.emplace_back("i.kind = 'note' AND i.status != 'archived'");
            break;
        case GoalSubFilter::waiting:
            conditions.emplace_back("i.status = 'waiting'");
            break;
        case GoalSubFilter::done:
            conditions.emplace_back("i.status = 'done'");
            break;
        }
    } else if (searching) {
        conditions.emplace_back("i.status != 'archived'");
    } else {
        const std::string statuses = showDone ? "('todo', 'waiting', 'done')" : "('todo', 'waiting')";
        switch (pillFilter) {
        case PillFilter::today:
            conditions.emplace_back("i.status IN " + statuses);
            if (!goalId && candidatesZone) {
                if (auto found = todayCandidates(today, showDone, sqlZoneId(*candidatesZone))) {
                    conditions.push_back(std::move(found->condition));
                    params.insert(params.end(), found->params.begin(), found->params.end());
                }
            }
            break;
        case PillFilter::all:
            conditions.emplace_back("i.status != 'archived'");
            if (!showDone) conditions.emplace_back("i.status != 'done'");
            break;
        case PillFilter::task:
            conditions.emplace_back("i.kind = 'task' AND i.status IN " + statuses);
            break;
        case PillFilter::note:
            conditions.emplace_back("i.kind = 'note' AND i.status != 'archived'");
            break;
        case PillFilter::waiting:
            conditions.emplace_back("i.status = 'waiting'");
            break;
        case PillFilter::done:
            conditions.emplace_back("i.status = 'done'");
            break;
        case PillFilter::archived:
            conditions.emplace_back("i.status = 'archived'");
            break;
        }
    }
    s.dayTest = !goalId && !searching && pillFilter == PillFilter::today;
    return s;
}

// The lists' order. The rowid comes last so that equal items keep one order in every read of the
// list, whole or cut; the order index ends with it too.
constexpr const char* listOrder = R"SQL(
    ORDER BY
        CASE i.status WHEN 'done' THEN 1 ELSE 0 END ASC,
        i.is_pinned DESC,
        CASE i.priority WHEN 'urgent' THEN 0 WHEN 'high' THEN 1 ELSE 2 END ASC,
        i.created_at DESC,
        i.rowid ASC)SQL";

// The rowids of a list's first `perKind` tasks and first `perKind` notes (a list without the
// in-memory day test), as one statement.
struct HeadRows {
    std::string sql;
    std::vector<SQLValue> params;
};

HeadRows headRows(const ListSelection& s, std::size_t perKind) {
    const std::vector<std::string> joins(s.joins.begin() + 1, s.joins.end());
    // Without joins the list's order index is walked from its start, reading rows only until each
    // kind has enough (the planner would rather sort every row of the kind).
    const std::string kindHead = std::string("SELECT rowid FROM (SELECT ") + (joins.empty() ? "" : "DISTINCT ") +
                                 "i.rowid, i.status, i.is_pinned, i.priority, i.created_at FROM items i " +
                                 (joins.empty() ? "INDEXED BY ix_items_list_order " : "") + join(joins, " ") +
                                 " WHERE " + join(s.conditions, " AND ") + " AND i.kind = ?" + listOrder +
                                 " LIMIT ?)";
    HeadRows head{kindHead + " UNION ALL " + kindHead, {}};
    for (const char* kind : {"task", "note"}) {
        head.params.insert(head.params.end(), s.params.begin(), s.params.end());
        head.params.emplace_back(std::string(kind));
        head.params.emplace_back(static_cast<std::int64_t>(perKind));
    }
    return head;
}

} // namespace

std::vector<Item> QuilletRepository::queryItems(PillFilter pillFilter,
                                                const std::optional<std::string>& goalId,
                                                GoalSubFilter goalSubFilter, const std::string& searchQuery,
                                                bool showDone, const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    const ListSelection s = listSelection(pillFilter, goalId, goalSubFilter, searchQuery, showDone, today,
                                          timeZone().get());

    // Only the full-text and goal joins could repeat an item; without them DISTINCT would just
    // sort whole rows (bodies included) a second time.
    const bool repeatable = s.joins.size() > 1;
    const std::string sql = std::string(repeatable ? "    SELECT DISTINCT" : "    SELECT") +
                            R"SQL( i.*, c.name AS category_name
    FROM items i
    )SQL" + join(s.joins, " ") +
                            R"SQL(
    WHERE )SQL" + join(s.conditions, " AND ") + listOrder;

    std::vector<Item> items;
    if (s.dayTest) {
        // The day test reads only the columns that place an item: only those are ordered and
        // tested, and only the kept items are read whole (ordering whole rows would carry every
        // candidate's body through the sort).
        const std::string placeSql = "SELECT i.id, i.kind, i.status, i.target_date, i.is_pinned, "
                                     "i.completed_at, i.created_at, i.updated_at FROM items i WHERE " +
                                     join(s.conditions, " AND ") + listOrder;
        items = readKeptItems(placeSql, s.params, [&today, zone = timeZone()](const Item& item) {
            return belongsToDay(item, today, *zone);
        });
    } else {
        items = readItems(sql, s.params);
    }
    hydrateLinks(items);
    return items;
}

std::int64_t QuilletRepository::countItems(PillFilter pillFilter, const std::optional<std::string>& goalId,
                                           GoalSubFilter goalSubFilter, const std::string& searchQuery,
                                           bool showDone, const std::optional<std::string>& todayISO) {
    const bool noGoal = !goalId || goalId->empty();
    if (noGoal && text::trimWhitespaceAndNewlines(searchQuery).empty() &&
        (pillFilter == PillFilter::waiting || pillFilter == PillFilter::done || pillFilter == PillFilter::archived)) {
        // The live items of one status: the tallies of that status, not the items.
        const std::optional<SQLRow> row =
            db_->queryOne(R"SQL(SELECT COALESCE(SUM(n), 0) AS n FROM item_tallies WHERE status = ?)SQL",
                          {std::string(rawValue(pillFilter == PillFilter::waiting ? ItemStatus::waiting
                                                : pillFilter == PillFilter::done  ? ItemStatus::done
                                                                                  : ItemStatus::archived))});
        return row ? row->intOrZero("n") : 0;
    }
    const std::string today = todayOr(todayISO);
    const ListSelection s = listSelection(pillFilter, goalId, goalSubFilter, searchQuery, showDone, today,
                                          timeZone().get());
    // The categories join never repeats an item, and no condition reads it.
    std::vector<std::string> joins(s.joins.begin() + 1, s.joins.end());
    const std::string from = " FROM items i " + join(joins, " ") + " WHERE " + join(s.conditions, " AND ");
    if (s.dayTest) {
        // The day test decides in memory; only the columns that place an item are read.
        const std::shared_ptr<const icu::TimeZone> zone = timeZone();
        std::int64_t count = 0;
        for (const SQLRow& row : db_->query(
                 "SELECT i.kind, i.status, i.target_date, i.created_at, i.updated_at, i.completed_at, i.is_pinned" +
                     from,
                 s.params)) {
            Item item;
            item.kind = row.stringOrEmpty("kind") == "note" ? ItemKind::note : ItemKind::task;
            item.status = row.stringOrEmpty("status") == "done" ? ItemStatus::done : ItemStatus::todo;
            item.targetDate = row.string("target_date");
            item.createdAt = row.stringOrEmpty("created_at");
            item.updatedAt = row.stringOrEmpty("updated_at");
            item.completedAt = row.string("completed_at");
            item.isPinned = row.intOrZero("is_pinned") != 0;
            if (belongsToDay(item, today, *zone)) ++count;
        }
        return count;
    }
    const bool repeatable = !joins.empty();
    const std::string sql = repeatable ? "SELECT COUNT(*) AS n FROM (SELECT DISTINCT i.id" + from + ")"
                                       : "SELECT COUNT(*) AS n" + from;
    const std::optional<SQLRow> row = db_->queryOne(sql, s.params);
    return row ? row->intOrZero("n") : 0;
}

// Above this many full-text matches a limited search walks the list order instead of ordering
// the matches.
constexpr std::int64_t manySearchMatches = 1000;

std::vector<Item> QuilletRepository::searchItems(const std::string& searchQuery, const std::optional<ItemKind>& kind,
                                                 std::size_t limit) {
    if (limit == 0) return {};
    // The selection of queryItems' search (or, with nothing to search for, of every item that is
    // not archived). Matches are found through the keys of the full-text rows, which spares
    // reading each match's text. Only the ids are ordered; then only those items are read whole.
    std::vector<std::string> conditions{"i.deleted_at IS NULL", "i.status != 'archived'"};
    std::vector<SQLValue> params;
    const std::string search = text::trimWhitespaceAndNewlines(searchQuery);
    if (std::string expression = search.empty() ? std::string() : ftsMatchExpression(search); !expression.empty()) {
        // Many matches: the items are walked in list order (its index) until enough match, instead
        // of ordering every match; "+" keeps the planner off the id index for that. Few matches
        // are cheaper to order.
        const std::optional<SQLRow> matches =
            db_->queryOne("SELECT COUNT(*) AS n FROM items_fts WHERE items_fts MATCH ?", {expression});
        const bool many = matches && matches->intOrZero("n") > manySearchMatches;
        conditions.emplace_back(std::string(many ? "+i.id" : "i.id") +
                                " IN (SELECT k.item_id FROM items_fts f JOIN items_fts_keys k ON k.fts_rowid = f.rowid "
                                "WHERE items_fts MATCH ?)");
        params.emplace_back(std::move(expression));
    }
    if (kind) {
        conditions.emplace_back("i.kind = ?");
        params.emplace_back(std::string(rawValue(*kind)));
    }
    params.emplace_back(limit > std::size_t(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(limit));
    // Equal keys keep the order the items were stored in, as the whole search has them.
    const std::string sql = "SELECT i.id FROM items i WHERE " + join(conditions, " AND ") + listOrder + " LIMIT ?";
    std::vector<std::string> ids;
    for (const SQLRow& row : db_->query(sql, params)) ids.push_back(row.stringOrEmpty("id"));
    if (ids.empty()) return {};

    std::vector<Item> items = readItemsInOrder(ids);
    hydrateLinks(items);
    return items;
}

std::vector<Item> QuilletRepository::queryItemsHead(PillFilter pillFilter,
                                                    const std::optional<std::string>& goalId,
                                                    GoalSubFilter goalSubFilter, const std::string& searchQuery,
                                                    bool showDone, std::size_t perKind,
                                                    const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    const ListSelection s = listSelection(pillFilter, goalId, goalSubFilter, searchQuery, showDone, today,
                                          timeZone().get());
    if (s.dayTest) {
        // The day test decides in memory, after any limit: the whole list, cut here.
        std::vector<Item> items = queryItems(pillFilter, goalId, goalSubFilter, searchQuery, showDone, todayISO);
        std::size_t tasks = 0, notes = 0;
        std::erase_if(items, [&](const Item& item) {
            return ++(item.kind == ItemKind::note ? notes : tasks) > perKind;
        });
        return items;
    }
    // Each kind's first rows found in the list's order (through its index where the planner can),
    // then only those read whole.
    const HeadRows head = headRows(s, perKind);
    const std::string sql = R"SQL(SELECT i.*, c.name AS category_name
    FROM items i LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL
    WHERE i.rowid IN ()SQL" + head.sql + ")" + listOrder;
    std::vector<Item> items = readItems(sql, head.params);
    hydrateLinks(items);
    return items;
}

std::vector<std::string> QuilletRepository::queryItemsHeadIds(PillFilter pillFilter,
                                                              const std::optional<std::string>& goalId,
                                                              GoalSubFilter goalSubFilter,
                                                              const std::string& searchQuery, bool showDone,
                                                              std::size_t perKind,
                                                              const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    const ListSelection s = listSelection(pillFilter, goalId, goalSubFilter, searchQuery, showDone, today,
                                          timeZone().get());
    std::vector<std::string> ids;
    if (s.dayTest) {
        for (const Item& item :
             queryItemsHead(pillFilter, goalId, goalSubFilter, searchQuery, showDone, perKind, todayISO))
            ids.push_back(item.id);
        return ids;
    }
    const HeadRows head = headRows(s, perKind);
    for (const SQLRow& row :
         db_->query("SELECT i.id FROM items i WHERE i.rowid IN (" + head.sql + ")" + listOrder, head.params))
        ids.push_back(row.stringOrEmpty("id"));
    return ids;
}

bool QuilletRepository::isItemOnList(const std::string& id, PillFilter pillFilter,
                                     const std::optional<std::string>& goalId, GoalSubFilter goalSubFilter,
                                     const std::string& searchQuery, bool showDone,
                                     const std::optional<std::string>& todayISO) {
    const std::string today = todayOr(todayISO);
    ListSelection s = listSelection(pillFilter, goalId, goalSubFilter, searchQuery, showDone, today, nullptr);
    s.conditions.emplace_back("i.id = ?");
    s.params.emplace_back(id);
    const std::string sql = "SELECT i.*, c.name AS category_name FROM items i " + join(s.joins, " ") + " WHERE " +
                            join(s.conditions, " AND ") + " LIMIT 1";
    std::function<bool(const Item&)> keep;
    if (s.dayTest)
        keep = [&today, zone = timeZone()](const Item& item) { return belongsToDay(item, today, *zone); };
    return !readItems(sql, s.params, keep).empty();
}

bool QuilletRepository::itemPrecedes(const std::string& first, const std::string& second) {
    if (first == second) return false;
    const std::vector<SQLRow> rows =
        db_->query(std::string("SELECT i.id FROM items i WHERE i.id IN (?, ?)") + listOrder, {first, second});
    return rows.size() == 2 && rows[0].stringOrEmpty("id") == first;
}

} // namespace quillet
