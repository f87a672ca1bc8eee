#pragma once

// The one storage object over the database. Every read and write of the app's data is a member
// of QuilletRepository; the members are implemented in one source file per concern
// (repository.cpp holds the frame, repository_<concern>.cpp the rest).
//
// Writers follow one pattern: normalise the arguments (throwing QuilletRepositoryError before
// anything is written), read what decides the write, take one `nowISO()` for the whole operation,
// then run every INSERT/UPDATE inside one db().inTransaction, each followed by its
// enqueueOutbox row, so a change never commits without its outbox entry.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillet/clock.h"
#include "quillet/database.h"
#include "quillet/records.h"
#include "quillet/repository_error.h"

namespace quillet {

class QuilletRepository {
public:
    // `clock` gives "now" for every time stamp and identifier, and the device's time zone.
    explicit QuilletRepository(std::shared_ptr<QuilletDatabase> db, Clock clock = Clock::system());

    const std::shared_ptr<QuilletDatabase>& db() const { return db_; }
    const Clock& clock() const { return clock_; }

    // The synced tables, parents before the rows that refer to them.
    static const std::vector<std::string>& pullTableOrder();
    // For each synced table, the columns a pulled record may set, in table order.
    static const std::map<std::string, std::vector<std::string>>& syncTableColumns();

    // ---- Goals ----------------------------------------------------------------------------------

    // ---- People ---------------------------------------------------------------------------------

    // ---- Categories -----------------------------------------------------------------------------

    // Live categories ordered by name (byte order, so upper-case ASCII sorts first).
    std::vector<Category> listCategories();
    // The id of the live category called `name` (trimmed, lower-cased; ASCII-insensitive on the
    // stored side), created with colour #4285F4 when there is none. A category the server has never
    // seen and that has no pending outbox row gets one. Joins the caller's transaction.
    std::string getOrCreateCategory(const std::string& name);

    // ---- Items: create --------------------------------------------------------------------------

    // ---- Items: read ----------------------------------------------------------------------------

    // ---- Items: update, date, delete, restore ---------------------------------------------------

    // ---- Lists, search and the today view -------------------------------------------------------

    // ---- Carryover and done count ---------------------------------------------------------------

    // ---- Attachments ----------------------------------------------------------------------------

    // ---- Sync state, outbox batches and acknowledgements ----------------------------------------

    // Rows waiting in sync_outbox.
    std::int64_t outboxCount();
    // The one sync_state row (empty values when it is missing).
    SyncState getSyncState();
    // Updates only the given fields; nothing runs when all are absent.
    void updateSyncState(std::optional<std::int64_t> lastPulledSeq, std::optional<std::string> lastSyncAt,
                         std::optional<std::string> serverUrl);
    // Up to `limit` outbox entries, oldest first (a negative limit gives all).
    std::vector<OutboxEntry> fetchOutboxBatch(std::int64_t limit);
    // Applies a push reply's "accepted" objects as sent, in one transaction: raises each named
    // record's server_seq and deletes each named outbox row.
    void ackOutboxEntries(const std::vector<nlohmann::json>& acknowledgements);

    // ---- Applying pulled changes ----------------------------------------------------------------

    // Upserts the records of change objects ({"table_name", "record", "server_seq"}) in table
    // order, parents first, in one transaction; malformed changes are skipped. Returns the number
    // of records written.
    std::int64_t applyRemoteChanges(const std::vector<nlohmann::json>& changes);

private:
    // Lets the tests reach the private JSON helpers.
    friend struct RepositoryTestAccess;

    // ---- Frame: time, identifiers, JSON and the outbox ------------------------------------------

    // The stored timestamp of the clock's current time (take it once per operation).
    std::string nowISO() const;
    // A fresh identifier for a new row.
    std::string newId() const;
    // The device's current time zone.
    std::shared_ptr<const icu::TimeZone> timeZone() const;

    // Compact JSON text of a payload object or a list of texts. Invalid UTF-8 in a text is
    // replaced by U+FFFD rather than losing the whole payload; "{}" only for a value that is
    // neither an object nor an array.
    static std::string jsonString(const nlohmann::json& value);
    static std::string jsonString(const std::vector<std::string>& texts);
    // The texts of a stored JSON array; empty for anything unreadable. Non-string elements give
    // their JSON text.
    static std::vector<std::string> decodeStringArray(const std::optional<std::string>& text);
    // Records one change in sync_outbox; call inside the change's transaction, right after it.
    void enqueueOutbox(const std::string& tableName, const std::string& recordId,
                       const nlohmann::json& payload, std::int64_t baseServerSeq, const std::string& now);

    // ---- Goals (private) ----

    // ---- People (private) ----

    // ---- Categories (private) ----

    // ---- Items (private) ----

    // ---- Attachments (private) ----

    // ---- Sync (private) ----

    // Absent, null or "".
    static bool isNullOrMissing(const nlohmann::json* value);
    // Whether `table` (a fixed name) holds a row with `id`, tombstoned rows included.
    bool fkExists(const std::string& table, const std::string& id);

    std::shared_ptr<QuilletDatabase> db_;
    Clock clock_;
};

} // namespace quillet
