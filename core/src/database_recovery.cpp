#include "quillet/database_recovery.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <sqlite3.h>

#include "damaged_table_reader.h"
#include "failure_cause.h"
#include "quillet/database.h"
#include "quillet/ids.h"
#include "sql_identifier.h"

namespace quillet {

namespace {

namespace fs = std::filesystem;

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
using Row = DamagedTableReader::Row;

// The search index's own copy of each live item: its content table holds the index's columns
// in order (item id, title, raw text, body) as c0 to c3.
constexpr const char* indexCopyTable = "items_fts_content";
constexpr const char* indexCopyColumns[] = {"c0", "c1", "c2", "c3"};

// Tables that mirror the items, links and people (the search index, the tallies and goal counts, the
// name keys), which the new file builds from the rows copied into it, and SQLite's own.
bool isMirror(const std::string& table) {
    return table.starts_with("sqlite_") || table.starts_with("items_fts") || table == "item_tallies" ||
           table == "goal_item_counts" || table == "person_keys";
}

Connection open(const fs::path& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw QuilletDatabaseError::openFailed(raw ? sqlite3_errmsg(raw) : "code " + std::to_string(rc),
                                               failureCause(raw, rc));
    return connection;
}

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw QuilletDatabaseError::executeFailed(sqlite3_errmsg(db), failureCause(db, rc));
}

Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    Statement statement(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) throw QuilletDatabaseError::prepareFailed(sqlite3_errmsg(db), failureCause(db, rc));
    return statement;
}

void bindValues(sqlite3_stmt* statement, const Row& values) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const SQLValue& value = values[i];
        if (value.isInt())
            sqlite3_bind_int64(statement, at, value.intValue());
        else if (value.isDouble())
            sqlite3_bind_double(statement, at, value.doubleValue());
        else if (value.isText())
            sqlite3_bind_text(statement, at, value.textValue().data(),
                              static_cast<int>(value.textValue().size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, at);
    }
}

// Runs a statement that gives no rows; false when a constraint of the new file refused it.
bool write(sqlite3* db, sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) return false;
    fail(db, rc);
}

void exec(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

// The first column of each row of `sql`, as texts.
std::vector<std::string> texts(sqlite3* db, const std::string& sql) {
    const Statement statement = prepare(db, sql);
    std::vector<std::string> out;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        out.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) fail(db, rc);
    return out;
}

// The columns of `table` in the file, or none when its schema cannot be read.
std::optional<std::vector<std::string>> columnsOf(sqlite3* db, const std::string& table) {
    sqlite3_stmt* raw = nullptr;
    const std::string sql = "SELECT name FROM pragma_table_info(?1)";
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    const Statement statement(raw, sqlite3_finalize);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(raw, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> columns;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
        if (rc == SQLITE_DONE) return columns;
    }
    if (isDamagedFileCode(rc)) return std::nullopt;
    fail(db, rc);
}

// Whether the file's schema names `name` of `type`; false when the schema cannot be read.
bool has(sqlite3* db, const char* type, const std::string& name) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = ?1 AND name = ?2", -1, &raw,
                                nullptr);
    const Statement statement(raw, sqlite3_finalize);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(raw, 1, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(raw, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(raw);
    }
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE || isDamagedFileCode(rc)) return false;
    fail(db, rc);
}

// The new file without its mirrors of the rows and the triggers that keep them, so that the rows go
// in as plain rows; opening the file then builds each mirror at once from all of them.
void dropMirrors(sqlite3* db) {
    for (const std::string& trigger : texts(db, "SELECT name FROM sqlite_schema WHERE type = 'trigger'"))
        exec(db, "DROP TRIGGER " + quotedIdentifier(trigger));
    for (const std::string& table : texts(db, "SELECT name FROM sqlite_schema WHERE type = 'table'"))
        if (isMirror(table) && !table.starts_with("sqlite_") && has(db, "table", table))
            exec(db, "DROP TABLE " + quotedIdentifier(table));
}

