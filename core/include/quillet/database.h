#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quillet/clock.h"
#include "quillet/database_error.h"
#include "quillet/sql_row.h"
#include "quillet/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillet {

class StatementCache;
class SQLStepRow;

// The one SQLite connection of the app. Every statement and every whole transaction runs under
// one recursive lock, so the main thread and the sync thread never interleave inside a
// transaction. Shared by reference (std::shared_ptr); neither copyable nor movable.
class QuilletDatabase {
public:
    struct DefaultCategory {
        const char* id;
        const char* name;
        const char* colorHex;
        const char* keywordsJson;
    };

    // Written into sync_state.schema_version by the first-run seed.
    static constexpr std::int64_t schemaVersion = 1;
    // The six categories every new database starts with (fixed ids, same on every device).
    static const std::array<DefaultCategory, 6>& defaultCategories();
    // The statements that index every live item for search, in one pass, in a file whose items went
    // in with the search index and its keys left empty (and its triggers away).
    static const std::vector<std::string>& searchIndexFill();
    // The columns files made by earlier versions got added at the end of their tables, per table,
    // in the order they were added.
    static std::vector<std::pair<std::string, std::vector<std::string>>> columnsAddedLater();

    // Opens or creates the file (and its directory chain), applies the PRAGMAs, the schema, the
    // migrations and the first-run seed. ":memory:" gives a fresh in-memory database. The clock
    // stamps the seed. Throws QuilletDatabaseError, or std::filesystem::filesystem_error when the
    // directory cannot be created.
    explicit QuilletDatabase(std::string path, Clock clock = Clock::system());
    ~QuilletDatabase();

    QuilletDatabase(const QuilletDatabase&) = delete;
    QuilletDatabase& operator=(const QuilletDatabase&) = delete;

    const std::string& path() const { return path_; }

    // Runs any number of ';'-separated statements without parameters or results.
    void execScript(const std::string& sql);
    // Runs the first statement of `sql` with positional parameters and returns all its rows.
    std::vector<SQLRow> query(const std::string& sql, const std::vector<SQLValue>& params = {});
    std::optional<SQLRow> queryOne(const std::string& sql, const std::vector<SQLValue>& params = {});
    // Runs the first statement of `sql` and hands each row to `onRow` as it is stepped, for
    // readers that map rows straight into their own records. The row is valid during the call.
    void forEachRow(const std::string& sql, const std::vector<SQLValue>& params,
                    const std::function<void(const SQLStepRow&)>& onRow);
    // Steps the first statement of `sql` exactly once (INSERT, UPDATE, DELETE, ALTER).
    void execute(const std::string& sql, const std::vector<SQLValue>& params = {});

    // Runs `body` in a transaction and returns what it returns. Nests: only the outermost level
    // begins, commits and rolls back; an error caught by an enclosing body stays committed with it.
    template <class Body> std::invoke_result_t<Body&> inTransaction(Body&& body);

    // Idempotent. Afterwards every statement throws executeFailed("Database closed"). A file
    // database first lets SQLite refresh the planner's statistics where they are stale.
    void close();

    // sync_state.device_id, or "" when there is none or the database cannot be read.
    std::string deviceId();

    // Puts every commit made so far on disk. A commit returns once the write-ahead log holds it,
    // before the disk does, so a power cut can still take it back: what the Host PC is told
    // rests on commits that are there. Throws QuilletDatabaseError when the disk refuses.
    void flushCommits();
    // Called before outbox ids up to `highestId` are sent: they stay given out for this device,
    // also where the file is later put back to an older copy of itself. False when that could
    // not be recorded.
    bool keepOutboxIdsSent(std::int64_t highestId);
    // Called before an outbox id is given out. The first time in this connection, it moves the
    // counter a random step of up to 2^32 on, in the caller's transaction: a start gives out ids
    // from where no earlier start of this file, or of a copy of it, gave any. A copy put back with
    // its mark (a backup of the whole folder) would otherwise give the ids a start from the same
    // copy gave, and a Host PC that remembers ids would take a new change for the old one it
    // acknowledged under that id. Throws QuilletDatabaseError.
    void startOutboxIdsAfresh();
    // The highest outbox id given out, or that the counter was moved past. Throws
    // QuilletDatabaseError.
    std::int64_t outboxCounter();
    // Called once a sync dropped the waiting changes `ids` unsent and that is on disk: an older
    // copy of the file put back later drops them again when it opens. False when that could not
    // be recorded.
    bool keepOutboxIdsDropped(const std::vector<std::int64_t>& ids);

