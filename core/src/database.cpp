#include "quillet/database.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include <sqlite3.h>

#include "damaged_file_code.h"
#include "failure_cause.h"
#include "local_day_function.h"
#include "quillet/ids.h"
#include "quillet/text.h"
#include "sent_outbox_mark.h"
#include "sql_step_row.h"
#include "statement_cache.h"

namespace quillet {

namespace {

constexpr const char* memoryPath = ":memory:";
// Ids the mark keeps ahead of those sent, so that it is written once in many pushes. Each start
// of a file that has sent goes on past them.
constexpr std::int64_t idsKeptAhead = 4096;
// A mark this far past the file's own counter is no mark of this file's. Each start steps the
// counter up to 2^32 on, so a copy put back may lag its mark by many of those.
constexpr std::int64_t furthestPlausibleMark = std::int64_t{1} << 48;

// True when the text holds at most one statement: nothing but blanks after its first ';'. A ';'
// inside a literal only sends the script the uncached way.
bool isSingleStatement(const std::string& sql) {
    const auto semicolon = sql.find(';');
    if (semicolon == std::string::npos) return true;
    return sql.find_first_not_of(" \t\r\n", semicolon + 1) == std::string::npos;
}

} // namespace

// A statement of the cache on loan for one run, given back reset on every path; a run that failed
// gives it up, so the next run prepares it afresh.
class QuilletDatabase::CachedStatement {
public:
    CachedStatement(QuilletDatabase& owner, const std::string& sql)
        : cache_(*owner.statements_), lease_(acquire(owner, sql)) {}
    ~CachedStatement() { cache_.release(std::move(lease_), !failed_); }
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    sqlite3_stmt* get() const { return lease_.statement; }
    void fail() { failed_ = true; }

private:
    static StatementCache::Lease acquire(QuilletDatabase& owner, const std::string& sql) {
        try {
            return owner.statements_->acquire(owner.db_, sql);
        } catch (const QuilletDatabaseError& error) {
            if (error.fileDamaged()) owner.noteDamage(sqlite3_errstr(sqlite3_errcode(owner.db_)));
            throw;
        }
    }

