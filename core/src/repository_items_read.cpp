// Reading items: rows become complete Items with their goals, people, subtasks, attachments,
// places and links, using one statement per kind of link for a whole list of items.

#include "quillet/repository.h"

#include "quillet/canvas_formatter.h"
#include "quillet/records.h"
#include "quillet/text.h"
#include "sql_step_row.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillet {
namespace {

// Positions of an item row's columns, found once per statement run (`i.*` has the columns in the
// file's own order, which migrations extend).
struct ItemColumns {
    explicit ItemColumns(const SQLStepRow& row)
        : id(row.column("id")), kind(row.column("kind")), title(row.column("title")),
          rawText(row.column("raw_text")), bodyMd(row.column("body_md")), status(row.column("status")),
          priority(row.column("priority")), targetDate(row.column("target_date")),
          targetTime(row.column("target_time")), categoryId(row.column("category_id")),
          categoryName(row.column("category_name")), isPinned(row.column("is_pinned")),
          completedAt(row.column("completed_at")), workspaceRel(row.column("workspace_rel")),
          createdAt(row.column("created_at")), updatedAt(row.column("updated_at")),
          serverSeq(row.column("server_seq")) {}

    int id, kind, title, rawText, bodyMd, status, priority, targetDate, targetTime, categoryId, categoryName,
        isPinned, completedAt, workspaceRel, createdAt, updatedAt, serverSeq;
};

ItemKind kindFromText(std::string_view kind) {
    return kind == "note" ? ItemKind::note : ItemKind::task;
}

ItemStatus statusFromText(std::string_view status) {
    if (status == "waiting") return ItemStatus::waiting;
    if (status == "done") return ItemStatus::done;
    if (status == "archived") return ItemStatus::archived;
    return ItemStatus::todo;
}

ItemPriority priorityFromText(std::string_view priority) {
    if (priority == "high") return ItemPriority::high;
    if (priority == "urgent") return ItemPriority::urgent;
    return ItemPriority::normal;
}

// The columns that decide which list an item belongs on.
Item itemHeadFromRow(const SQLStepRow& row, const ItemColumns& c) {
    std::string scratch;
    Item item;
    item.kind = kindFromText(row.textView(c.kind, scratch));
    item.status = statusFromText(row.textView(c.status, scratch));
    item.targetDate = row.string(c.targetDate);
    item.isPinned = row.bool_(c.isPinned);
    item.completedAt = row.string(c.completedAt);
    item.createdAt = row.stringOrEmpty(c.createdAt);
    item.updatedAt = row.stringOrEmpty(c.updatedAt);
    return item;
}

// The rest of the item's own columns; its links come later.
void completeFromRow(Item& item, const SQLStepRow& row, const ItemColumns& c) {
    std::string scratch;
    item.id = row.stringOrEmpty(c.id);
    item.title = row.stringOrEmpty(c.title);
    item.rawText = row.stringOrEmpty(c.rawText);
    item.bodyMd = row.stringOrEmpty(c.bodyMd);
    item.priority = priorityFromText(row.textView(c.priority, scratch));
    item.targetTime = row.string(c.targetTime);
    item.categoryId = row.string(c.categoryId);
    item.categoryName = row.string(c.categoryName);
    item.workspaceRel = row.stringOrEmpty(c.workspaceRel);
    item.serverSeq = row.int_(c.serverSeq).value_or(0);
}

std::string placeholders(std::size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(',');
        out.push_back('?');
    }
    return out;
}

struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Whether the item's raw text or body holds `part`.
bool textsHold(const Item& item, std::string_view part) {
    return item.rawText.find(part) != std::string::npos || item.bodyMd.find(part) != std::string::npos;
}

// Where each item of a list sits, by id (views into the items, which must not move meanwhile).
// A repeated id gets the lists of its first row.
class ItemIndex {
public:
    explicit ItemIndex(const std::vector<Item>& items) {
        positions_.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!positions_.emplace(items[i].id, i).second) repeats_.emplace_back(i, positions_[items[i].id]);
    }

    // The position of the item a link row names, or nullptr when the row is not for this list.
    const std::size_t* find(std::string_view itemId) const {
        const auto found = positions_.find(itemId);
        return found == positions_.end() ? nullptr : &found->second;
    }

    // Repeated rows: (position, position of the first row with that id).
    const std::vector<std::pair<std::size_t, std::size_t>>& repeats() const { return repeats_; }

private:
    std::unordered_map<std::string_view, std::size_t, ViewHash, std::equal_to<>> positions_;
    std::vector<std::pair<std::size_t, std::size_t>> repeats_;
};

