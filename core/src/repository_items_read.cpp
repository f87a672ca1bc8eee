// Reading items: one row becomes a complete Item with its goals, people, subtasks, attachments,
// places and links, using one statement per kind for a whole list of rows.

#include "quillet/repository.h"

#include "quillet/canvas_formatter.h"
#include "quillet/records.h"
#include "quillet/text.h"

#include <unordered_map>
#include <unordered_set>

namespace quillet {
namespace {

ItemKind kindFromRow(const SQLRow& row) {
    return row.stringOrEmpty("kind") == "note" ? ItemKind::note : ItemKind::task;
}

ItemStatus statusFromRow(const SQLRow& row) {
    const std::string status = row.stringOrEmpty("status");
    if (status == "waiting") return ItemStatus::waiting;
    if (status == "done") return ItemStatus::done;
    if (status == "archived") return ItemStatus::archived;
    return ItemStatus::todo;
}

ItemPriority priorityFromRow(const SQLRow& row) {
    const std::string priority = row.stringOrEmpty("priority");
    if (priority == "high") return ItemPriority::high;
    if (priority == "urgent") return ItemPriority::urgent;
    return ItemPriority::normal;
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

template <class T> using ByItem = std::unordered_map<std::string, std::vector<T>>;

template <class T> std::vector<T> listFor(const ByItem<T>& lists, const std::string& itemId) {
    auto found = lists.find(itemId);
    return found == lists.end() ? std::vector<T>{} : found->second;
}

} // namespace

std::optional<Item> QuilletRepository::getItem(const std::string& id) {
    const auto row = db_->queryOne(R"sql(SELECT i.*, c.name AS category_name
FROM items i
LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL
WHERE i.id = ? AND i.deleted_at IS NULL)sql",
                                   {id});
    if (!row) return std::nullopt;
    auto items = hydrateItems({*row});
    return std::move(items.front());
}

std::vector<Item> QuilletRepository::hydrateItems(const std::vector<SQLRow>& rows,
                                                  const std::vector<Subtask>* written) {
    if (rows.empty()) return {};

    std::vector<SQLValue> params;
    params.reserve(rows.size());
    for (const auto& row : rows)
        params.emplace_back(row.stringOrEmpty("id"));
    const std::string marks = placeholders(rows.size());

    ByItem<GoalSummary> goals;
    for (const auto& row : db_->query(R"sql(SELECT ig.item_id, g.id, g.title, g.palette_idx, g.color_hex
FROM item_goals ig
JOIN goals g ON g.id = ig.goal_id
WHERE ig.item_id IN ()sql" + marks + R"sql() AND ig.deleted_at IS NULL AND g.deleted_at IS NULL
ORDER BY g.sort_order ASC)sql",
                                      params)) {
        GoalSummary goal;
        goal.id = row.stringOrEmpty("id");
        goal.title = row.stringOrEmpty("title");
        goal.paletteIdx = row.int_("palette_idx").value_or(0);
        goal.colorHex = row.stringOrEmpty("color_hex");
        goals[row.stringOrEmpty("item_id")].push_back(std::move(goal));
    }

