#include "statement_cache.h"

#include <sqlite3.h>

#include "failure_cause.h"
#include "quillet/database_error.h"

namespace quillet {

namespace {

// Generated texts (the IN lists of hydration) vary with the list length; a bound keeps the
// cache from holding every length ever seen.
constexpr std::size_t capacity = 96;
// A very long text is a one-off generated statement; caching it would only hold its memory.
constexpr std::size_t longestCachedText = 4096;

} // namespace

StatementCache::~StatementCache() {
    clear();
}

StatementCache::Lease StatementCache::acquire(sqlite3* db, const std::string& sql) {
    Lease lease;
    lease.sql = &sql;
    if (auto node = entries_.extract(sql)) {
        lease.statement = node.mapped().statement;
        lease.node = std::move(node);
        return lease;
    }
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK || statement == nullptr) {
        // An empty or comment-only text prepares to no statement and leaves the error text
        // at "not an error".
        const std::string message = std::string(sqlite3_errmsg(db)) + " | SQL: " + sql;
        sqlite3_finalize(statement);
        throw QuilletDatabaseError::prepareFailed(message, failureCause(db, rc));
    }
    lease.statement = statement;
    return lease;
}

void StatementCache::release(Lease lease, bool keep) {
    if (!keep) {
        sqlite3_finalize(lease.statement);
        return;
    }
    sqlite3_reset(lease.statement);
    sqlite3_clear_bindings(lease.statement);
    if (!lease.node) {
        const std::string& sql = *lease.sql;
        if (sql.size() > longestCachedText) {
            sqlite3_finalize(lease.statement);
            return;
        }
        if (entries_.size() >= capacity) evictOldest();
        const auto [it, inserted] = entries_.try_emplace(sql, Entry{lease.statement, ++clock_});
        if (!inserted) sqlite3_finalize(lease.statement);
        return;
    }
    lease.node.mapped().lastUse = ++clock_;
    if (entries_.size() >= capacity) evictOldest();
    const auto result = entries_.insert(std::move(lease.node));
    // A nested run of the same text put its own statement back first.
    if (!result.inserted) sqlite3_finalize(result.node.mapped().statement);
}

void StatementCache::clear() {
    for (auto& [sql, entry] : entries_)
        sqlite3_finalize(entry.statement);
    entries_.clear();
}

void StatementCache::evictOldest() {
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    if (oldest == entries_.end()) return;
    sqlite3_finalize(oldest->second.statement);
    entries_.erase(oldest);
}

} // namespace quillet