// A link table is read whole and filtered here when the list holds this many items and at least
// a quarter of the table's rows: binding and looking up that many ids costs more than the rows of
// items not in the list. A shorter list looks its ids up, a bounded number per statement.
constexpr std::size_t wholeTableFrom = 512;
constexpr std::size_t idsPerStatement = 4096;

bool readsWholeTables(std::size_t listed, std::int64_t tableRows) {
    return listed >= wholeTableFrom && std::int64_t(listed) * 4 >= tableRows;
}

// The WHERE parts choosing the link rows of the listed items, each with its parameters: one
// empty part for a whole table.
struct LinkFilter {
    struct Part {
        std::string condition; // " AND item_id IN (...)" or ""
        std::vector<SQLValue> params;
    };
    std::vector<Part> parts;
};

LinkFilter linkFilter(const std::vector<Item>& items, bool wholeTables) {
    if (wholeTables) return {{LinkFilter::Part{}}};
    LinkFilter filter;
    for (std::size_t from = 0; from < items.size(); from += idsPerStatement) {
        const std::size_t count = std::min(idsPerStatement, items.size() - from);
        LinkFilter::Part part;
        part.condition = " AND item_id IN (" + placeholders(count) + ")";
        part.params.reserve(count);
        for (std::size_t i = from; i < from + count; ++i)
            part.params.emplace_back(items[i].id);
        filter.parts.push_back(std::move(part));
    }
    return filter;
}

} // namespace

std::optional<Item> QuilletRepository::getItem(const std::string& id) {
    auto items = readItems(R"sql(SELECT i.*, c.name AS category_name
FROM items i
LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL
WHERE i.id = ? AND i.deleted_at IS NULL)sql",
                           {id});
    if (items.empty()) return std::nullopt;
    hydrateLinks(items);
    return std::move(items.front());
}

std::optional<std::string> QuilletRepository::findLiveItemWithText(const std::optional<std::string>& title,
                                                                   const std::optional<std::string>& rawText,
                                                                   const std::optional<std::string>& bodyMd) {
    const auto value = [](const std::optional<std::string>& text) {
        return text ? SQLValue(*text) : SQLValue::null();
    };
    const std::optional<SQLRow> row = db_->queryOne(R"sql(SELECT id FROM items
WHERE deleted_at IS NULL AND (?1 IS NULL OR title = ?1) AND (?2 IS NULL OR raw_text = ?2)
  AND (?3 IS NULL OR body_md = ?3)
LIMIT 1)sql",
                                                    {value(title), value(rawText), value(bodyMd)});
    if (!row) return std::nullopt;
    return row->string("id");
}

std::vector<Item> QuilletRepository::readItems(const std::string& sql, const std::vector<SQLValue>& params,
                                               const std::function<bool(const Item&)>& keep) {
    std::vector<Item> items;
    std::optional<ItemColumns> columns;
    db_->forEachRow(sql, params, [&](const SQLStepRow& row) {
        if (!columns) columns.emplace(row);
        Item item = itemHeadFromRow(row, *columns);
        if (keep && !keep(item)) return;
        completeFromRow(item, row, *columns);
        items.push_back(std::move(item));
    });
    return items;
}

std::vector<Item> QuilletRepository::readKeptItems(const std::string& placeSql, const std::vector<SQLValue>& params,
                                                   const std::function<bool(const Item&)>& keep) {
    std::vector<std::string> kept;
    std::optional<ItemColumns> columns;
    db_->forEachRow(placeSql, params, [&](const SQLStepRow& row) {
        if (!columns) columns.emplace(row);
        if (keep(itemHeadFromRow(row, *columns))) kept.push_back(row.stringOrEmpty(columns->id));
    });
    return readItemsInOrder(kept);
}

std::vector<Item> QuilletRepository::readItemsInOrder(const std::vector<std::string>& ids) {
    std::unordered_map<std::string, Item> read;
    read.reserve(ids.size());
    for (std::size_t from = 0; from < ids.size(); from += idsPerStatement) {
        const std::size_t count = std::min(idsPerStatement, ids.size() - from);
        std::vector<SQLValue> params(ids.begin() + std::ptrdiff_t(from), ids.begin() + std::ptrdiff_t(from + count));
        for (Item& item : readItems("SELECT i.*, c.name AS category_name FROM items i "
                                    "LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL "
                                    "WHERE i.deleted_at IS NULL AND i.id IN (" + placeholders(count) + ")",
                                    params)) {
            std::string id = item.id;
            read.emplace(std::move(id), std::move(item));
        }
    }
    std::vector<Item> items;
    items.reserve(read.size());
    for (const std::string& id : ids)
        if (auto found = read.find(id); found != read.end()) items.push_back(std::move(found->second));
    return items;
}