    ByItem<ItemPersonLink> people;
    for (const auto& row : db_->query(R"sql(SELECT ip.item_id, p.id, p.name, p.phone, p.org, ip.role
FROM item_people ip
JOIN people p ON p.id = ip.person_id
WHERE ip.item_id IN ()sql" + marks + R"sql() AND ip.deleted_at IS NULL AND p.deleted_at IS NULL)sql",
                                      params)) {
        ItemPersonLink link;
        link.id = row.stringOrEmpty("id");
        link.name = row.stringOrEmpty("name");
        link.role = row.stringOrEmpty("role");
        link.phone = row.stringOrEmpty("phone");
        link.org = row.stringOrEmpty("org");
        people[row.stringOrEmpty("item_id")].push_back(std::move(link));
    }

    // People named by tokens in a body but not linked are shown as mentioned; those people are
    // read in one statement, and only when some body needs it.
    std::vector<std::vector<QuilletCanvasFormatter::PersonTokenRef>> unlinked(rows.size());
    std::vector<SQLValue> wanted;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto tokens = QuilletCanvasFormatter::extractPersonTokens({rows[r].stringOrEmpty("body_md")});
        if (tokens.empty()) continue;
        std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual> seen;
        if (const auto found = people.find(rows[r].stringOrEmpty("id")); found != people.end())
            for (const auto& link : found->second)
                seen.insert(link.id);
        for (const auto& token : tokens) {
            if (!seen.insert(token.id).second) continue;
            unlinked[r].push_back(token);
            wanted.emplace_back(token.id);
        }
    }
    std::unordered_map<std::string, Person> livePeople;
    if (!wanted.empty()) {
        for (const auto& row : db_->query("SELECT * FROM people WHERE deleted_at IS NULL AND id IN (" +
                                              placeholders(wanted.size()) + ")",
                                          wanted)) {
            Person person = mapPerson(row);
            livePeople.emplace(person.id, std::move(person));
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (unlinked[r].empty()) continue;
        auto& list = people[rows[r].stringOrEmpty("id")];
        for (const auto& token : unlinked[r]) {
            ItemPersonLink link;
            link.id = token.id;
            link.role = "mentioned";
            if (auto found = livePeople.find(token.id); found != livePeople.end()) {
                link.name = found->second.name;
                link.phone = found->second.phone;
                link.org = found->second.org;
            } else {
                link.name = token.name;
            }
            list.push_back(std::move(link));
        }
    }

    ByItem<Subtask> subtasks;
    ByItem<Attachment> attachments;
    if (written) {
        if (!written->empty()) subtasks[rows.front().stringOrEmpty("id")] = *written;
    } else {
        for (const auto& row : db_->query(R"sql(SELECT id, item_id, title, is_done, sort_order
FROM subtasks
WHERE item_id IN ()sql" + marks + R"sql() AND deleted_at IS NULL
ORDER BY sort_order ASC, id ASC)sql",
                                          params)) {
            Subtask subtask;
            subtask.id = row.stringOrEmpty("id");
            subtask.itemId = row.stringOrEmpty("item_id");
            subtask.title = row.stringOrEmpty("title");
            subtask.isDone = row.bool_("is_done");
            subtask.sortOrder = row.int_("sort_order").value_or(0);
            subtasks[subtask.itemId].push_back(std::move(subtask));
        }

        for (const auto& row : db_->query(R"sql(SELECT * FROM attachments
WHERE item_id IN ()sql" + marks + R"sql() AND deleted_at IS NULL
ORDER BY created_at ASC, id ASC)sql",
                                          params)) {
            attachments[row.stringOrEmpty("item_id")].push_back(mapAttachment(row));
        }
    }

    std::vector<Item> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        Item item;
        item.id = row.stringOrEmpty("id");
        item.kind = kindFromRow(row);
        item.title = row.stringOrEmpty("title");
        item.rawText = row.stringOrEmpty("raw_text");
        item.bodyMd = row.stringOrEmpty("body_md");
        item.status = statusFromRow(row);
        item.priority = priorityFromRow(row);
        item.targetDate = row.string("target_date");
        item.targetTime = row.string("target_time");
        item.categoryId = row.string("category_id");
        item.categoryName = row.string("category_name");
        item.isPinned = row.bool_("is_pinned");
        item.completedAt = row.string("completed_at");
        item.workspaceRel = row.stringOrEmpty("workspace_rel");
        item.createdAt = row.stringOrEmpty("created_at");
        item.updatedAt = row.stringOrEmpty("updated_at");
        item.serverSeq = row.int_("server_seq").value_or(0);
        item.goals = listFor(goals, item.id);
        item.people = listFor(people, item.id);
        item.subtasks = listFor(subtasks, item.id);
        item.attachments = listFor(attachments, item.id);
        item.locations = QuilletCanvasFormatter::extractLocations({item.rawText, item.bodyMd});
        item.links = QuilletCanvasFormatter::extractURLs({item.rawText, item.bodyMd});
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace quillet