// The tables of the new file to copy, each after the tables its foreign keys name.
std::vector<std::string> copyOrder(sqlite3* db) {
    std::map<std::string, std::set<std::string>> parents;
    for (const std::string& table :
         texts(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
        if (isMirror(table)) continue;
        auto& named = parents[table];
        for (const std::string& parent :
             texts(db, "SELECT \"table\" FROM pragma_foreign_key_list(" + quotedIdentifier(table) + ")"))
            if (parent != table) named.insert(parent);
    }
    std::vector<std::string> order;
    std::set<std::string> placed;
    while (order.size() < parents.size()) {
        const std::size_t before = order.size();
        for (const auto& [table, named] : parents) {
            if (placed.contains(table)) continue;
            if (std::all_of(named.begin(), named.end(), [&](const std::string& parent) {
                    return placed.contains(parent) || !parents.contains(parent);
                })) {
                order.push_back(table);
                placed.insert(table);
            }
        }
        // A cycle: the rest in name order.
        if (order.size() == before)
            for (const auto& [table, named] : parents)
                if (placed.insert(table).second) order.push_back(table);
    }
    return order;
}

// A version 7 id's time, as a stored timestamp.
std::optional<std::string> timeOfId(const std::string& id) {
    if (id.size() != 36 || id[8] != '-' || id[13] != '-' || id[14] != '7') return std::nullopt;
    std::int64_t millis = 0;
    for (const char c : id.substr(0, 8) + id.substr(9, 4)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        millis = millis * 16 + digit;
    }
    return QuilletIDs::utcNowISO(static_cast<Instant>(millis) / 1000.0);
}

// Removes the folder it was given on every way out.
class WorkFolder {
public:
    explicit WorkFolder(fs::path path) : path_(std::move(path)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// One recovery: the damaged copy read, the new file written.
class Copier {
public:
    Copier(sqlite3* source, sqlite3* target, const Clock& clock, std::stop_token stop)
        : source_(source), target_(target), reader_(source), clock_(clock), stop_(std::move(stop)) {}

    DatabaseRecoveryReport run() {
        DatabaseRecoveryReport report;
        for (const std::string& table : copyOrder(target_)) {
            report.tables.push_back(copyTable(table));
            if (table == "items") itemsFromIndex(report);
        }
        keepRowidSequences();
        report.deviceKept =
            report.table("sync_state").read > 0 && count("SELECT COUNT(*) FROM sync_state WHERE id = 1") == 1;
        // Every record is pulled again: the Host PC's full versions replace what came back partly.
        exec(target_, "UPDATE sync_state SET last_pulled_seq = 0");
        report.syncs = count("SELECT COUNT(*) FROM sync_state WHERE server_url != ''") > 0;
        const std::int64_t live = count("SELECT COUNT(*) FROM items WHERE deleted_at IS NULL");
        report.itemsFromRows = live - report.itemsFromIndex;
        for (const auto& [id, isLive] : indexedItems_)
            if (isLive && !hasItem(id)) ++report.itemsLost;
        return report;
    }

private:
    struct ItemState {
        SQLValue kind;
        SQLValue status;
        bool live = false;
    };

    std::int64_t count(const std::string& sql) {
        const Statement statement = prepare(target_, sql);
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW) fail(target_, rc);
        return sqlite3_column_int64(statement.get(), 0);
    }

    bool hasItem(const std::string& id) {
        if (!hasItem_) hasItem_ = prepare(target_, "SELECT 1 FROM items WHERE id = ?1");
        bindValues(hasItem_.get(), {id});
        const int rc = sqlite3_step(hasItem_.get());
        sqlite3_reset(hasItem_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(target_, rc);
        return rc == SQLITE_ROW;
    }

    DatabaseRecoveryReport::Table copyTable(const std::string& table) {
        DatabaseRecoveryReport::Table result{table};
        const auto sourceColumns = columnsOf(source_, table);
        if (!sourceColumns) {
            result.damageMet = true;
            return result;
        }
        const auto targetColumns = columnsOf(target_, table);
        std::vector<std::string> columns;
        for (const std::string& column : targetColumns.value_or(std::vector<std::string>{}))
            if (std::find(sourceColumns->begin(), sourceColumns->end(), column) != sourceColumns->end())
                columns.push_back(column);
        if (columns.empty()) return result;

        // A row that names a parent this file does not hold keeps its place without it where the
        // parent's removal would only clear the column (an item's category); elsewhere the row is
        // refused by the foreign key.
        struct Clearable {
            std::size_t column;
            Statement parentExists;
        };
        std::vector<Clearable> clearable;
        const Statement keys =
            prepare(target_, "SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(" +
                                 quotedIdentifier(table) + ") WHERE on_delete = 'SET NULL'");
        while (sqlite3_step(keys.get()) == SQLITE_ROW) {
            const std::string from = reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), 0));
            const std::string parent = reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), 1));
            const auto* to = reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), 2));
            const auto at = std::find(columns.begin(), columns.end(), from);
            if (at == columns.end()) continue;
            clearable.push_back({static_cast<std::size_t>(at - columns.begin()),
                                 prepare(target_, "SELECT 1 FROM " + quotedIdentifier(parent) + " WHERE " +
                                                      quotedIdentifier(to ? to : "rowid") + " = ?1")});
        }

        const Statement insert = prepare(target_, insertSql(table, columns));
        const auto outcome = reader_.readTable(table, columns, [&](const Row& read) {
            if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
            Row row = read;
            for (const Clearable& key : clearable) {
                if (row[key.column].isNull()) continue;
                bindValues(key.parentExists.get(), {row[key.column]});
                const int rc = sqlite3_step(key.parentExists.get());
                sqlite3_reset(key.parentExists.get());
                if (rc == SQLITE_DONE)
                    row[key.column] = SQLValue();
                else if (rc != SQLITE_ROW)
                    fail(target_, rc);
            }
            bindValues(insert.get(), row);
            if (!write(target_, insert.get())) ++result.refused;
        });
        result.read = outcome.rows;
        result.damageMet = outcome.damageMet;
        return result;
    }

    // An insert that takes the place of a row the new file was seeded with (a default category,
    // the sync state).
    static std::string insertSql(const std::string& table, const std::vector<std::string>& columns) {
        std::string names, values, updates;
        for (const std::string& column : columns) {
            if (!names.empty()) {
                names += ", ";
                values += ", ";
            }
            names += quotedIdentifier(column);
            values += "?";
            if (column == "id") continue;
            if (!updates.empty()) updates += ", ";
            updates += quotedIdentifier(column) + " = excluded." + quotedIdentifier(column);
        }
        std::string sql = "INSERT INTO " + quotedIdentifier(table) + " (" + names + ") VALUES (" + values + ")";
        if (std::find(columns.begin(), columns.end(), "id") != columns.end() && !updates.empty())
            sql += " ON CONFLICT(id) DO UPDATE SET " + updates;
        return sql;
    }

    // Items whose row was not read, from the search index's copy of their texts. Their kind and
    // status come from the index of the items' states where it can be read; everything else takes
    // its default, and the version is dated to the item's creation with no server sequence, so the
    // Host PC's record wins the next pull and nothing of it is sent back as a change.
    void itemsFromIndex(DatabaseRecoveryReport& report) {
        readItemStates();
        DatabaseRecoveryReport::Table result{indexCopyTable};
        if (has(source_, "table", indexCopyTable)) {
            const Statement insert = prepare(
                target_, "INSERT INTO items (id, kind, status, title, raw_text, body_md, created_at, "
                         "updated_at) VALUES (?1, COALESCE(?2, 'task'), COALESCE(?3, 'todo'), ?4, ?5, ?6, "
                         "?7, ?7)");
            const std::vector<std::string> columns(std::begin(indexCopyColumns), std::end(indexCopyColumns));
            const auto outcome = reader_.readTable(indexCopyTable, columns, [&](const Row& row) {
                if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
                if (!row[0].isText() || row[0].textValue().empty()) return;
                const std::string& id = row[0].textValue();
                if (hasItem(id)) return;
                const auto state = indexedStates_.find(id);
                const auto text = [](const SQLValue& value) { return value.isText() ? value : SQLValue(""); };
                const std::string stamp = timeOfId(id).value_or(QuilletIDs::utcNowISO(clock_.now()));
                bindValues(insert.get(), {id, state == indexedStates_.end() ? SQLValue() : state->second.kind,
                                          state == indexedStates_.end() ? SQLValue() : state->second.status,
                                          text(row[1]), text(row[2]), text(row[3]), stamp});
                if (write(target_, insert.get())) {
                    ++report.itemsFromIndex;
                } else {
                    // A kind or status the rules refuse: the defaults then.
                    bindValues(insert.get(),
                               {id, SQLValue(), SQLValue(), text(row[1]), text(row[2]), text(row[3]), stamp});
                    if (write(target_, insert.get()))
                        ++report.itemsFromIndex;
                    else
                        ++result.refused;
                }
            });
            result.read = outcome.rows;
            result.damageMet = outcome.damageMet;
        }
        report.tables.push_back(result);
    }

    // The ids, kinds and states of the items as the index over them holds them, read without
    // the items' own pages.
    void readItemStates() {
        if (!has(source_, "index", "ix_items_id_state")) return;
        const std::string select =
            "SELECT id, kind, status, deleted_at IS NULL FROM items INDEXED BY ix_items_id_state ORDER BY id";
        reader_.readBothEnds(select, select + " DESC", [&](const Row& row) {
            if (!row[0].isText()) return;
            const bool live = row[3].isInt() && row[3].intValue() != 0;
            indexedItems_[row[0].textValue()] = live;
            indexedStates_[row[0].textValue()] = {row[1], row[2], live};
        });
    }

    // AUTOINCREMENT tables go on from the highest rowid the damaged file ever gave out, so the
    // outbox never hands the Host PC an id it already acknowledged.
    void keepRowidSequences() {
        if (!has(source_, "table", "sqlite_sequence") || !has(target_, "table", "sqlite_sequence")) return;
        const Statement raise =
            prepare(target_, "UPDATE sqlite_sequence SET seq = MAX(seq, ?2) WHERE name = ?1");
        const Statement add = prepare(target_, "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE "
                                               "NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
        reader_.readTable("sqlite_sequence", {"name", "seq"}, [&](const Row& row) {
            if (!row[0].isText() || !row[1].isInt()) return;
            for (sqlite3_stmt* statement : {raise.get(), add.get()}) {
                bindValues(statement, row);
                write(target_, statement);
            }
        });
    }

    sqlite3* source_;
    sqlite3* target_;
    DamagedTableReader reader_;
    const Clock& clock_;
    std::stop_token stop_;
    Statement hasItem_{nullptr, sqlite3_finalize};
    // Every item the index names, live or not.
    std::map<std::string, bool> indexedItems_;
    std::map<std::string, ItemState> indexedStates_;
};

} // namespace