    StatementCache& cache_;
    StatementCache::Lease lease_;
    bool failed_ = false;
};

QuilletDatabase::QuilletDatabase(std::string path, Clock clock)
    : path_(std::move(path)), clock_(std::move(clock)), statements_(std::make_unique<StatementCache>()) {
    if (path_ != memoryPath) {
        const auto parent = std::filesystem::path(path_).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
    }

    sqlite3* handle = nullptr;
    // Every use of the connection holds `lock_`, so SQLite's own per-call mutex would only be
    // taken a second time for each step and column read.
    const int rc = sqlite3_open_v2(
        path_.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK || handle == nullptr) {
        const std::string message = handle ? sqlite3_errmsg(handle) : "code " + std::to_string(rc);
        const auto cause = failureCause(handle, rc);
        if (handle) sqlite3_close_v2(handle);
        throw QuilletDatabaseError::openFailed(message, cause);
    }
    db_ = handle;

    try {
        if (!registerLocalDayFunction(db_)) throw QuilletDatabaseError::openFailed(sqlite3_errmsg(db_));
        execScript("PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;");
        if (path_ != memoryPath) execScript("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        // Room for the pages a home list reads (SQLite's default is 2 MiB), so a reload after
        // each action is served from memory rather than read from the file again. Pages are
        // only taken as they are read.
        execScript("PRAGMA cache_size = -32768;");
        runSchema();
        runMigrations();
        seedDefaults();
        if (path_ != memoryPath) continueOutboxIdsPastSent();
    } catch (...) {
        close();
        throw;
    }
}

QuilletDatabase::~QuilletDatabase() {
    close();
}

void QuilletDatabase::close() {
    std::lock_guard guard(lock_);
    if (db_) {
        statements_->clear();
        // SQLite's advice for a closing connection: analyze the tables whose statistics its
        // planner found missing or stale, with a bounded sample. A damaged file is not written.
        if (path_ != memoryPath && txDepth_ == 0 && !damaged_)
            sqlite3_exec(db_, "PRAGMA analysis_limit = 400; PRAGMA optimize;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void QuilletDatabase::execScript(const std::string& sql) {
    std::lock_guard guard(lock_);
    if (!db_) throw QuilletDatabaseError::executeFailed("Database closed");
    refuseWhenDamaged();
    if (runCachedScript(sql)) return;
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        fail(message, rc);
    }
    sqlite3_free(error);
}

void QuilletDatabase::fail(const std::string& message, int rc) {
    const auto cause = failureCause(db_, rc);
    // SQLite's own words for the code: the statement's text may name only the table it was in.
    if (cause == QuilletDatabaseError::Cause::fileDamaged) noteDamage(sqlite3_errstr(rc));
    throw QuilletDatabaseError::executeFailed(message, cause);
}

void QuilletDatabase::refuseWhenDamaged() const {
    if (damaged_) throw QuilletDatabaseError::executeFailed(damageMessage_, QuilletDatabaseError::Cause::fileDamaged);
}

void QuilletDatabase::noteDamage(const std::string& message) {
    std::lock_guard guard(lock_);
    if (damaged_) return;
    damageMessage_ = message;
    damaged_ = true;
    // The last connection to close would copy the write-ahead log into the file.
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (damageListener_) damageListener_(message);
}

void QuilletDatabase::markDamaged(const std::string& message) {
    noteDamage(message);
}

std::string QuilletDatabase::damageMessage() {
    std::lock_guard guard(lock_);
    return damageMessage_;
}

void QuilletDatabase::setDamageListener(std::function<void(const std::string& message)> listener) {
    std::lock_guard guard(lock_);
    damageListener_ = std::move(listener);
}

std::optional<std::string> QuilletDatabase::findDamage(const std::string& path) {
    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(handle, sqlite3_close_v2);
    if (opened != SQLITE_OK || !handle)
        throw QuilletDatabaseError::openFailed(
            handle ? sqlite3_errmsg(handle) : "code " + std::to_string(opened), failureCause(handle, opened));
    sqlite3_busy_timeout(handle, 5000);
    // Each page is read once: a cache would only add to the app's memory.
    sqlite3_exec(handle, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    // One problem is enough to know.
    int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        std::string found = text ? text : "";
        if (found == "ok") return std::nullopt;
        std::replace(found.begin(), found.end(), '\n', ' ');
        return std::string(sqlite3_errstr(SQLITE_CORRUPT)) + " (" + found + ")";
    }
    if (isDamagedFileCode(rc)) return std::string(sqlite3_errmsg(handle));
    throw QuilletDatabaseError::executeFailed(sqlite3_errmsg(handle), failureCause(handle, rc));
}

bool QuilletDatabase::runCachedScript(const std::string& sql) {
    if (!isSingleStatement(sql)) return false;
    std::optional<CachedStatement> statement;
    try {
        statement.emplace(*this, sql);
    } catch (const QuilletDatabaseError& error) {
        if (error.fileDamaged()) throw;
        // sqlite3_exec reports a script that does not compile in its own words.
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(statement->get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        statement->fail();
        fail(sqlite3_errmsg(db_), rc);
    }
    return true;
}

void QuilletDatabase::bind(const std::vector<SQLValue>& params, sqlite3_stmt* statement) {
    int index = 1;
    for (const SQLValue& value : params) {
        if (value.isInt()) {
            sqlite3_bind_int64(statement, index, value.intValue());
        } else if (value.isDouble()) {
            sqlite3_bind_double(statement, index, value.doubleValue());
        } else if (value.isText()) {
            sqlite3_bind_text(statement, index, value.textValue().c_str(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
        ++index;
    }
}

std::vector<SQLRow> QuilletDatabase::query(const std::string& sql, const std::vector<SQLValue>& params) {
    std::vector<SQLRow> rows;
    std::shared_ptr<const SQLColumns> columns;
    forEachRow(sql, params, [&](const SQLStepRow& row) {
        const int columnCount = row.columnCount();
        if (!columns) {
            // Read at the first row: a statement re-prepared for a changed schema may have other
            // columns than when it was cached.
            std::vector<std::string> names;
            names.reserve(static_cast<std::size_t>(columnCount));
            for (int i = 0; i < columnCount; ++i)
                names.push_back(row.columnName(i));
            columns = std::make_shared<const SQLColumns>(std::move(names));
        }
        std::vector<SQLValue> cells;
        cells.reserve(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i)
            cells.push_back(row.value(i));
        rows.push_back(SQLRow{SQLRow::Values(columns, std::move(cells))});
    });
    return rows;
}

void QuilletDatabase::forEachRow(const std::string& sql, const std::vector<SQLValue>& params,
                                 const std::function<void(const SQLStepRow&)>& onRow) {
    std::lock_guard guard(lock_);
    if (!db_) throw QuilletDatabaseError::executeFailed("Database closed");
    refuseWhenDamaged();
    CachedStatement statement(*this, sql);
    sqlite3_stmt* const s = statement.get();
    bind(params, s);

    const SQLStepRow row(s);
    int rc;
    // A row reader that throws leaves the statement to the cache, which resets it.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        onRow(row);
    if (rc != SQLITE_DONE) {
        statement.fail();
        fail(sqlite3_errmsg(db_), rc);
    }
}

std::optional<SQLRow> QuilletDatabase::queryOne(const std::string& sql, const std::vector<SQLValue>& params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

void QuilletDatabase::execute(const std::string& sql, const std::vector<SQLValue>& params) {
    std::lock_guard guard(lock_);
    if (!db_) throw QuilletDatabaseError::executeFailed("Database closed");
    refuseWhenDamaged();
    CachedStatement statement(*this, sql);
    bind(params, statement.get());
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        statement.fail();
        fail(sqlite3_errmsg(db_), rc);
    }
}

void QuilletDatabase::rollbackQuietly() {
    if (outboxIds_ == OutboxIds::startedInTransaction) outboxIds_ = OutboxIds::notStarted;
    // Past the refusal of a damaged file: a rollback only drops this transaction's own changes.
    if (damaged_) {
        if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        return;
    }
    try {
        execScript("ROLLBACK;");
    } catch (const QuilletDatabaseError&) {
        // The transaction may already be gone; nothing more can be done.
    }
}

void QuilletDatabase::commitOrRollback() {
    try {
        execScript("COMMIT;");
    } catch (const QuilletDatabaseError&) {
        rollbackQuietly();
        throw;
    }
    if (outboxIds_ == OutboxIds::startedInTransaction) outboxIds_ = OutboxIds::started;
}

void QuilletDatabase::continueOutboxIdsPastSent() {
    try {
        const std::string device = deviceId();
        const SentOutboxMark mark(path_);
        const std::int64_t sent = mark.upTo(device);
        if (sent <= 0) return;
        const std::vector<std::int64_t> dropped = mark.dropped(device);
        inTransaction([&] {
            for (const std::int64_t id : dropped)
                execute("DELETE FROM sync_outbox WHERE id = ?", {id});
            const std::int64_t counter = outboxCounter();
            if (sent <= counter || sent - counter > furthestPlausibleMark) return;
            setOutboxCounter(sent);
        });
        sentDevice_ = device;
        sentUpTo_ = sent;
    } catch (const QuilletDatabaseError&) {
        // A file that cannot take the counter now still opens; an acknowledgement naming another
        // record than the one sent shows the Host PC had the ids.
    }
}

void QuilletDatabase::startOutboxIdsAfresh() {
    std::lock_guard guard(lock_);
    if (outboxIds_ != OutboxIds::notStarted || path_ == memoryPath) return;
    unsigned char bits[4];
    QuilletIDs::fillRandom(clock_.randomBytes, bits, sizeof bits);
    std::int64_t step = 0;
    for (const unsigned char bit : bits)
        step = (step << 8) | bit;
    inTransaction([&] {
        setOutboxCounter(outboxCounter() + 1 + step);
        outboxIds_ = OutboxIds::startedInTransaction;
    });
}

std::int64_t QuilletDatabase::outboxCounter() {
    const auto row = queryOne("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'sync_outbox'), 0), "
                              "COALESCE((SELECT MAX(id) FROM sync_outbox), 0)) AS counter");
    return row ? row->intOrZero("counter") : 0;
}

void QuilletDatabase::setOutboxCounter(std::int64_t id) {
    execute("DELETE FROM sqlite_sequence WHERE name = 'sync_outbox'");
    execute("INSERT INTO sqlite_sequence (name, seq) VALUES ('sync_outbox', ?)", {id});
}

void QuilletDatabase::flushCommits() {
    std::lock_guard guard(lock_);
    if (!db_) throw QuilletDatabaseError::executeFailed("Database closed");
    refuseWhenDamaged();
    if (path_ == memoryPath) return;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
        log->pMethods) {
        const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK) fail(sqlite3_errstr(rc), rc);
        return;
    }
    // No log open: a checkpoint syncs whatever one holds, and the file after it.
    execScript("PRAGMA wal_checkpoint(PASSIVE);");
}

bool QuilletDatabase::keepOutboxIdsSent(std::int64_t highestId) {
    std::lock_guard guard(lock_);
    if (path_ == memoryPath) return true;
    const std::string device = deviceId();
    if (device == sentDevice_ && highestId <= sentUpTo_) return true;
    const std::int64_t upTo = highestId + idsKeptAhead;
    if (!SentOutboxMark(path_).raise(device, upTo)) return false;
    sentDevice_ = device;
    sentUpTo_ = upTo;
    return true;
}

bool QuilletDatabase::keepOutboxIdsDropped(const std::vector<std::int64_t>& ids) {
    std::lock_guard guard(lock_);
    if (path_ == memoryPath || ids.empty()) return true;
    return SentOutboxMark(path_).keepDropped(deviceId(), ids);
}

std::string QuilletDatabase::deviceId() {
    try {
        const auto row = queryOne(R"SQL(SELECT device_id FROM sync_state WHERE id = 1)SQL");
        return row ? row->stringOrEmpty("device_id") : "";
    } catch (const QuilletDatabaseError&) {
        return "";
    }
}

} // namespace quillet
