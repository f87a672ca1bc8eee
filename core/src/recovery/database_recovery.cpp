#include "quillet/database_recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <sqlite3.h>

#include "damaged_file_scan.h"
#include "database_file_pages.h"
#include "failure_cause.h"
#include "file_record.h"
#include "quillet/database.h"
#include "quillet/ids.h"
#include "sql_identifier.h"
#include "table_names.h"
#include "table_shape.h"

namespace quillet {

namespace {

namespace fs = std::filesystem;

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Connection open(const fs::path& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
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

void exec(sqlite3* db, const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
}

// Runs a statement that gives no rows; false when a rule of the new file refused it.
bool write(sqlite3* db, sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) return false;
    fail(db, rc);
}

std::int64_t count(sqlite3* db, const std::string& sql) {
    const Statement statement = prepare(db, sql);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) fail(db, rc);
    return sqlite3_column_int64(statement.get(), 0);
}

// Binds field `field` of `record` to parameter `at`; the record's bytes outlive the statement's step.
void bindField(sqlite3_stmt* statement, int at, const FileRecord& record, int field) {
    switch (record.kind(field)) {
    case FileRecord::Kind::null:
        sqlite3_bind_null(statement, at);
        break;
    case FileRecord::Kind::integer:
        sqlite3_bind_int64(statement, at, record.integer(field));
        break;
    case FileRecord::Kind::real:
        sqlite3_bind_double(statement, at, record.real(field));
        break;
    case FileRecord::Kind::text: {
        const std::string_view text = record.bytes(field);
        sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        break;
    }
    case FileRecord::Kind::blob: {
        const std::string_view bytes = record.bytes(field);
        sqlite3_bind_blob(statement, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        break;
    }
    }
}

std::optional<std::string> textOf(const FileRecord& record, int field) {
    if (field >= record.fieldCount() || record.kind(field) != FileRecord::Kind::text) return std::nullopt;
    return std::string(record.bytes(field));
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

// Writes what the file holds to the disk, so that a rename after it never names a file that a
// crash leaves short.
void flushToDisk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw QuilletDatabaseError::executeFailed(
            path.string() + ": " + std::strerror(error),
            error == ENOSPC || error == EFBIG ? QuilletDatabaseError::Cause::diskFull : QuilletDatabaseError::Cause::unknown);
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

// One recovery: the damaged file's rows read page by page, the new file written with them. The new
// file's triggers fill its mirrors (search index, tallies, goal counts, name keys) as the rows go in.
class Copier {
public:
    Copier(const DatabaseFilePages& pages, sqlite3* target, const Clock& clock, std::stop_token stop)
        : Copier(pages, target, clock, std::move(stop), TableShape::ofApp(target)) {}

    DatabaseRecoveryReport run() {
        // The search index is filled once, after the rows: through the triggers, each row's own
        // statement would write out the index's pending terms as a segment of their own.
        std::vector<std::string> searchTriggers;
        {
            const Statement triggers = prepare(
                target_, "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE '%items_fts%'");
            while (sqlite3_step(triggers.get()) == SQLITE_ROW) {
                searchTriggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(triggers.get(), 1)));
                exec(target_, "DROP TRIGGER " +
                                  quotedIdentifier(reinterpret_cast<const char*>(sqlite3_column_text(triggers.get(), 0))));
            }
        }
        exec(target_, "CREATE TABLE recovery_untrusted (id TEXT PRIMARY KEY) WITHOUT ROWID; "
                      "CREATE TABLE recovery_untrusted_changes (id INTEGER PRIMARY KEY); "
                      "CREATE TABLE recovery_from_index (id TEXT PRIMARY KEY) WITHOUT ROWID");
        scan_.run([&](const TableShape& shape, std::int64_t rowid, const FileRecord& record, bool trusted) {
            copyRow(shape, rowid, record, trusted);
        });

        DatabaseRecoveryReport report;
        const bool itemsWhole = !scan_.damageMet("items") && !scan_.unlocated("items") && !scan_.foundApart("items") &&
                                untrustedItems_ == 0;
        if (!itemsWhole) itemsFromIndex(report);
        dropOrphans();
        dropChangesTakenBefore();
        keepOutboxCounter(report);
        report.schemaDamaged = scan_.schemaDamaged();

        for (const std::string& table : order_) {
            DatabaseRecoveryReport::Table& counted = tables_[table];
            counted.name = table;
            counted.damageMet = scan_.damageMet(table);
            report.tables.push_back(counted);
            if (table == "items") report.tables.push_back(indexCopy_);
        }
        const std::int64_t live = count(target_, "SELECT COUNT(*) FROM items WHERE deleted_at IS NULL");
        report.itemsFromRows = live - report.itemsFromIndex;
        report.deviceKept = count(target_, "SELECT COUNT(*) FROM sync_state WHERE id = 1") == 1 && !report.deviceRenewed;
        // Every record is pulled again: the Host PC's full versions replace what came back partly.
        exec(target_, "UPDATE sync_state SET last_pulled_seq = 0");
        report.syncs = count(target_, "SELECT COUNT(*) FROM sync_state WHERE server_url != ''") > 0;
        restoreDefaultCategories();
        for (const std::string& statement : QuilletDatabase::searchIndexFill())
            exec(target_, statement);
        for (const std::string& trigger : searchTriggers)
            exec(target_, trigger);
        exec(target_, "DROP TABLE recovery_untrusted; DROP TABLE recovery_untrusted_changes; "
                      "DROP TABLE recovery_from_index");
        return report;
    }

private:
    // `shapes` are the new file's own, so their columns are the ones it has.
    Copier(const DatabaseFilePages& pages, sqlite3* target, const Clock& clock, std::stop_token stop,
           const std::vector<TableShape>& shapes)
        : target_(target), clock_(clock), stop_(stop),
          scan_(pages, shapes, {tableNames::indexCopy, tableNames::itemStates}, stop) {
        // The search index's copy is read only for the items whose rows are lost.
        for (const TableShape& shape : shapes) {
            if (!shape.index.empty() || shape.table == tableNames::sequences || shape.table == tableNames::indexCopy)
                continue;
            std::set<std::string>& columns = targetColumns_[shape.table];
            if (columns.empty()) order_.push_back(shape.table);
            for (const TableShape::Column& column : shape.columns)
                columns.insert(column.name);
        }
    }

    void checkStop() const {
        if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
    }

    bool hasItem(const std::string& id) {
        if (!hasItem_) hasItem_ = prepare(target_, "SELECT 1 FROM items WHERE id = ?1");
        sqlite3_bind_text(hasItem_.get(), 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(hasItem_.get());
        sqlite3_reset(hasItem_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(target_, rc);
        return rc == SQLITE_ROW;
    }

    // The insert of `fields` fields of rows of `shape`: the columns the new file has, a row id that
    // is its own column taken from the cell. A later copy of a row with an id (a freed page's older
    // one) replaces the one in only where it is newer.
    struct Insert {
        Statement statement{nullptr, sqlite3_finalize};
        // Per parameter: the record's field, or -1 for the row id.
        std::vector<int> fields;
    };

    Insert& insertFor(const TableShape& shape, int fields) {
        Insert& insert = inserts_[{&shape, fields}];
        if (insert.statement) return insert;
        const std::set<std::string>& columns = targetColumns_[shape.table];
        std::string names, values, updates;
        bool keyedById = false;
        bool dated = false;
        for (int i = 0; i < fields; ++i) {
            const TableShape::Column& column = shape.columns[static_cast<std::size_t>(i)];
            if (!columns.contains(column.name)) continue;
            if (!names.empty()) {
                names += ", ";
                values += ", ";
            }
            names += quotedIdentifier(column.name);
            values += "?";
            insert.fields.push_back(column.form == TableShape::Form::rowid ? -1 : i);
            if (column.name == "updated_at") dated = true;
            if (column.name == "id" && column.form != TableShape::Form::rowid) {
                keyedById = true;
                continue;
            }
            if (!updates.empty()) updates += ", ";
            updates += quotedIdentifier(column.name) + " = excluded." + quotedIdentifier(column.name);
        }
        std::string sql = "INSERT INTO " + quotedIdentifier(shape.table) + " (" + names + ") VALUES (" + values + ")";
        if (keyedById && dated && !updates.empty())
            sql += " ON CONFLICT(id) DO UPDATE SET " + updates + " WHERE excluded.updated_at > " +
                   quotedIdentifier(shape.table) + ".updated_at";
        else
            sql += " ON CONFLICT DO NOTHING";
        insert.statement = prepare(target_, sql);
        return insert;
    }

    void copyRow(const TableShape& shape, std::int64_t rowid, const FileRecord& record, bool trusted) {
        checkStop();
        if (shape.table == tableNames::sequences) {
            if (trusted && textOf(record, 0) == "sync_outbox" && record.kind(1) == FileRecord::Kind::integer) {
                outboxCounter_ = std::max(outboxCounter_.value_or(0), record.integer(1));
            }
            return;
        }
        DatabaseRecoveryReport::Table& counted = tables_[shape.table];
        ++counted.read;
        Insert& insert = insertFor(shape, record.fieldCount());
        sqlite3_stmt* statement = insert.statement.get();
        for (std::size_t p = 0; p < insert.fields.size(); ++p) {
            const int field = insert.fields[p];
            if (field < 0)
                sqlite3_bind_int64(statement, static_cast<int>(p) + 1, rowid);
            else
                bindField(statement, static_cast<int>(p) + 1, record, field);
        }
        if (!write(target_, statement)) ++counted.refused;
        if (!trusted && shape.table == "sync_outbox") {
            if (!untrustedChange_)
                untrustedChange_ = prepare(target_, "INSERT OR IGNORE INTO recovery_untrusted_changes (id) VALUES (?1)");
            sqlite3_bind_int64(untrustedChange_.get(), 1, rowid);
            write(target_, untrustedChange_.get());
        }
        if (!trusted && shape.table == "items") {
            if (const auto id = textOf(record, shape.columnOf("id"))) {
                if (!untrusted_) untrusted_ = prepare(target_, "INSERT OR IGNORE INTO recovery_untrusted (id) VALUES (?1)");
                sqlite3_bind_text(untrusted_.get(), 1, id->data(), static_cast<int>(id->size()), SQLITE_TRANSIENT);
                write(target_, untrusted_.get());
                ++untrustedItems_;
            }
        }
    }

    // Items whose row was not read, from the search index's copy of their texts. Their kind, status
    // and removal come from the index of the items' states where it can be read: an item removed
    // there stays removed. Everything else takes its default, and the version is dated to the
    // item's creation with no server sequence, so the Host PC's record wins the next pull and nothing
    // of it is sent back as a change.
    void itemsFromIndex(DatabaseRecoveryReport& report) {
        exec(target_, "CREATE TABLE recovery_states (id TEXT PRIMARY KEY, kind, status, deleted_at, removed INTEGER) "
                      "WITHOUT ROWID");
        {
            // Of two entries for one item (a freed page's older copy), a removal wins.
            const Statement state = prepare(
                target_, "INSERT INTO recovery_states (id, kind, status, deleted_at, removed) VALUES (?1, ?2, ?3, ?4, "
                         "?4 IS NOT NULL) ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, status = excluded.status, "
                         "deleted_at = COALESCE(recovery_states.deleted_at, excluded.deleted_at), "
                         "removed = MAX(recovery_states.removed, excluded.removed)");
            scan_.readDeferred(tableNames::itemStates, [&](const TableShape& shape, std::int64_t, const FileRecord& record,
                                                           bool) {
                checkStop();
                const int id = shape.columnOf("id");
                if (!textOf(record, id)) return;
                bindField(state.get(), 1, record, id);
                for (const auto& [column, at] : {std::pair{"kind", 2}, {"status", 3}, {"deleted_at", 4}}) {
                    const int field = shape.columnOf(column);
                    if (field >= 0 && field < record.fieldCount())
                        bindField(state.get(), at, record, field);
                    else
                        sqlite3_bind_null(state.get(), at);
                }
                write(target_, state.get());
            });
        }
        {
            const Statement stateOf =
                prepare(target_, "SELECT kind, status, deleted_at FROM recovery_states WHERE id = ?1");
            const Statement insert = prepare(
                target_, "INSERT INTO items (id, kind, status, title, raw_text, body_md, created_at, updated_at, "
                         "deleted_at) VALUES (?1, COALESCE(?2, 'task'), COALESCE(?3, 'todo'), ?4, ?5, ?6, ?7, ?7, ?8)");
            scan_.readDeferred(tableNames::indexCopy, [&](const TableShape& shape, std::int64_t, const FileRecord& record,
                                                          bool) {
                checkStop();
                ++indexCopy_.read;
                const auto id = textOf(record, shape.columnOf("c0"));
                if (!id || id->empty() || hasItem(*id)) return;
                sqlite3_bind_text(stateOf.get(), 1, id->data(), static_cast<int>(id->size()), SQLITE_STATIC);
                int rc = sqlite3_step(stateOf.get());
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(target_, rc);
                const bool known = rc == SQLITE_ROW;
                const auto column = [&](int at) -> std::optional<std::string> {
                    if (!known || sqlite3_column_type(stateOf.get(), at) != SQLITE_TEXT) return std::nullopt;
                    return reinterpret_cast<const char*>(sqlite3_column_text(stateOf.get(), at));
                };
                const auto kind = column(0);
                const auto status = column(1);
                const auto deletedAt = column(2);
                sqlite3_reset(stateOf.get());
                const std::string stamp = timeOfId(*id).value_or(QuilletIDs::utcNowISO(clock_.now()));
                const auto bindText = [&](int at, const std::optional<std::string>& text) {
                    if (text)
                        sqlite3_bind_text(insert.get(), at, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
                    else
                        sqlite3_bind_null(insert.get(), at);
                };
                const auto copyText = [&](int at, const char* name) {
                    const auto text = textOf(record, shape.columnOf(name));
                    bindText(at, text.value_or(""));
                };
                bindText(1, *id);
                copyText(4, "c1");
                copyText(5, "c2");
                copyText(6, "c3");
                bindText(7, stamp);
                bindText(8, deletedAt);
                bool stored = false;
                // A kind or status the rules refuse: the defaults then.
                for (const bool withState : {true, false}) {
                    bindText(2, withState ? kind : std::nullopt);
                    bindText(3, withState ? status : std::nullopt);
                    if ((stored = write(target_, insert.get()))) break;
                }
                if (!stored) {
                    ++indexCopy_.refused;
                    return;
                }
                if (!deletedAt) ++report.itemsFromIndex;
                if (!fromIndex_) fromIndex_ = prepare(target_, "INSERT OR IGNORE INTO recovery_from_index (id) VALUES (?1)");
                sqlite3_bind_text(fromIndex_.get(), 1, id->data(), static_cast<int>(id->size()), SQLITE_STATIC);
                write(target_, fromIndex_.get());
            });
        }
        indexCopy_.damageMet = scan_.damageMet(tableNames::indexCopy);
        // A row from a page that may be a freed one's older copy gives way to a removal the index
        // knows of.
        exec(target_, "UPDATE items SET deleted_at = (SELECT s.deleted_at FROM recovery_states s WHERE s.id = items.id) "
                      "WHERE deleted_at IS NULL AND id IN (SELECT id FROM recovery_untrusted) AND EXISTS "
                      "(SELECT 1 FROM recovery_states s WHERE s.id = items.id AND s.removed)");
        report.itemsLost = count(target_, "SELECT COUNT(*) FROM recovery_states s WHERE NOT s.removed AND NOT EXISTS "
                                          "(SELECT 1 FROM items i WHERE i.id = s.id)");
        exec(target_, "DROP TABLE recovery_states");
    }

    // Rows that name a row this file does not hold: a link or part of a lost item goes, a lost
    // category is cleared from its items, as removing the parent would do.
    void dropOrphans() {
        for (const std::string& table : order_) {
            const Statement keys = prepare(target_, "SELECT \"from\", \"table\", \"to\", on_delete FROM "
                                                    "pragma_foreign_key_list(" + quotedIdentifier(table) + ")");
            while (sqlite3_step(keys.get()) == SQLITE_ROW) {
                const auto text = [&](int at) {
                    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), at));
                    return std::string(value ? value : "");
                };
                const std::string from = quotedIdentifier(text(0));
                const std::string parent = quotedIdentifier(text(1));
                const std::string to = quotedIdentifier(text(2).empty() ? "rowid" : text(2));
                const std::string missing = from + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " +
                                            to + " = " + quotedIdentifier(table) + "." + from + ")";
                if (text(3) == "SET NULL") {
                    exec(target_, "UPDATE " + quotedIdentifier(table) + " SET " + from + " = NULL WHERE " + missing);
                } else {
                    exec(target_, "DELETE FROM " + quotedIdentifier(table) + " WHERE " + missing);
                    tables_[table].refused += sqlite3_changes64(target_);
                }
            }
        }
    }

    // A change waiting for the Host PC read from a page that may be a freed one's older copy could be
    // one the Host PC took long ago; sent again, it would put an older version over a newer one. It
    // stays only while its record, read from its own row, still rests on the version the change was
    // made on: the Host PC's acknowledgement moves the record's sequence past it.
    void dropChangesTakenBefore() {
        std::string standing;
        for (const std::string& table : order_) {
            const auto& columns = targetColumns_[table];
            if (!columns.contains("id") || !columns.contains("server_seq")) continue;
            if (!standing.empty()) standing += " OR ";
            standing += "(o.table_name = '" + table + "' AND EXISTS (SELECT 1 FROM " + quotedIdentifier(table) +
                        " r WHERE r.id = o.record_id AND r.server_seq = o.base_server_seq))";
        }
        exec(target_, "DELETE FROM sync_outbox WHERE id IN (SELECT o.id FROM sync_outbox o JOIN "
                      "recovery_untrusted_changes u ON u.id = o.id WHERE NOT (" +
                          (standing.empty() ? std::string("0") : standing) +
                          ") OR o.record_id IN (SELECT id FROM recovery_from_index))");
        tables_["sync_outbox"].refused += sqlite3_changes64(target_);
    }

    // The outbox goes on from the highest id the damaged file gave out, so that no change is ever
    // sent under an id the Host PC may hold for this device. Where that id cannot be read, this file
    // is a new device to the Host PC.
    void keepOutboxCounter(DatabaseRecoveryReport& report) {
        const bool known = outboxCounter_.has_value() ||
                           (!scan_.damageMet(tableNames::sequences) && !scan_.unlocated(tableNames::sequences));
        const std::int64_t highest = std::max(outboxCounter_.value_or(0), count(target_, "SELECT COALESCE(MAX(id), 0) FROM sync_outbox"));
        exec(target_, "DELETE FROM sqlite_sequence WHERE name = 'sync_outbox'");
        if (highest > 0)
            exec(target_, "INSERT INTO sqlite_sequence (name, seq) VALUES ('sync_outbox', " + std::to_string(highest) + ")");
        if (!known && count(target_, "SELECT COUNT(*) FROM sync_state WHERE id = 1") == 1) {
            const Statement renew = prepare(target_, "UPDATE sync_state SET device_id = ?1 WHERE id = 1");
            const std::string device = QuilletIDs::uuidv7(clock_.now(), clock_.randomBytes);
            sqlite3_bind_text(renew.get(), 1, device.c_str(), -1, SQLITE_TRANSIENT);
            write(target_, renew.get());
            report.deviceRenewed = true;
        }
    }

    // The categories every file starts with, where the damaged file's own did not come back.
    void restoreDefaultCategories() {
        const Statement insert = prepare(target_, "INSERT OR IGNORE INTO categories (id, name, color_hex, keywords_json, "
                                                  "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
        const std::string now = QuilletIDs::utcNowISO(clock_.now());
        for (const auto& category : QuilletDatabase::defaultCategories()) {
            sqlite3_bind_text(insert.get(), 1, category.id, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert.get(), 2, category.name, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert.get(), 3, category.colorHex, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert.get(), 4, category.keywordsJson, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert.get(), 5, now.c_str(), -1, SQLITE_TRANSIENT);
            write(target_, insert.get());
        }
    }

    sqlite3* target_;
    const Clock& clock_;
    std::stop_token stop_;
    DamagedFileScan scan_;
    // The tables copied, in the order the report names them.
    std::vector<std::string> order_;
    std::map<std::string, std::set<std::string>> targetColumns_;
    std::map<std::pair<const TableShape*, int>, Insert> inserts_;
    std::map<std::string, DatabaseRecoveryReport::Table> tables_;
    DatabaseRecoveryReport::Table indexCopy_{tableNames::indexCopy};
    Statement hasItem_{nullptr, sqlite3_finalize};
    Statement untrusted_{nullptr, sqlite3_finalize};
    Statement untrustedChange_{nullptr, sqlite3_finalize};
    Statement fromIndex_{nullptr, sqlite3_finalize};
    std::int64_t untrustedItems_ = 0;
    // The highest outbox id the damaged file gave out, where its counter was read.
    std::optional<std::int64_t> outboxCounter_;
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
    // The damaged file and its log are only read, through descriptors of their own: SQLite is never
    // let near them, so nothing is written beside them.
    const DatabaseFilePages pages(damagedPath);

    const fs::path written = work.path() / "recovered.db";
    QuilletDatabase(written.string(), clock).close();
    DatabaseRecoveryReport report;
    {
        const Connection connection = open(written);
        sqlite3* db = connection.get();
        sqlite3_progress_handler(
            db, 10000, [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested() ? 1 : 0; },
            &stop);
        try {
            // A file of the work folder's own, which a failure removes: written without waiting for
            // the disk, and flushed once whole.
            exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; PRAGMA foreign_keys = OFF; "
                     "PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY; BEGIN IMMEDIATE");
            // The seed's rows give way to the damaged file's.
            exec(db, "DELETE FROM categories; DELETE FROM sync_state; DELETE FROM server_meta");
            report = Copier(pages, db, clock, stop).run();
            if (report.nothingRead()) return report;
            exec(db, "COMMIT");
        } catch (const QuilletDatabaseError&) {
            if (stop.stop_requested()) throw Stopped();
            throw;
        }
    }
    if (stop.stop_requested()) throw Stopped();
    flushToDisk(written);
    fs::rename(written, target);
    flushToDisk(target.parent_path());
    report.recoveredPath = recoveredPath;
    return report;
}

} // namespace quillet