std::string DatabaseRecovery::workFolderFor(const std::string& recoveredPath) {
    const fs::path target(recoveredPath);
    return (target.parent_path() / (target.filename().string() + ".work")).string();
}

void DatabaseRecovery::removeLeftWork(const std::string& recoveredPath) {
    std::error_code ignored;
    fs::remove_all(workFolderFor(recoveredPath), ignored);
}

DatabaseRecoveryReport DatabaseRecovery::recover(const std::string& damagedPath,
                                                 const std::string& recoveredPath, const Clock& clock,
                                                 std::stop_token stop) {
    const fs::path target(recoveredPath);
    const WorkFolder work(workFolderFor(recoveredPath));
    if (stop.stop_requested()) throw Stopped();

    // The damaged file as it is, with what its log holds: a connection of ours on the file itself
    // would write the shared memory beside it, and its last close could fold the log in.
    const fs::path copy = work.path() / "damaged.db";
    fs::copy_file(damagedPath, copy);
    if (fs::exists(damagedPath + "-wal")) fs::copy_file(damagedPath + "-wal", copy.string() + "-wal");

    const fs::path written = work.path() / "recovered.db";
    QuilletDatabase(written.string(), clock).close();
    DatabaseRecoveryReport report;
    {
        const Connection source = open(copy, SQLITE_OPEN_READONLY);
        // Checks each cell's size as it is read, so more damage is found rather than read as rows.
        exec(source.get(), "PRAGMA cell_size_check = ON");
        const Connection target = open(written, SQLITE_OPEN_READWRITE);
        exec(target.get(), "PRAGMA foreign_keys = ON");
        exec(target.get(), "BEGIN IMMEDIATE");
        dropMirrors(target.get());
        report = Copier(source.get(), target.get(), clock, stop).run();
        exec(target.get(), "COMMIT");
    }
    if (stop.stop_requested()) throw Stopped();
    if (report.nothingRead()) return report;
    {
        // Opened as a file made before the mirrors: they are made and filled from the rows.
        QuilletDatabase rebuilt(written.string(), clock);
        // One file to move into place, its log folded in.
        rebuilt.execScript("PRAGMA journal_mode = DELETE");
    }
    fs::rename(written, target);
    report.recoveredPath = recoveredPath;
    return report;
}

} // namespace quillet