    // True once SQLite reported the file damaged (corrupt, or not a database) to a statement of
    // this connection, or markDamaged() was called. From then on every statement throws
    // executeFailed with fileDamaged() set and the damage's message (SQLite's words for it, such
    // as "database disk image is malformed"), so nothing more is written, and closing neither
    // analyzes nor checkpoints: the file keeps the bytes it had, and what this connection wrote
    // before stays in the write-ahead log beside it.
    bool isDamaged() const { return damaged_; }
    // The damage's message; "" while none was found.
    std::string damageMessage();
    // Treats the file as damaged from now on (a check over another connection found it so).
    void markDamaged(const std::string& message);
    // Told once, on the thread that found the damage and under this connection's lock, so it
    // must not use this object.
    void setDamageListener(std::function<void(const std::string& message)> listener);

    // Reads every page of the file at `path` through a read-only connection of its own (SQLite's
    // quick check): the first damage found, or none when the file is sound. Writes nothing.
    // Throws QuilletDatabaseError when the file cannot be opened or read for another reason.
    static std::optional<std::string> findDamage(const std::string& path);

private:
    class CachedStatement;

    void bind(const std::vector<SQLValue>& params, sqlite3_stmt* statement);
    // Throws executeFailed(message) for the failed call's result code `rc`, noting a damaged file.
    [[noreturn]] void fail(const std::string& message, int rc);
    void noteDamage(const std::string& message);
    // Every statement is refused on a damaged file.
    void refuseWhenDamaged() const;
    bool runCachedScript(const std::string& sql);
    void rollbackQuietly();
    void commitOrRollback();
    void runSchema();
    void runMigrations();
    void seedDefaults();
    // New outbox ids go on past those a copy of this file sent after this one was made.
    void continueOutboxIdsPastSent();
    // Moves the outbox counter so that the next id given out follows `id`.
    void setOutboxCounter(std::int64_t id);

    std::string path_;
    Clock clock_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> statements_;
    std::recursive_mutex lock_;
    std::int64_t txDepth_ = 0;
    std::atomic<bool> damaged_ = false;
    std::string damageMessage_;
    std::function<void(const std::string&)> damageListener_;
    // Whether this connection moved the outbox counter on: in a transaction not yet committed, the
    // move goes with it where it is rolled back.
    enum class OutboxIds { notStarted, startedInTransaction, started };
    OutboxIds outboxIds_ = OutboxIds::notStarted;
    // The device and the outbox id up to which the mark beside the file already keeps ids.
    std::string sentDevice_;
    std::int64_t sentUpTo_ = 0;
};

template <class Body> std::invoke_result_t<Body&> QuilletDatabase::inTransaction(Body&& body) {
    using Result = std::invoke_result_t<Body&>;
    std::lock_guard guard(lock_);
    const std::int64_t depth = txDepth_;
    if (depth == 0) execScript("BEGIN IMMEDIATE;");
    ++txDepth_;
    if constexpr (std::is_void_v<Result>) {
        try {
            body();
        } catch (...) {
            --txDepth_;
            if (depth == 0) rollbackQuietly();
            throw;
        }
        --txDepth_;
        if (depth == 0) commitOrRollback();
    } else {
        std::optional<Result> result;
        try {
            result.emplace(body());
        } catch (...) {
            --txDepth_;
            if (depth == 0) rollbackQuietly();
            throw;
        }
        --txDepth_;
        if (depth == 0) commitOrRollback();
        return std::move(*result);
    }
}

} // namespace quillet
