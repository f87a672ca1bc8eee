// Partial updates of an item's own columns and the replacement of its goal and people links.

#include "quillet/repository.h"

#include "item_update_statement.h"
#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/text.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace quillet {
namespace {

using CanonicalSet = std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual>;

} // namespace

// Writes the item's own columns and any link changes in one transaction under one timestamp, then
// returns the item as read back. A missing or tombstoned id gives nullopt before anything is
// written.
std::optional<Item> QuilletRepository::updateItem(const std::string& id, const ItemPatch& patch,
                                                  std::optional<std::int64_t> baseServerSeq) {
    const auto stored =
        db_->queryOne(R"sql(SELECT * FROM items WHERE id = ? AND deleted_at IS NULL)sql", {id});
    if (!stored) return std::nullopt;
    const std::string now = nowISO();

    ItemUpdateStatement update(id, patch, stored->string("completed_at"), now);

    db_->inTransaction([&] {
        // With no column changes the items row and its updated_at stay untouched, even if links
        // are replaced below.
        if (!update.empty()) {
            update.stamp(now, db_->deviceId());
            db_->execute(update.sql(), update.parameters());
            // The caller's base sequence wins over the stored one, and 0 stands in when neither
            // exists: with 7 stored, passing 5 queues 5 and passing nothing queues 7.
            enqueueOutbox("items", id, update.payload(),
                          baseServerSeq.value_or(stored->int_("server_seq").value_or(0)), now);
        }
        // An absent list leaves the links as they are, while a present but empty list removes them
        // all.
        if (patch.goalIds) syncItemGoals(id, *patch.goalIds, now);
        if (patch.peopleIds) syncItemPeopleByIds(id, *patch.peopleIds, now);
    });
    return getItem(id);
}

// Compares the wanted goals with the live links and writes the difference. With A and B linked and
// B and C wanted, A's link is tombstoned, B's is untouched and C gets a new one. It opens no
// transaction itself; updateItem calls it inside its own.
void QuilletRepository::syncItemGoals(const std::string& itemId, const std::vector<std::string>& newGoalIds,
                                      const std::string& now) {
    // Ids come from goal tokens in bodies, which may name a goal this device has never stored; linking it
    // would break the foreign key and lose the whole save, so such ids are left out. Tombstoned goals are
    // still linked.
    std::vector<std::string> wanted;
    // The set answers membership, while the vector keeps the caller's order for the inserts.
    CanonicalSet wantedSet;
    for (const auto& goalId : newGoalIds) {
        if (goalId.empty() || wantedSet.contains(goalId)) continue;
        if (!db_->queryOne(R"sql(SELECT 1 FROM goals WHERE id = ? LIMIT 1)sql", {goalId})) continue;
        wantedSet.insert(goalId);
        wanted.push_back(goalId);
    }

    CanonicalSet linked;
    for (
        const auto& link : db_->query(
            R"sql(SELECT id, goal_id, server_seq FROM item_goals WHERE item_id = ? AND deleted_at IS NULL)sql",
            {itemId})) {
        const std::string goalId = link.stringOrEmpty("goal_id");
        // A link that stays is not written at all, so it keeps its id and server sequence and
        // queues nothing.
        if (wantedSet.contains(goalId)) {
            linked.insert(goalId);
            continue;
        }
        const std::string linkId = link.stringOrEmpty("id");
        // The row is marked rather than removed, and the outbox entry names it by link id with the
        // sequence it last had.
        db_->execute(R"sql(UPDATE item_goals SET deleted_at = ?, updated_at = ? WHERE id = ?)sql",
                     {now, now, linkId});
        enqueueOutbox("item_goals", linkId, {{"id", linkId}, {"deleted_at", now}, {"updated_at", now}},
                      link.int_("server_seq").value_or(0), now);
    }

    for (const auto& goalId : wanted) {
        if (linked.contains(goalId)) continue;
        // Only live links were read above, so a goal unlinked earlier gets a new row with a new
        // id; its old tombstone is not revived.
        const std::string linkId = newId();
        db_->execute(R"sql(INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES (?, ?, ?, ?))sql",
                     {linkId, itemId, goalId, now});
        enqueueOutbox("item_goals", linkId,
                      {{"id", linkId}, {"item_id", itemId}, {"goal_id", goalId}, {"updated_at", now}}, 0,
                      now);
    }
}

// Follows the same steps as syncItemGoals, except that ids are trimmed and a person must be live,
// not merely stored. A link to a tombstoned person is therefore removed even when the caller lists
// that id, because the id never enters wantedSet.
void QuilletRepository::syncItemPeopleByIds(const std::string& itemId,
                                            const std::vector<std::string>& newPeopleIds,
                                            const std::string& now) {
    std::vector<std::string> wanted;
    CanonicalSet wantedSet;
    for (const auto& entry : newPeopleIds) {
        const std::string personId = text::trimWhitespaceAndNewlines(entry);
        if (personId.empty() || wantedSet.contains(personId)) continue;
        if (!db_->queryOne(R"sql(SELECT 1 FROM people WHERE id = ? AND deleted_at IS NULL LIMIT 1)sql",
                           {personId}))
            continue;
        wantedSet.insert(personId);
        wanted.push_back(personId);
    }

    CanonicalSet linked;
    for (
        const auto& link : db_->query(
            R"sql(SELECT id, person_id, server_seq FROM item_people WHERE item_id = ? AND deleted_at IS NULL)sql",
            {itemId})) {
        const std::string personId = link.stringOrEmpty("person_id");
        // A kept link also keeps its role, so a person linked as "pic" or "waiting_on" by
        // createItem is not turned into a mention.
        if (wantedSet.contains(personId)) {
            linked.insert(personId);
            continue;
        }
        const std::string linkId = link.stringOrEmpty("id");
        db_->execute(R"sql(UPDATE item_people SET deleted_at = ?, updated_at = ? WHERE id = ?)sql",
                     {now, now, linkId});
        enqueueOutbox("item_people", linkId, {{"id", linkId}, {"deleted_at", now}, {"updated_at", now}},
                      link.int_("server_seq").value_or(0), now);
    }

    // New links are inserted in the caller's order, which matters because hydrateLinks lists an
    // item's people by rowid.
    for (const auto& personId : wanted) {
        if (linked.contains(personId)) continue;
        const std::string linkId = newId();
        db_->execute(
            R"sql(INSERT INTO item_people (id, item_id, person_id, role, updated_at) VALUES (?, ?, ?, 'mentioned', ?))sql",
            {linkId, itemId, personId, now});
        enqueueOutbox("item_people", linkId,
                      {{"id", linkId},
                       {"item_id", itemId},
                       {"person_id", personId},
                       {"role", "mentioned"},
                       {"updated_at", now}},
                      0, now);
    }
}

} // namespace quillet
