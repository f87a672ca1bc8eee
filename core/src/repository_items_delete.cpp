// Moving an item to another day, tombstoning it and taking the tombstone off again.

#include "quillet/repository.h"

#include "quillet/ids.h"
#include "quillet/records.h"
#include "quillet/text.h"

#include <nlohmann/json.hpp>

namespace quillet {

// Builds a patch and hands it to updateItem, which does the writing and queuing. A missing or
// tombstoned item gives nullopt. An absent or blank date clears the target date and leaves the
// other stamps alone.
std::optional<Item> QuilletRepository::setItemDate(const std::string& id,
                                                   const std::optional<std::string>& isoDate) {
    const auto stored =
        db_->queryOne(R"sql(SELECT * FROM items WHERE id = ? AND deleted_at IS NULL)sql", {id});
    if (!stored) return std::nullopt;

    const std::string trimmed = text::trimWhitespaceAndNewlines(isoDate.value_or(""));
    ItemPatch patch;
    if (trimmed.empty()) {
        patch.targetDate = PatchField<std::string>::null();
        return updateItem(id, patch);
    }
    // Ten characters are the length of YYYY-MM-DD, so "2025-03-04T09:30" is cut to "2025-03-04".
    const std::string day = text::graphemePrefix(trimmed, 10);
    patch.targetDate = day;

    // The today view files notes by their creation day and done tasks by their completion day, so
    // those stamps move with the date, keeping their local time of day.
    const Instant instant = clock_.now();
    const auto zone = timeZone();
    // The kind is tested first, so a note marked done moves its creation stamp and not its
    // completion stamp. A task that is not done changes its target date alone.
    if (stored->stringOrEmpty("kind") == "note") {
        patch.createdAt =
            QuilletIDs::localDateToUTCISO(day, stored->stringOrEmpty("created_at"), *zone, instant);
    } else if (stored->stringOrEmpty("status") == "done") {
        // A done task without a completion stamp borrows its time of day from created_at.
        const std::string keep = stored->string("completed_at").value_or(stored->stringOrEmpty("created_at"));
        patch.completedAt = QuilletIDs::localDateToUTCISO(day, keep, *zone, instant);
    }
    return updateItem(id, patch);
}

std::optional<Item> QuilletRepository::deleteItem(const std::string& id) {
    // Read before the update because getItem finds only live items. The caller therefore gets the
    // item as it was before deletion, and a second delete returns nullopt without queuing
    // anything.
    auto item = getItem(id);
    if (!item) return std::nullopt;
    const std::string now = nowISO();
    db_->inTransaction([&] {
        db_->execute(R"sql(UPDATE items SET deleted_at = ?, updated_at = ? WHERE id = ?)sql", {now, now, id});
        enqueueOutbox("items", id, {{"id", id}, {"deleted_at", now}, {"updated_at", now}}, item->serverSeq,
                      now);
    });
    return item;
}

std::optional<Item> QuilletRepository::restoreItem(const std::string& id) {
    // This lookup has no deleted_at filter, since the row sought is normally tombstoned. An item
    // that is already live passes too and gets a fresh updated_at and an outbox entry.
    const auto row = db_->queryOne(R"sql(SELECT server_seq FROM items WHERE id = ?)sql", {id});
    if (!row) return std::nullopt;
    const std::string now = nowISO();
    db_->inTransaction([&] {
        db_->execute(R"sql(UPDATE items SET deleted_at = NULL, updated_at = ? WHERE id = ?)sql", {now, id});
        enqueueOutbox("items", id, {{"id", id}, {"deleted_at", nullptr}, {"updated_at", now}},
                      row->int_("server_seq").value_or(0), now);
    });
    return getItem(id);
}

} // namespace quillet
