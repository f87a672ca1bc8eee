/*
 * Ties a database and a repository to one shared instant, and gives tests plain SQL to read and
 * write rows beside the repository. The folder decides the database path, the database is opened
 * on that path, and the repository is built over both it and the clock. Starting over walks the
 * same path again but keeps the folder and the time.
 */
#include "support/repository_fixture.h"

#include <stdexcept>

#include "quillet/records.h"

namespace quillet::testing {

namespace {

std::string databasePath(const std::unique_ptr<TempDir>& folder) {
    return folder ? (*folder / "quillet.db").string() : ":memory:";
}

} // namespace

// The clock's functions hold their own shares of the instant and the zone, so advance() and
// setTime() reach the database and the repository through the same pointer. repo refers to the
// object inside the optional, which is why the optional must be declared before it.
RepositoryFixture::RepositoryFixture(Instant start, const std::string& zoneId, Storage storage)
    : folder_(storage == Storage::file ? std::make_unique<TempDir>() : nullptr),
      time_(std::make_shared<Instant>(start)),
      zone(timeZoneNamed(zoneId)), clock{[t = time_] { return *t; }, [z = zone] { return z; }},
      db(std::make_shared<QuilletDatabase>(databasePath(folder_), clock)),
      repo(repository_.emplace(db, clock)) {}

void RepositoryFixture::startOver() {
    // Both are let go before the folder is emptied, so that no old connection of the fixture's is
    // left on deleted files.
    repository_.reset();
    db.reset();
    if (folder_)
        for (const auto& entry : std::filesystem::directory_iterator(folder_->path()))
            std::filesystem::remove_all(entry.path());
    db = std::make_shared<QuilletDatabase>(databasePath(folder_), clock);
    repository_.emplace(db, clock);
}

std::int64_t RepositoryFixture::count(const std::string& sql, const std::vector<SQLValue>& params) {
    // The result is used unchecked, so the query must give a row; COUNT without GROUP BY does so
    // even on an empty table.
    return db->queryOne(sql, params)->intOrZero("n");
}

std::optional<SQLRow> RepositoryFixture::findRow(const std::string& table, const std::string& id) {
    // The table name is joined into the text because SQL parameters stand for values, not
    // identifiers.
    return db->queryOne("SELECT * FROM " + table + " WHERE id = ?", {id});
}

SQLRow RepositoryFixture::row(const std::string& table, const std::string& id) {
    auto found = findRow(table, id);
    if (!found) throw std::logic_error("no row " + id + " in " + table);
    return *found;
}

void RepositoryFixture::insertGoal(const std::string& id, const std::string& title, std::int64_t sortOrder) {
    db->execute("INSERT INTO goals (id, title, sort_order, created_at, updated_at) VALUES (?, ?, ?, "
                "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                {id, title, sortOrder});
}

void RepositoryFixture::insertPerson(const std::string& id, const std::string& name,
                                     const std::string& aliasesJson, const std::string& phone,
                                     const std::string& org) {
    db->execute("INSERT INTO people (id, name, aliases_json, phone, org, created_at, updated_at) VALUES (?, "
                "?, ?, ?, ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                {id, name, aliasesJson, phone, org});
}

void RepositoryFixture::tombstone(const std::string& table, const std::string& id) {
    db->execute("UPDATE " + table + " SET deleted_at = '2025-06-01T00:00:00.000Z' WHERE id = ?", {id});
}

Item RepositoryFixture::task(const std::string& title) {
    return repo.createItem(title, "", ItemKind::task, ItemStatus::todo, ItemPriority::normal);
}

} // namespace quillet::testing
