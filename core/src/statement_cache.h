#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace quillet {

// Prepared statements of one connection, keyed by their SQL text. A statement is taken out while
// it runs and put back reset, so a nested use of the same text prepares a second one instead of
// sharing a statement mid-run. Not locked: the database calls it under its own lock.
class StatementCache {
public:
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        std::uint64_t lastUse = 0;
    };

    // A statement on loan; give it back with `release`.
    struct Lease {
        std::unordered_map<std::string, Entry>::node_type node;
        const std::string* sql = nullptr;
        sqlite3_stmt* statement = nullptr;
    };

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The cached statement for `sql`, or a fresh one prepared on `db`; throws prepareFailed.
    Lease acquire(sqlite3* db, const std::string& sql);
    // Resets the statement and keeps it for the next run, or finalizes it when `keep` is false
    // (a failed run: the next one starts from a fresh preparation).
    void release(Lease lease, bool keep);
    // Finalizes every statement (before the connection closes).
    void clear();

private:
    void evictOldest();

    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t clock_ = 0;
};

} // namespace quillet
