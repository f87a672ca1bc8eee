#pragma once

// A database and repository on a clock the test moves by hand, with direct readers and writers of
// rows. The database is in memory, or a file in a fresh folder for tests that need one on disk.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/clock.h"
#include "quillet/database.h"
#include "quillet/repository.h"
#include "support/outbox_rows.h"
#include "support/temp_dir.h"

namespace quillet::testing {

class RepositoryFixture : public ::testing::Test {
protected:
    enum class Storage { memory, file };

    // 2026-01-01T00:00:00Z; 07:00 in Jakarta.
    static constexpr Instant defaultStart = 1767225600.0;

    explicit RepositoryFixture(Instant start = defaultStart, const std::string& zoneId = "Asia/Jakarta",
                               Storage storage = Storage::memory);

    void advance(double seconds) { *time_ += seconds; }
    void setTime(Instant instant) { *time_ = instant; }

    // An empty database and a new repository over it, for table cases that each need a clean
    // start; the clock stays where it is.
    void startOver();

    // The folder that holds the database file; Storage::file only.
    const std::filesystem::path& folder() const { return folder_->path(); }

    // The column `n` of the first row of `sql`.
    std::int64_t count(const std::string& sql, const std::vector<SQLValue>& params = {});
    std::int64_t outboxCount() { return count("SELECT COUNT(*) AS n FROM sync_outbox"); }
    // Every outbox row, or only those of `tableName`, oldest first.
    std::vector<OutboxRow> outbox(const std::string& tableName = "") { return readOutbox(*db, tableName); }
    std::optional<SQLRow> findRow(const std::string& table, const std::string& id);
    // The row, which must exist.
    SQLRow row(const std::string& table, const std::string& id);

    void insertGoal(const std::string& id, const std::string& title, std::int64_t sortOrder = 0);
    void insertPerson(const std::string& id, const std::string& name, const std::string& aliasesJson = "[]",
                      const std::string& phone = "", const std::string& org = "");
    void tombstone(const std::string& table, const std::string& id);
    Item task(const std::string& title);

private:
    // Before the members below, which are built from them.
    std::unique_ptr<TempDir> folder_;
    std::shared_ptr<Instant> time_;
    std::optional<QuilletRepository> repository_;

protected:
    std::shared_ptr<const icu::TimeZone> zone;
    Clock clock;
    std::shared_ptr<QuilletDatabase> db;
    // The same object across startOver(), which makes a new one in place.
    QuilletRepository& repo;
};

} // namespace quillet::testing
