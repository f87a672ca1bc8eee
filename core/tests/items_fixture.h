/*
 * Gives each test its own database, repository and clock. The clock's functions read time_ and
 * zone_ through shared pointers, so advance and setTime change the time that db_ and repo_ get
 * from it. Rows are set up either by plain SQL, as insertGoal and insertPerson do, or through the
 * repository, as task does. The outbox can then be read back to see what was queued for sync.
 */
#pragma once

// An in-memory database and repository on a clock the test moves by hand, with direct readers of
// rows and outbox entries.

#include "quillet/clock.h"
#include "quillet/database.h"
#include "quillet/records.h"
#include "quillet/repository.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillet::testing_items {

struct OutboxRow {
    std::string tableName;
    std::string recordId;
    nlohmann::json payload;
    std::int64_t baseServerSeq = 0;
    std::string clientUpdatedAt;

    // Returned as a set, so a test can compare field names without regard to their order.
    std::set<std::string> keys() const {
        std::set<std::string> out;
        for (const auto& [key, value] : payload.items())
            out.insert(key);
        return out;
    }
};

// 2026-01-01T00:00:00Z; 07:00 in Jakarta.
inline constexpr Instant kStart = 1767225600.0;

class ItemsFixture : public ::testing::Test {
protected:
    std::shared_ptr<Instant> time_ = std::make_shared<Instant>(kStart);
    std::shared_ptr<const icu::TimeZone> zone_ = timeZoneNamed("Asia/Jakarta");
    // The lambda copies the pointer, not the time, so a later advance is seen. Members are
    // initialised in the order they are declared: time_ and zone_ have to stand above this line,
    // and db_ and repo_ below it.
    Clock clock_{[t = time_] { return *t; }, [z = zone_] { return z; }};
    std::shared_ptr<QuilletDatabase> db_ = std::make_shared<QuilletDatabase>(":memory:", clock_);
    QuilletRepository repo_{db_, clock_};

    void advance(double seconds) { *time_ += seconds; }
    void setTime(Instant instant) { *time_ = instant; }

    // The query must name its result column n and return a row, as the result is dereferenced
    // directly; COUNT(*) without GROUP BY gives one even for an empty table.
    std::int64_t count(const std::string& sql, const std::vector<SQLValue>& params = {}) {
        return db_->queryOne(sql, params)->intOrZero("n");
    }
    std::int64_t outboxCount() { return count("SELECT COUNT(*) AS n FROM sync_outbox"); }

    // Entries come in id order; an empty table name keeps them all. A payload that is not valid
    // JSON makes parse throw, which fails the test.
    std::vector<OutboxRow> outbox(const std::string& tableName = "") {
        std::vector<OutboxRow> rows;
        for (const auto& row : db_->query("SELECT * FROM sync_outbox ORDER BY id")) {
            if (!tableName.empty() && row.stringOrEmpty("table_name") != tableName) continue;
            rows.push_back({row.stringOrEmpty("table_name"), row.stringOrEmpty("record_id"),
                            nlohmann::json::parse(row.stringOrEmpty("payload_json")),
                            row.intOrZero("base_server_seq"), row.stringOrEmpty("client_updated_at")});
        }
        return rows;
    }

    // The id must exist. Rows with deleted_at set are found too, as the query does not filter on
    // it.
    SQLRow row(const std::string& table, const std::string& id) {
        return *db_->queryOne("SELECT * FROM " + table + " WHERE id = ?", {id});
    }

    // The fixed 2025 stamps lie before kStart, so a change made at the fixture's starting time is
    // newer than the row.
    void insertGoal(const std::string& id, const std::string& title, std::int64_t sortOrder = 0) {
        db_->execute("INSERT INTO goals (id, title, sort_order, created_at, updated_at) VALUES (?, ?, ?, "
                     "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                     {id, title, sortOrder});
    }
    void insertPerson(const std::string& id, const std::string& name, const std::string& aliasesJson = "[]",
                      const std::string& phone = "", const std::string& org = "") {
        db_->execute(
            "INSERT INTO people (id, name, aliases_json, phone, org, created_at, updated_at) VALUES (?, "
            "?, ?, ?, ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
            {id, name, aliasesJson, phone, org});
    }
    // Marks the row as deleted but leaves it in the table, where row() can still read it.
    void tombstone(const std::string& table, const std::string& id) {
        db_->execute("UPDATE " + table + " SET deleted_at = '2025-06-01T00:00:00.000Z' WHERE id = ?", {id});
    }

    Item task(const std::string& title) {
        return repo_.createItem(title, "", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
    }
};

} // namespace quillet::testing_items
