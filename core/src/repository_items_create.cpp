// Storing a new task or note with its links, people, category and subtasks in one transaction.

#include "quillet/repository.h"

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/text.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace quillet {
namespace {

using CanonicalSet = std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual>;

// An absent value binds as SQL NULL while a present but empty string binds as text, so the two
// stay distinct in the row.
SQLValue textOrNull(const std::optional<std::string>& value) {
    return value ? SQLValue(*value) : SQLValue::null();
}

// A text as reading it back would give it: bound up to its first NUL, ill-formed UTF-8 replaced.
std::string asStored(const std::string& value) {
    // Passing c_str() drops the known length, so the view ends at the first NUL: the five bytes
    // "ab", NUL, "cd" come back as "ab".
    return text::sanitizeUtf8(std::string_view(value.c_str()));
}

std::optional<std::string> storedOptional(const std::optional<std::string>& value) {
    return value ? std::optional<std::string>(asStored(*value)) : std::nullopt;
}

// The payload counterpart of textOrNull: an absent value keeps its key with an explicit JSON null,
// matching the NULL in the row.
nlohmann::json jsonOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

// Settles the title, stamps and default date first, then writes the row and its links in one
// transaction, queuing an outbox entry beside each insert made here. The returned Item is
// assembled from the values just written plus one small read, and hydrateLinks adds its goals and
// people.
Item QuilletRepository::createItem(const std::string& title, const std::string& rawText, ItemKind kind,
                                   ItemStatus status, ItemPriority priority, const std::string& bodyMd,
                                   const std::optional<std::string>& targetDate,
                                   const std::optional<std::string>& targetTime,
                                   const std::vector<std::string>& goalIds,
                                   const std::vector<std::string>& peopleNames,
                                   const std::optional<std::string>& categoryName,
                                   const std::vector<std::string>& subtasks, bool isPinned) {
    std::string cleanTitle = text::trimWhitespaceAndNewlines(title);
    // A blank title falls back to the raw text: title "  " with raw text " Buy milk\n" gives "Buy
    // milk". If both are blank the call throws before anything is written.
    if (cleanTitle.empty()) cleanTitle = text::trimWhitespaceAndNewlines(rawText);
    if (cleanTitle.empty()) throw QuilletRepositoryError::emptyTitle();

    // A single clock reading feeds the id, the stamps and the default date, so they cannot
    // disagree when the call runs across midnight.
    const Instant instant = clock_.now();
    const std::string id = QuilletIDs::uuidv7(instant, clock_.randomBytes);
    const std::string now = QuilletIDs::utcNowISO(instant);

    std::optional<std::string> date;
    // An empty date counts as no date. A task without one gets today in the local time zone, while
    // a note keeps NULL.
    if (targetDate && !targetDate->empty()) {
        date = *targetDate;
    } else if (kind == ItemKind::task) {
        date = QuilletIDs::localTodayISO(instant, *timeZone());
    }
    // An item created already done counts as completed at its creation moment, so completed_at
    // equals created_at.
    const std::optional<std::string> completedAt =
        status == ItemStatus::done ? std::optional<std::string>(now) : std::nullopt;
    // This tests for empty, not blank: raw text holding just spaces is stored as given, and only a
    // zero-length one is replaced by the title.
    const std::string storedRawText = rawText.empty() ? cleanTitle : rawText;
    const std::string device = db_->deviceId();

    const std::string kindText = rawValue(kind);
    const std::string statusText = rawValue(status);
    const std::string priorityText = rawValue(priority);
    // One role, chosen from the item's status, applies to each person linked below.
    const std::string role = status == ItemStatus::waiting ? "waiting_on" : "pic";

    // Both are declared outside the lambda because the transaction fills them and the returned
    // Item needs them afterwards.
    std::optional<std::string> categoryId;
    std::vector<Subtask> writtenSubtasks;
    db_->inTransaction([&] {
        // The category is resolved before the item insert because its id goes into the row, and
        // inside the transaction so that a newly made category belongs to the same unit of work.
        if (categoryName && !text::trimWhitespace(*categoryName).empty()) {
            categoryId = getOrCreateCategory(*categoryName);
        }

        db_->execute(R"sql(INSERT INTO items (
    id, kind, title, raw_text, body_md, status, priority,
    target_date, target_time, category_id, is_pinned, completed_at,
    created_at, updated_at, updated_by_device
) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql",
                     {id, kindText, cleanTitle, storedRawText, bodyMd, statusText, priorityText,
                      textOrNull(date), textOrNull(targetTime), textOrNull(categoryId),
                      SQLValue::int_(isPinned ? 1 : 0), textOrNull(completedAt), now, now, device});
        // The payload repeats the columns of the insert above, so a column added to one must be
        // added to the other. The 0 is the base server sequence, as a new row has none yet.
        enqueueOutbox("items", id,
                      {
                          {"id", id},
                          {"kind", kindText},
                          {"title", cleanTitle},
                          {"raw_text", storedRawText},
                          {"body_md", bodyMd},
                          {"status", statusText},
                          {"priority", priorityText},
                          {"target_date", jsonOrNull(date)},
                          {"target_time", jsonOrNull(targetTime)},
                          {"category_id", jsonOrNull(categoryId)},
                          {"is_pinned", isPinned ? 1 : 0},
                          {"completed_at", jsonOrNull(completedAt)},
                          {"created_at", now},
                          {"updated_at", now},
                          {"updated_by_device", device},
                      },
                      0, now);

        CanonicalSet linkedGoals;
        for (const auto& goalId : goalIds) {
            // insert() reports false for an id already seen, so a repeated goal is linked once,
            // under its first spelling.
            if (goalId.empty() || !linkedGoals.insert(goalId).second) continue;
            const std::string linkId = newId();
            db_->execute(
                R"sql(INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES (?, ?, ?, ?))sql",
                {linkId, id, goalId, now});
            enqueueOutbox("item_goals", linkId,
                          {{"id", linkId}, {"item_id", id}, {"goal_id", goalId}, {"updated_at", now}}, 0,
                          now);
        }

        // Two names can resolve to one person (a name and one of its aliases); the second link would
        // break the one-live-link rule and lose the whole capture, so each person is linked once.
        CanonicalSet handledNames;
        CanonicalSet linkedPeople;
        for (const auto& name : peopleNames) {
            const std::string trimmed = text::trimWhitespaceAndNewlines(name);
            // This first check works on trimmed names, so "Ana" and "Ana " cost one person lookup.
            // The check on the person id below catches different names that lead to the same
            // person.
            if (trimmed.empty() || !handledNames.insert(trimmed).second) continue;
            const std::string personId = getOrCreatePerson(trimmed);
            if (!linkedPeople.insert(personId).second) continue;
            const std::string linkId = newId();
            db_->execute(
                R"sql(INSERT INTO item_people (id, item_id, person_id, role, updated_at) VALUES (?, ?, ?, ?, ?))sql",
                {linkId, id, personId, role, now});
            enqueueOutbox("item_people", linkId,
                          {{"id", linkId},
                           {"item_id", id},
                           {"person_id", personId},
                           {"role", role},
                           {"updated_at", now}},
                          0, now);
        }

        for (std::size_t position = 0; position < subtasks.size(); ++position) {
            const std::string subtaskTitle = text::trimWhitespaceAndNewlines(subtasks[position]);
            if (subtaskTitle.empty()) continue;
            const std::string subtaskId = newId();
            // The order is the position in the input, so blank entries leave gaps: "a", " ", "b"
            // are stored with 0 and 2. Readers may rely on the order but not on consecutive
            // numbers.
            const auto sortOrder = static_cast<std::int64_t>(position);
            // Kept in the form a later read would give, because hydrateLinks copies this list into
            // the item instead of querying the subtasks.
            writtenSubtasks.push_back(Subtask{subtaskId, id, asStored(subtaskTitle), false, sortOrder});
            db_->execute(
                R"sql(INSERT INTO subtasks (id, item_id, title, is_done, sort_order, updated_at) VALUES (?, ?, ?, 0, ?, ?))sql",
                {subtaskId, id, subtaskTitle, SQLValue::int_(sortOrder), now});
            enqueueOutbox("subtasks", subtaskId,
                          {{"id", subtaskId},
                           {"item_id", id},
                           {"title", subtaskTitle},
                           {"is_done", 0},
                           {"sort_order", sortOrder},
                           {"updated_at", now}},
                          0, now);
        }
    });

    // What was just written is known; only what the database decides (column defaults, whether
    // the category is live, the goals' and people's own fields) is read back.
    const auto stored = db_->queryOne(R"sql(SELECT i.workspace_rel, i.server_seq, c.name AS category_name
FROM items i
LEFT JOIN categories c ON c.id = i.category_id AND c.deleted_at IS NULL
WHERE i.id = ? AND i.deleted_at IS NULL)sql",
                                      {id});
    // The LEFT JOIN keeps the item's row even without a live category, so an empty result means
    // the item itself was not found.
    if (!stored)
        throw QuilletDatabaseError::executeFailed("Item " + id + " tidak ditemukan setelah disimpan");
    // hydrateLinks works on a list, hence a vector of one. The reference below stays valid because
    // the vector does not grow.
    std::vector<Item> items(1);
    Item& item = items.front();
    item.id = id;
    item.kind = kind;
    // The texts go through asStored so that the returned item matches what getItem would read for
    // the same row.
    item.title = asStored(cleanTitle);
    item.rawText = asStored(storedRawText);
    item.bodyMd = asStored(bodyMd);
    item.status = status;
    item.priority = priority;
    item.targetDate = storedOptional(date);
    item.targetTime = storedOptional(targetTime);
    item.categoryId = storedOptional(categoryId);
    // Absent when there is no category or when it is tombstoned; in the second case categoryId is
    // still set.
    item.categoryName = stored->string("category_name");
    item.isPinned = isPinned;
    item.completedAt = completedAt;
    item.workspaceRel = stored->stringOrEmpty("workspace_rel");
    item.createdAt = now;
    item.updatedAt = now;
    item.serverSeq = stored->int_("server_seq").value_or(0);
    // The body and raw text must be filled in before this call, since mentioned people, locations
    // and links are extracted from them. Passing the written subtasks also skips the attachment
    // query, and they are assigned to the first item, so the list must hold just this one.
    hydrateLinks(items, &writtenSubtasks);
    return std::move(items.front());
}

} // namespace quillet