void QuilletRepository::hydrateLinks(std::vector<Item>& items, const std::vector<Subtask>* written) {
    if (items.empty()) return;
    const ItemIndex index(items);
    bool wholeTables = false;
    if (items.size() >= wholeTableFrom) {
        // The largest rowid stands for the table's size without counting it.
        const std::optional<SQLRow> rows = db_->queryOne("SELECT MAX(rowid) AS n FROM items");
        wholeTables = readsWholeTables(items.size(), rows ? rows->intOrZero("n") : 0);
    }
    const LinkFilter filter = linkFilter(items, wholeTables);
    std::string scratch;
    // Reads the live link rows of the listed items, item id first, and calls `add` with the
    // position of the item each names.
    const auto forEachLink = [&](std::string_view select, std::string_view orderBy, auto&& add) {
        for (const LinkFilter::Part& part : filter.parts) {
            const std::string sql =
                std::string(select) + " WHERE deleted_at IS NULL" + part.condition + std::string(orderBy);
            db_->forEachRow(sql, part.params, [&](const SQLStepRow& row) {
                if (const std::size_t* position = index.find(row.textView(0, scratch))) add(*position, row);
            });
        }
    };

    // Goals: the link rows first, then the goals they name in one read, placed on each item in
    // the goal list's own order.
    struct GoalLinkRow {
        std::size_t position;
        std::string goalId;
    };
    std::vector<GoalLinkRow> goalLinks;
    forEachLink("SELECT item_id, goal_id FROM item_goals", "",
                [&](std::size_t position, const SQLStepRow& row) {
                    goalLinks.push_back({position, row.stringOrEmpty(1)});
                });
    if (!goalLinks.empty()) {
        struct RankedGoal {
            GoalSummary summary;
            std::size_t rank = 0;
        };
        std::unordered_map<std::string, RankedGoal, ViewHash, std::equal_to<>> liveGoals;
        std::string goalSql = "SELECT id, title, palette_idx, color_hex FROM goals WHERE deleted_at IS NULL";
        std::vector<SQLValue> goalIds;
        if (!wholeTables) {
            std::unordered_set<std::string_view> asked;
            for (const GoalLinkRow& link : goalLinks)
                if (asked.insert(link.goalId).second) goalIds.emplace_back(link.goalId);
            if (goalIds.size() <= idsPerStatement)
                goalSql += " AND id IN (" + placeholders(goalIds.size()) + ")";
            else
                goalIds.clear();
        }
        db_->forEachRow(goalSql + " ORDER BY sort_order ASC, created_at ASC, id ASC", goalIds,
                        [&](const SQLStepRow& row) {
                            RankedGoal goal;
                            goal.summary.id = row.stringOrEmpty(0);
                            goal.summary.title = row.stringOrEmpty(1);
                            goal.summary.paletteIdx = row.int_(2).value_or(0);
                            goal.summary.colorHex = row.stringOrEmpty(3);
                            goal.rank = liveGoals.size();
                            liveGoals.emplace(goal.summary.id, std::move(goal));
                        });
        std::vector<std::vector<const RankedGoal*>> linked(items.size());
        for (const GoalLinkRow& link : goalLinks)
            if (const auto goal = liveGoals.find(link.goalId); goal != liveGoals.end())
                linked[link.position].push_back(&goal->second);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto& goals = linked[i];
            if (goals.empty()) continue;
            std::stable_sort(goals.begin(), goals.end(),
                             [](const RankedGoal* a, const RankedGoal* b) { return a->rank < b->rank; });
            items[i].goals.reserve(goals.size());
            for (const RankedGoal* goal : goals)
                items[i].goals.push_back(goal->summary);
        }
    }

    // People: each item's links in the order they were made, then the people its body's tokens
    // name without a link, shown as mentioned. The people all of these name are read once.
    struct PersonLinkRow {
        std::size_t position;
        std::string personId;
        std::string role;
    };
    std::vector<PersonLinkRow> personLinks;
    forEachLink("SELECT item_id, person_id, role FROM item_people", " ORDER BY rowid",
                [&](std::size_t position, const SQLStepRow& row) {
                    personLinks.push_back({position, row.stringOrEmpty(1), row.stringOrEmpty(2)});
                });
    std::vector<std::vector<QuilletCanvasFormatter::PersonTokenRef>> tokens(items.size());
    for (std::size_t r = 0; r < items.size(); ++r)
        // Every token begins "[["; checked here to spare most bodies a copy.
        if (items[r].bodyMd.find("[[") != std::string::npos)
            tokens[r] = QuilletCanvasFormatter::extractPersonTokens({items[r].bodyMd});

    struct LivePerson {
        std::string name;
        std::string phone;
        std::string org;
    };
    std::unordered_map<std::string, LivePerson, ViewHash, std::equal_to<>> livePeople;
    const auto readPerson = [&](const SQLStepRow& row) {
        livePeople.emplace(row.stringOrEmpty(0),
                           LivePerson{row.stringOrEmpty(1), row.stringOrEmpty(2), row.stringOrEmpty(3)});
    };
    const std::string personColumns = "SELECT id, name, phone, org FROM people WHERE deleted_at IS NULL";
    if (wholeTables) {
        db_->forEachRow(personColumns, {}, readPerson);
    } else {
        std::vector<SQLValue> wanted;
        std::unordered_set<std::string_view> asked;
        const auto want = [&](const std::string& id) {
            if (asked.insert(id).second) wanted.emplace_back(id);
        };
        for (const PersonLinkRow& link : personLinks)
            want(link.personId);
        for (const auto& itemTokens : tokens)
            for (const auto& token : itemTokens)
                want(token.id);
        if (wanted.size() > idsPerStatement)
            db_->forEachRow(personColumns, {}, readPerson);
        else if (!wanted.empty())
            db_->forEachRow(personColumns + " AND id IN (" + placeholders(wanted.size()) + ")", wanted,
                            readPerson);
    }

    for (PersonLinkRow& row : personLinks) {
        const auto person = livePeople.find(row.personId);
        if (person == livePeople.end()) continue;
        items[row.position].people.push_back(ItemPersonLink{.id = std::move(row.personId),
                                                            .name = person->second.name,
                                                            .role = std::move(row.role),
                                                            .phone = person->second.phone,
                                                            .org = person->second.org});
    }
    for (std::size_t r = 0; r < items.size(); ++r) {
        if (tokens[r].empty()) continue;
        std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual> seen;
        for (const auto& link : items[r].people)
            seen.insert(link.id);
        for (auto& token : tokens[r]) {
            if (!seen.insert(token.id).second) continue;
            ItemPersonLink link;
            link.role = "mentioned";
            if (auto found = livePeople.find(token.id); found != livePeople.end()) {
                link.name = found->second.name;
                link.phone = found->second.phone;
                link.org = found->second.org;
            } else {
                link.name = std::move(token.name);
            }
            link.id = std::move(token.id);
            items[r].people.push_back(std::move(link));
        }
    }

    if (written) {
        items.front().subtasks = *written;
    } else {
        forEachLink("SELECT item_id, id, title, is_done, sort_order FROM subtasks",
                    " ORDER BY sort_order ASC, id ASC", [&](std::size_t position, const SQLStepRow& row) {
                        Subtask subtask;
                        subtask.id = row.stringOrEmpty(1);
                        subtask.itemId = row.stringOrEmpty(0);
                        subtask.title = row.stringOrEmpty(2);
                        subtask.isDone = row.bool_(3);
                        subtask.sortOrder = row.int_(4).value_or(0);
                        items[position].subtasks.push_back(std::move(subtask));
                    });

        // Attachments stored in one millisecond (one import, a burst of shots) keep the order they
        // were stored in: their ids end in random bits.
        for (const LinkFilter::Part& part : filter.parts)
            for (const SQLRow& row : db_->query(R"sql(SELECT * FROM attachments
WHERE deleted_at IS NULL)sql" + part.condition + R"sql(
ORDER BY created_at ASC, rowid ASC)sql",
                                                part.params)) {
                if (const std::size_t* position = index.find(row.stringOrEmpty("item_id")))
                    items[*position].attachments.push_back(mapAttachment(row));
            }
    }

    for (const auto& [position, first] : index.repeats()) {
        items[position].goals = items[first].goals;
        items[position].people = items[first].people;
        items[position].subtasks = items[first].subtasks;
        items[position].attachments = items[first].attachments;
    }
    // Every token begins "[[" and every web link holds "://": checked here to spare most texts a
    // copy.
    for (Item& item : items) {
        if (textsHold(item, "[["))
            item.locations = QuilletCanvasFormatter::extractLocations({item.rawText, item.bodyMd});
        if (textsHold(item, "://"))
            item.links = QuilletCanvasFormatter::extractURLs({item.rawText, item.bodyMd});
    }
}

} // namespace quillet
