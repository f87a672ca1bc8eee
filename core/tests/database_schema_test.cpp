/*
 * Tests the schema that opening a QuilletDatabase creates, seeds and upgrades, and the triggers
 * and constraints it leaves in the file. The seeding and migration tests open an in-memory or
 * temporary database, sometimes first written by plain SQLite in an earlier layout, and then query
 * what the open left behind. Tests on the DatabaseSchemaRules fixture start from an empty
 * in-memory database and change rows through SQL. For goal counts and item tallies, one helper
 * computes the result from the base tables and a second reads the table kept by triggers, and the
 * two maps must agree after each statement in a list. Those lists are cumulative, so their order
 * matters.
 */
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillet/database.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;

// 2025-01-01T00:00:00Z
constexpr Instant newYear = 1735689600.0;

std::set<std::string> columnsOf(QuilletDatabase& db, const std::string& table) {
    std::set<std::string> names;
    for (const auto& row : db.query("PRAGMA table_info(" + table + ")"))
        names.insert(row.stringOrEmpty("name"));
    return names;
}

// The SQL must name its result n and return a row, since the result of queryOne is dereferenced
// unchecked. COUNT(*) without GROUP BY meets this, as it gives one row even when nothing matches.
std::int64_t count(QuilletDatabase& db, const std::string& sql) {
    return db.queryOne(sql)->intOrZero("n");
}

// Writes a database file with plain SQLite from a script, as an older app version would have.
void writeDatabaseFile(const std::string& path, const std::string& script) {
    // ASSERT macros need a function returning void, and a failed one leaves this helper only: the
    // calling test carries on with whatever file exists.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, script.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's buffer. On success the pointer
    // stays null, which sqlite3_free accepts.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(handle);
    // Checked after the close, so a failing script doesn't leave the handle open on the file.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Reads the whole file under the directory given by the QUILLET_TEST_FIXTURES macro. A file that
// can't be opened gives an empty string, so a wrong name shows up later, in the checks on the
// database.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QUILLET_TEST_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DatabaseSchema, NewDatabaseIsSeeded) {
    // The fixed clock makes the time part of the device id and the seeded timestamps predictable,
    // so they can be compared with literals.
    QuilletDatabase db(":memory:", Clock::fixed(newYear, "UTC"));

    const auto state = db.query("SELECT * FROM sync_state");
    ASSERT_EQ(state.size(), 1u);
    const SQLRow& row = state[0];
    EXPECT_EQ(row.intOrZero("id"), 1);
    // A version 7 UUID starts with 48 bits of Unix milliseconds: 1735689600 s is 1735689600000 ms,
    // or 01941f297c00 in hex, hence the fixed 01941f29-7c00. The 7 is the version and [89ab] the
    // variant; the remaining digits are random and only checked for form.
    EXPECT_TRUE(std::regex_match(row.stringOrEmpty("device_id"),
                                 std::regex("01941f29-7c00-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << row.stringOrEmpty("device_id");
    EXPECT_EQ(db.deviceId(), row.stringOrEmpty("device_id"));
    // Comparing the stored SQLValue keeps NULL, written SQLValue(), apart from 0 and the empty
    // string: last_sync_at has to be NULL while server_url has to be empty text.
    EXPECT_EQ(row.values.at("last_pulled_seq"), SQLValue(0));
    EXPECT_EQ(row.values.at("last_sync_at"), SQLValue());
    EXPECT_EQ(row.values.at("server_url"), SQLValue(""));
    EXPECT_EQ(row.values.at("schema_version"), SQLValue(1));

    const auto meta = db.query("SELECT id, latest_seq, schema_version FROM server_meta");
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0].values.at("id"), SQLValue(1));
    EXPECT_EQ(meta[0].values.at("latest_seq"), SQLValue(0));
    EXPECT_EQ(meta[0].values.at("schema_version"), SQLValue(1));

    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM sync_outbox"), 0);

    // In a newly filled table rowid order is insertion order, so this checks the order of seeding
    // as well as the contents.
    const auto categories = db.query("SELECT * FROM categories ORDER BY rowid");
    // Has to be fatal: the loop below uses the row number as an index into the six expected
    // entries.
    ASSERT_EQ(categories.size(), 6u);
    const std::vector<std::vector<std::string>> expected{
        {"01900000-0000-7000-8000-000000000001", "finance", "#34D399",
         R"(["finance", "invoice", "tagihan", "bayar", "biaya"])"},
        {"01900000-0000-7000-8000-000000000002", "legal", "#FBBF24",
         R"(["legal", "kontrak", "nda", "sla", "perjanjian"])"},
        {"01900000-0000-7000-8000-000000000003", "dev", "#38BDF8",
         R"(["dev", "api", "bug", "deploy", "code", "pr", "git"])"},
        {"01900000-0000-7000-8000-000000000004", "ops", "#818CF8",
         R"(["ops", "infra", "server", "minio", "netbird", "docker"])"},
        {"01900000-0000-7000-8000-000000000005", "meeting", "#F472B6",
         R"(["meeting", "call", "sync", "diskusi", "rapat"])"},
        {"01900000-0000-7000-8000-000000000006", "personal", "#94A3B8", R"(["personal", "pribadi"])"},
    };
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const SQLRow& category = categories[i];
        EXPECT_EQ((std::vector<std::string>{category.stringOrEmpty("id"), category.stringOrEmpty("name"),
                                            category.stringOrEmpty("color_hex"),
                                            category.stringOrEmpty("keywords_json")}),
                  expected[i]);
        // The fixed clock's instant written as UTC text with milliseconds, so the seed takes its
        // time from the injected clock and not from the system.
        EXPECT_EQ(category.stringOrEmpty("created_at"), "2025-01-01T00:00:00.000Z");
        EXPECT_EQ(category.stringOrEmpty("updated_at"), "2025-01-01T00:00:00.000Z");
        EXPECT_EQ(category.values.at("deleted_at"), SQLValue());
        EXPECT_EQ(category.values.at("server_seq"), SQLValue(0));
    }
}

TEST(DatabaseSchema, ReopeningChangesNothingUntilTheSyncStateRowIsGone) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    std::string firstDevice;
    {
        // The inner blocks destroy one database object before the next opens the same path, so
        // each open works from what was stored in the file.
        QuilletDatabase db(path);
        firstDevice = db.deviceId();
        // Leaves five of the six seeded categories. The next open must keep it at five.
        db.execute("DELETE FROM categories WHERE name = 'ops'");
    }
    {
        // Removed categories are not seeded again while the device has its id.
        QuilletDatabase db(path);
        EXPECT_EQ(db.deviceId(), firstDevice);
        EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM categories"), 5);
        EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM server_meta"), 1);
        // Marks a seeded row with a value the seed doesn't use, to show below whether a second
        // seeding overwrites rows that are already there.
        db.execute("UPDATE categories SET color_hex = '#000000' WHERE name = 'dev'");
        // The sync_state row is what tells an open that the device already has its id. Without it
        // the next open creates a new id and seeds again.
        db.execute("DELETE FROM sync_state");
    }
    QuilletDatabase db(path);
    EXPECT_FALSE(db.deviceId().empty());
    EXPECT_NE(db.deviceId(), firstDevice);
    // Seeding again adds what is missing and leaves the rest: five categories plus the returning
    // ops make six, and dev keeps the colour set above.
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM categories"), 6);
    EXPECT_EQ(db.queryOne("SELECT color_hex FROM categories WHERE name = 'dev'")->stringOrEmpty("color_hex"),
              "#000000");
}

TEST(DatabaseSchema, FailedSeedLeavesNothingAndFailsTheOpen) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    // The fourth seeded category is refused, after the device id and three categories went in.
    writeDatabaseFile(path,
                      "CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                      "color_hex TEXT NOT NULL DEFAULT '#00B7CD', keywords_json TEXT NOT NULL DEFAULT '[]', "
                      "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT, "
                      "server_seq INTEGER NOT NULL DEFAULT 0);"
                      "CREATE TRIGGER refuse_ops BEFORE INSERT ON categories WHEN NEW.name = 'ops' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Written as try and catch instead of EXPECT_THROW so that the message can be compared too. It
    // has to carry the trigger's own text, refused, after the prefix for a failed execute.
    try {
        QuilletDatabase db(path);
        ADD_FAILURE() << "open succeeded";
    } catch (const QuilletDatabaseError& error) {
        EXPECT_STREQ(error.what(), "SQLite execute gagal: refused");
    }

    // Looks at the file through plain SQLite, because opening it as a QuilletDatabase would run
    // the seed again and meet the same trigger.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Preparing succeeds only if both tables exist, so sync_state was created and stayed although
    // the seed failed. Its rows did not stay.
    ASSERT_EQ(sqlite3_prepare_v2(
                  handle, "SELECT (SELECT COUNT(*) FROM sync_state) + (SELECT COUNT(*) FROM categories)", -1,
                  &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Neither count can be negative, so a sum of 0 means both tables are empty. Had the first
    // inserts been kept, it would be 4: one device row and three categories.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}

TEST(DatabaseMigrations, OldLayoutGainsMissingColumnsWithDefaults) {
    TempDir dir;
    const std::string path = (dir / "old.db").string();
    writeDatabaseFile(path, fixture("old_layout.sql"));

    QuilletDatabase db(path);
    for (const char* table : {"items", "attachments", "people"}) {
        // A fresh database serves as the reference, so a column added to the current schema is
        // expected of the upgraded file too, with no list to maintain here.
        QuilletDatabase fresh(":memory:");
        EXPECT_EQ(columnsOf(db, table), columnsOf(fresh, table)) << table;
    }
    const auto attachment = db.queryOne("SELECT * FROM attachments");
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->values.at("rel_path"), SQLValue(""));
    EXPECT_EQ(attachment->values.at("synced_sha256"), SQLValue(""));
    EXPECT_EQ(attachment->values.at("dirty_local"), SQLValue(0));
    // A value from the old file, checked next to the added columns to show that the upgrade fills
    // in defaults without touching existing data.
    EXPECT_EQ(attachment->values.at("sha256"), SQLValue("ab12"));
    const auto person = db.queryOne("SELECT phone, org, apple_contact_id FROM people");
    // Compares the whole map, so an unexpected extra column in the result would fail as well as a
    // wrong value.
    EXPECT_EQ(person->values,
              (std::unordered_map<std::string, SQLValue>{
                  {"phone", SQLValue("")}, {"org", SQLValue("")}, {"apple_contact_id", SQLValue("")}}));
    EXPECT_EQ(db.queryOne("SELECT workspace_rel FROM items")->values.at("workspace_rel"), SQLValue(""));

    // An existing installation keeps its identity and is not seeded.
    EXPECT_EQ(db.deviceId(), "018f0000-0000-7000-8000-00000000abcd");
    // One category where a seeded database would have six.
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM categories"), 1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM server_meta"), 1);
}

TEST(DatabaseMigrations, OnlyTheMissingColumnIsAdded) {
    TempDir dir;
    const std::string path = (dir / "old.db").string();
    // This layout has phone and org already but lacks apple_contact_id and local_changes_json. Its
    // org is nullable and has no default, unlike the definition that gives upgraded files an empty
    // string.
    writeDatabaseFile(path,
                      "CREATE TABLE people (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                      "aliases_json TEXT NOT NULL DEFAULT '[]', note TEXT NOT NULL DEFAULT '', "
                      "phone TEXT NOT NULL DEFAULT '', org TEXT, created_at TEXT NOT NULL, "
                      "updated_at TEXT NOT NULL, deleted_at TEXT, server_seq INTEGER NOT NULL DEFAULT 0);"
                      "INSERT INTO people (id, name, phone, created_at, updated_at) "
                      "VALUES ('p', 'Sari', '628123', 't', 't');");
    QuilletDatabase db(path);
    const auto columns = db.query("PRAGMA table_info(people)");
    std::vector<std::string> names;
    for (const auto& column : columns)
        names.push_back(column.stringOrEmpty("name"));
    // SQLite appends added columns at the end of the table, so the two new names follow server_seq
    // and the original ten keep their places. Code that reads people by position would see a
    // different order in upgraded and fresh files.
    EXPECT_THAT(names, ElementsAre("id", "name", "aliases_json", "note", "phone", "org", "created_at",
                                   "updated_at", "deleted_at", "server_seq", "apple_contact_id", "local_changes_json"));
    const auto person = db.queryOne("SELECT phone, org, apple_contact_id FROM people");
    EXPECT_EQ(person->values.at("phone"), SQLValue("628123"));
    EXPECT_EQ(person->values.at("org"), SQLValue()); // its own older definition is kept
    EXPECT_EQ(person->values.at("apple_contact_id"), SQLValue(""));
}

TEST(DatabaseMigrations, OlderFileGainsPersonKeysAndListIndexes) {
    TempDir dir;
    const std::string path = (dir / "old.db").string();
    writeDatabaseFile(path, "CREATE TABLE people (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                            "aliases_json TEXT NOT NULL DEFAULT '[]', note TEXT NOT NULL DEFAULT '', "
                            "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT, "
                            "server_seq INTEGER NOT NULL DEFAULT 0);"
                            "INSERT INTO people (id, name, aliases_json, created_at, updated_at) "
                            "VALUES ('p', 'Sari', '[\"sari\", \"Bu Sari\"]', 't', 't'),"
                            " ('q', 'Gone', '[]', 't', 't');"
                            "UPDATE people SET deleted_at = 't' WHERE id = 'q';");
    QuilletDatabase db(path);
    std::set<std::string> keys;
    for (const auto& row : db.query("SELECT person_id, key FROM person_keys"))
        keys.insert(row.stringOrEmpty("person_id") + ":" + row.stringOrEmpty("key"));
    // Keys come from the name and the aliases in lower case: Sari and the alias sari fall together
    // as p:sari, and Bu Sari gives p:bu sari. Person q is a tombstone and gets none. Being a set,
    // this doesn't show whether a key is stored twice.
    EXPECT_EQ(keys, (std::set<std::string>{"p:sari", "p:bu sari"}));
    for (const char* index :
         {"ix_items_pinned_undated", "ix_items_done_day", "ix_items_list_order", "ix_person_keys_key"})
        EXPECT_TRUE(
            db.queryOne("SELECT 1 AS x FROM sqlite_master WHERE type = 'index' AND name = ?", {index}))
            << index;
}

// A file whose update trigger still fired on every column, as made before it named its columns.
TEST(DatabaseMigrations, PersonKeysAreRebuiltOnlyWhenTheirColumnsChange) {
    TempDir dir;
    const std::string oldPath = (dir / "old.db").string();
    writeDatabaseFile(oldPath,
                      "CREATE TABLE people (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                      "aliases_json TEXT NOT NULL DEFAULT '[]', note TEXT NOT NULL DEFAULT '', "
                      "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT, "
                      "server_seq INTEGER NOT NULL DEFAULT 0);"
                      "CREATE TABLE person_keys (person_id TEXT NOT NULL, key TEXT NOT NULL);"
                      "INSERT INTO people (id, name, created_at, updated_at) VALUES ('p', 'Sari', 't', 't'),"
                      " ('q', 'Budi', 't', 't');"
                      "INSERT INTO person_keys VALUES ('p', 'sari'), ('q', 'budi');"
                      "CREATE TRIGGER trg_people_keys_au AFTER UPDATE ON people BEGIN "
                      "DELETE FROM person_keys WHERE person_id = OLD.id; "
                      "INSERT INTO person_keys (person_id, key) SELECT NEW.id, lower(NEW.name); END;");
    // Runs the same steps on a new schema and on the old file, where the open must also replace
    // the trigger of the same name that fires on every update.
    for (const std::string& path : {std::string(":memory:"), oldPath}) {
        SCOPED_TRACE(path);
        QuilletDatabase db(path);
        // Fills the in-memory database. In the old file both ids exist, so OR IGNORE leaves them
        // alone and the two runs continue from the same people.
        db.execute(
            "INSERT OR IGNORE INTO people (id, name, created_at, updated_at) VALUES ('p', 'Sari', 't', 't'),"
            " ('q', 'Budi', 't', 't')");
        // A rebuilt key row gets a new rowid: another person's row stands after it.
        const auto keyRows = [&db] {
            // The rowid makes a rebuild visible even when the key text stays the same. With p at
            // rowid 1 and q at 2, deleting and inserting p's key would turn 1:sari into 3:sari,
            // since SQLite takes the highest rowid plus one. Were p's row the last, it would get
            // its old number back and the rebuild would go unnoticed.
            std::vector<std::string> rows;
            for (const auto& row :
                 db.query("SELECT rowid AS r, key FROM person_keys WHERE person_id = 'p' ORDER BY rowid"))
                rows.push_back(std::to_string(row.intOrZero("r")) + ":" + row.stringOrEmpty("key"));
            return rows;
        };
        const auto before = keyRows();
        ASSERT_THAT(before, ElementsAre(::testing::EndsWith(":sari")));

        // Neither column feeds the keys, so the key row must keep its rowid as well as its text.
        db.execute("UPDATE people SET server_seq = 7, note = 'n' WHERE id = 'p'");
        EXPECT_EQ(keyRows(), before);

        db.execute("UPDATE people SET name = 'Sri' WHERE id = 'p'");
        // Exactly one row: the new name's key is there and the old sari key is gone.
        EXPECT_THAT(keyRows(), ElementsAre(::testing::EndsWith(":sri")));
    }
}

// GoogleTest builds a new fixture object for each TEST_F, and each :memory: connection is a
// database of its own, so no rows pass from one test to another.
class DatabaseSchemaRules : public ::testing::Test {
protected:
    // Each title starts with Rapat, so a search for rapat finds all items made here that are live
    // and not renamed. The status is passed on unchecked: one outside the schema's list makes this
    // throw, which the constraint test relies on.
    void insertItem(const std::string& id, const std::string& status = "todo") {
        db.execute("INSERT INTO items (id, title, raw_text, body_md, status, created_at, updated_at) "
                   "VALUES (?, ?, ?, ?, ?, 't', 't')",
                   {id, "Rapat " + id, "raw " + id, "body " + id, status});
    }
    // Reads the index without joining items, so a row left behind for a tombstone or a deleted
    // item would appear in the result.
    std::vector<std::string> searchTitles(const std::string& match) {
        std::vector<std::string> titles;
        for (const auto& row :
             db.query("SELECT item_id, title FROM items_fts WHERE items_fts MATCH ?", {match}))
            titles.push_back(row.stringOrEmpty("item_id") + ":" + row.stringOrEmpty("title"));
        return titles;
    }

    QuilletDatabase db{":memory:"};
};

TEST_F(DatabaseSchemaRules, FullTextIndexFollowsTombstones) {
    insertItem("i1");
    EXPECT_THAT(searchTitles("rapat"), ElementsAre("i1:Rapat i1"));

    db.execute("UPDATE items SET deleted_at = 'x', updated_at = 'x' WHERE id = 'i1'");
    EXPECT_THAT(searchTitles("rapat"), ElementsAre());
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM items_fts WHERE item_id = 'i1'"), 0);

    // Title and tombstone change in one statement, so the restored item must be indexed under its
    // new title.
    db.execute("UPDATE items SET title = 'Diskusi baru', deleted_at = NULL WHERE id = 'i1'");
    EXPECT_THAT(searchTitles("diskusi"), ElementsAre("i1:Diskusi baru"));
    // Restoring must add a single row. A second one would make the item appear twice in searches.
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM items_fts WHERE item_id = 'i1'"), 1);

    db.execute("DELETE FROM items WHERE id = 'i1'");
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM items_fts"), 0);
}

// A file whose full-text rows were found by the unindexed item_id column, with a live item, a
// tombstone that still had a row, and an item whose row went with its tombstone.
TEST(DatabaseMigrations, OlderFullTextIndexIsKeyedAndKeepsItsSearches) {
    TempDir dir;
    const std::string path = (dir / "old.db").string();
    // Item a is live. Item b is inserted as a tombstone already, and since the insert trigger here
    // doesn't look at deleted_at, b still gets an index row. Item c is inserted live and then
    // tombstoned, so the update trigger removes its row and adds none. The old index therefore
    // holds rows for a and b.
    writeDatabaseFile(path, R"SQL(
CREATE TABLE items (id TEXT PRIMARY KEY, kind TEXT NOT NULL DEFAULT 'task', title TEXT NOT NULL,
    raw_text TEXT NOT NULL DEFAULT '', body_md TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'todo',
    priority TEXT NOT NULL DEFAULT 'normal', target_date TEXT, target_time TEXT, category_id TEXT,
    is_pinned INTEGER NOT NULL DEFAULT 0, completed_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
    deleted_at TEXT, updated_by_device TEXT NOT NULL DEFAULT '', server_seq INTEGER NOT NULL DEFAULT 0);
CREATE VIRTUAL TABLE items_fts USING fts5(item_id UNINDEXED, title, raw_text, body_md, tokenize='unicode61');
CREATE TRIGGER trg_items_ai AFTER INSERT ON items BEGIN
    INSERT INTO items_fts(item_id, title, raw_text, body_md) VALUES (NEW.id, NEW.title, NEW.raw_text, NEW.body_md);
END;
CREATE TRIGGER trg_items_au AFTER UPDATE ON items BEGIN
    DELETE FROM items_fts WHERE item_id = OLD.id;
    INSERT INTO items_fts(item_id, title, raw_text, body_md)
    SELECT NEW.id, NEW.title, NEW.raw_text, NEW.body_md WHERE NEW.deleted_at IS NULL;
END;
CREATE TRIGGER trg_items_ad AFTER DELETE ON items BEGIN
    DELETE FROM items_fts WHERE item_id = OLD.id;
END;
INSERT INTO items (id, title, body_md, created_at, updated_at) VALUES ('a', 'Rapat vendor', 'anggaran', 't', 't');
INSERT INTO items (id, title, created_at, updated_at, deleted_at) VALUES ('b', 'Rapat lama', 't', 't', 't');
INSERT INTO items (id, title, created_at, updated_at) VALUES ('c', 'Rapat batal', 't', 't');
UPDATE items SET deleted_at = 't' WHERE id = 'c';
)SQL");
    QuilletDatabase db(path);
    // Joins the items and leaves out tombstones, so b stays hidden whether or not the upgrade kept
    // its row.
    const auto found = [&](const std::string& match) {
        std::vector<std::string> ids;
        for (const auto& row : db.query("SELECT f.item_id FROM items_fts f JOIN items i ON i.id = f.item_id "
                                        "WHERE items_fts MATCH ? AND i.deleted_at IS NULL ORDER BY f.item_id",
                                        {match}))
            ids.push_back(row.stringOrEmpty("item_id"));
        return ids;
    };
    EXPECT_THAT(found("rapat"), ElementsAre("a"));
    EXPECT_THAT(found("anggaran"), ElementsAre("a"));

    // After the upgrade, a is renamed and b restored through the replaced triggers. Searching
    // rapat must now find b and no longer a, whose old title would turn up if its earlier row had
    // been left in the index.
    db.execute("UPDATE items SET title = 'Diskusi vendor' WHERE id = 'a'");
    db.execute("UPDATE items SET deleted_at = NULL WHERE id = 'b'");
    EXPECT_THAT(found("rapat"), ElementsAre("b"));
    EXPECT_THAT(found("diskusi"), ElementsAre("a"));
    // One row each for a and b. Restoring b must not add a second row to any it already had, and c
    // stays out.
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM items_fts"), 2);
    // items_fts_keys ties each index row to its item by rowid. Both rows must have a key entry
    // that agrees on the item id, or later updates would reach the wrong text.
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM items_fts f JOIN items_fts_keys k "
                        "ON k.fts_rowid = f.rowid AND k.item_id = f.item_id"),
              2);
}

// VACUUM may number the items' rows afresh; the full-text rows stay with their items.
TEST_F(DatabaseSchemaRules, FullTextRowsFollowTheirItemsAcrossVacuum) {
    for (const char* id : {"i1", "i2", "i3", "i4"})
        insertItem(id);
    // Removing the first two items leaves a gap for VACUUM to close: i3 and i4 could move from
    // rowids 3 and 4 to 1 and 2.
    db.execute("DELETE FROM items WHERE id IN ('i1', 'i2')");
    // SQLite refuses VACUUM inside a transaction, so execute must not wrap its statement in one.
    db.execute("VACUUM");
    db.execute("UPDATE items SET title = 'Diskusi' WHERE id = 'i4'");
    db.execute("UPDATE items SET status = 'done', updated_at = 'u' WHERE id = 'i3'");
    // After such a renumbering i5 would take rowid 3, which i3 had before. An index tied to the
    // items' rowids would then mix up the two texts.
    insertItem("i5");
    EXPECT_THAT(searchTitles("rapat"), ElementsAre("i3:Rapat i3", "i5:Rapat i5"));
    EXPECT_THAT(searchTitles("diskusi"), ElementsAre("i4:Diskusi"));
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM items_fts"), 3);
}

// A pulled record that replaces its row whole (a REPLACE runs no delete trigger) keeps one row.
TEST_F(DatabaseSchemaRules, AReplacedItemKeepsOneFullTextRow) {
    insertItem("i1");
    db.execute("INSERT OR REPLACE INTO items (id, title, created_at, updated_at) VALUES ('i1', 'Rapat baru', 't', 't')");
    // The old and new titles both contain Rapat, so a leftover row would show up as a second
    // result.
    EXPECT_THAT(searchTitles("rapat"), ElementsAre("i1:Rapat baru"));
}

TEST_F(DatabaseSchemaRules, OneLiveLinkPerItemAndGoal) {
    insertItem("i1");
    db.execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES ('g1', 'Goal', 't', 't')");
    db.execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES ('l1', 'i1', 'g1', 't')");
    // The pair i1 and g1 already has a live link, so a second is refused even under another id.
    EXPECT_THROW(
        db.execute(
            "INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES ('l2', 'i1', 'g1', 't')"),
        QuilletDatabaseError);
    // A tombstoned link no longer counts towards uniqueness, so the pair can be linked again. Both
    // rows stay, l1 as a tombstone and l2 live, which is why the count below is 2.
    db.execute("UPDATE item_goals SET deleted_at = 't' WHERE id = 'l1'");
    db.execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES ('l2', 'i1', 'g1', 't')");
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM item_goals"), 2);
}

TEST_F(DatabaseSchemaRules, ConstraintsRejectValuesOutsideTheirLists) {
    EXPECT_THROW(insertItem("bad", "later"), QuilletDatabaseError);
    // sync_state and server_meta each hold a single row with id 1, and a second id is refused.
    EXPECT_THROW(db.execute("INSERT INTO sync_state (id, device_id) VALUES (2, 'x')"), QuilletDatabaseError);
    EXPECT_THROW(db.execute("INSERT INTO server_meta (id) VALUES (2)"), QuilletDatabaseError);
    // The item and person exist so that a missing parent can't be the reason for the throw below,
    // which leaves the role.
    insertItem("i1");
    db.execute("INSERT INTO people (id, name, created_at, updated_at) VALUES ('p1', 'Ana', 't', 't')");
    EXPECT_THROW(db.execute("INSERT INTO item_people (id, item_id, person_id, role, updated_at) "
                            "VALUES ('l', 'i1', 'p1', 'boss', 't')"),
                 QuilletDatabaseError);
}

TEST_F(DatabaseSchemaRules, RemovingRowsOutrightCascades) {
    insertItem("i1");
    // This id is the seeded dev category, so the test depends on the fixture's database having
    // been seeded.
    db.execute("UPDATE items SET category_id = '01900000-0000-7000-8000-000000000003' WHERE id = 'i1'");
    db.execute("INSERT INTO subtasks (id, item_id, title, updated_at) VALUES ('s1', 'i1', 'step', 't')");
    db.execute("DELETE FROM categories WHERE id = '01900000-0000-7000-8000-000000000003'");
    // Removing a category keeps its items and clears their category_id, whereas removing an item
    // takes its subtasks along.
    EXPECT_EQ(db.queryOne("SELECT category_id FROM items")->values.at("category_id"), SQLValue());
    db.execute("DELETE FROM items WHERE id = 'i1'");
    EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM subtasks"), 0);
}


// The goals' counts as the plain join over live links and live items gives them, by goal.
std::map<std::string, std::string> plainGoalCounts(QuilletDatabase& db) {
    std::map<std::string, std::string> counts;
    for (const auto& row : db.query(R"SQL(SELECT ig.goal_id AS goal,
        SUM(CASE WHEN i.kind = 'task' AND i.status IN ('todo', 'waiting') THEN 1 ELSE 0 END) AS o,
        SUM(CASE WHEN i.kind = 'task' AND i.status = 'waiting' THEN 1 ELSE 0 END) AS w,
        SUM(CASE WHEN i.kind = 'task' AND i.status = 'done' THEN 1 ELSE 0 END) AS d,
        SUM(CASE WHEN i.kind = 'note' AND i.status != 'archived' THEN 1 ELSE 0 END) AS n
        FROM item_goals ig JOIN items i ON i.id = ig.item_id
        WHERE ig.deleted_at IS NULL AND i.deleted_at IS NULL GROUP BY ig.goal_id)SQL")) {
        const std::string text = std::to_string(row.intOrZero("o")) + "/" + std::to_string(row.intOrZero("w")) +
                                 "/" + std::to_string(row.intOrZero("d")) + "/" + std::to_string(row.intOrZero("n"));
        // A goal without live links has no group in this join, while the kept table may hold a row
        // of zeros for it. Both helpers drop such rows so that the maps can be compared.
        if (text != "0/0/0/0") counts[row.stringOrEmpty("goal")] = text;
    }
    return counts;
}

// The counts the triggers keep, leaving out goals with none.
std::map<std::string, std::string> keptGoalCounts(QuilletDatabase& db) {
    std::map<std::string, std::string> counts;
    for (const auto& row : db.query("SELECT goal_id, open_tasks AS o, waiting_tasks AS w, done_tasks AS d, "
                                    "note_count AS n FROM goal_item_counts")) {
        // The order of the four numbers must match plainGoalCounts, since the maps are compared as
        // text.
        const std::string text = std::to_string(row.intOrZero("o")) + "/" + std::to_string(row.intOrZero("w")) +
                                 "/" + std::to_string(row.intOrZero("d")) + "/" + std::to_string(row.intOrZero("n"));
        if (text != "0/0/0/0") counts[row.stringOrEmpty("goal_id")] = text;
    }
    return counts;
}

TEST_F(DatabaseSchemaRules, GoalCountsFollowEveryChangeOfItemsAndLinks) {
    for (const char* goal : {"g1", "g2"})
        db.execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES (?, ?, 't', 't')", {goal, goal});
    insertItem("t1");
    insertItem("t2", "waiting");
    insertItem("t3", "done");
    insertItem("n1");
    // insertItem leaves the kind at its default, task, so the note is made by an update.
    db.execute("UPDATE items SET kind = 'note' WHERE id = 'n1'");
    // Each statement starts from the result of those before it. The first gives g1 2/1/1/1 and g2
    // 1/0/0/0; finishing t1 turns these into 1/1/2/1 and 0/0/1/0, since t1 is linked to both.
    // Later steps tombstone and restore either side of a link, move links to another goal or item,
    // add a link that is already a tombstone, update through an upsert, and delete rows outright.
    // Moving a link has to lower the old goal's counts as well as raise the new one's.
    const std::vector<const char*> changes{
        "INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES "
        "('l1', 't1', 'g1', 't'), ('l2', 't2', 'g1', 't'), ('l3', 't3', 'g1', 't'), ('l4', 'n1', 'g1', 't'), "
        "('l5', 't1', 'g2', 't')",
        "UPDATE items SET status = 'done', completed_at = 't' WHERE id = 't1'",
        "UPDATE items SET status = 'waiting' WHERE id = 't1'",
        "UPDATE items SET kind = 'note' WHERE id = 't2'",
        "UPDATE items SET status = 'archived' WHERE id = 'n1'",
        "UPDATE items SET deleted_at = 'x' WHERE id = 't3'",
        "UPDATE items SET deleted_at = NULL WHERE id = 't3'",
        "UPDATE item_goals SET deleted_at = 'x' WHERE id = 'l5'",
        "UPDATE item_goals SET deleted_at = NULL WHERE id = 'l5'",
        "UPDATE item_goals SET goal_id = 'g2' WHERE id = 'l2'",
        "UPDATE item_goals SET item_id = 't3', goal_id = 'g2' WHERE id = 'l1'",
        "INSERT INTO item_goals (id, item_id, goal_id, updated_at, deleted_at) VALUES ('l6', 'n1', 'g2', 't', 'x')",
        "INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES ('l1', 't1', 'g1', 't') "
        "ON CONFLICT(id) DO UPDATE SET item_id = excluded.item_id, goal_id = excluded.goal_id",
        "DELETE FROM item_goals WHERE id = 'l3'",
        "DELETE FROM items WHERE id = 't1'",
        "DELETE FROM goals WHERE id = 'g1'",
    };
    for (const char* change : changes) {
        // Puts the SQL into the failure message. The first mismatch is the one to look at, as the
        // kept counts carry an error on into later steps.
        SCOPED_TRACE(change);
        db.execute(change);
        EXPECT_EQ(keptGoalCounts(db), plainGoalCounts(db));
    }
}

// Live items by kind, status and day, from the items themselves; "kind/status/day" with "-" for
// no day.
std::map<std::string, std::int64_t> plainTallies(QuilletDatabase& db) {
    std::map<std::string, std::int64_t> tallies;
    // A missing day becomes a dash while an empty one stays empty, so task/waiting/- and
    // task/waiting/ are separate tallies.
    for (const auto& row : db.query("SELECT kind, status, target_date FROM items WHERE deleted_at IS NULL"))
        ++tallies[row.stringOrEmpty("kind") + "/" + row.stringOrEmpty("status") + "/" +
                  row.string("target_date").value_or("-")];
    return tallies;
}

// The tallies the triggers keep, leaving out rows at zero.
std::map<std::string, std::int64_t> keptTallies(QuilletDatabase& db) {
    std::map<std::string, std::int64_t> tallies;
    // Rows that have dropped to zero can stay in the table, but a count over live items has no
    // entry for them, so they are left out. The dated column tells a missing day from an empty
    // one, and day is read only when it is set.
    for (const auto& row : db.query("SELECT kind, status, dated, day, n FROM item_tallies WHERE n != 0"))
        tallies[row.stringOrEmpty("kind") + "/" + row.stringOrEmpty("status") + "/" +
                (row.intOrZero("dated") != 0 ? row.stringOrEmpty("day") : "-")] = row.intOrZero("n");
    return tallies;
}

TEST_F(DatabaseSchemaRules, ItemTalliesFollowEveryChangeOfItems) {
    insertItem("t1");
    insertItem("t2", "waiting");
    insertItem("t3", "done");
    const std::vector<const char*> changes{
        "UPDATE items SET target_date = '2025-01-02' WHERE id = 't1'",
        "UPDATE items SET target_date = '' WHERE id = 't2'",
        "UPDATE items SET status = 'done', completed_at = 't' WHERE id = 't1'",
        "UPDATE items SET kind = 'note' WHERE id = 't3'",
        "UPDATE items SET title = 'Renamed' WHERE id = 't3'",
        "UPDATE items SET target_date = NULL WHERE id = 't2'",
        "UPDATE items SET deleted_at = 'x' WHERE id = 't1'",
        "UPDATE items SET status = 'todo' WHERE id = 't1'",
        "UPDATE items SET deleted_at = NULL WHERE id = 't1'",
        "INSERT INTO items (id, title, status, target_date, created_at, updated_at, deleted_at) "
        "VALUES ('t4', 'T', 'todo', '2025-01-01', 't', 't', 'x')",
        "INSERT INTO items (id, title, status, target_date, created_at, updated_at) "
        "VALUES ('t4', 'T', 'waiting', '2025-01-03', 't', 't') ON CONFLICT(id) DO UPDATE SET "
        "status = excluded.status, target_date = excluded.target_date, deleted_at = NULL",
        "DELETE FROM items WHERE id = 't2'",
        "DELETE FROM items WHERE id = 't4'",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        db.execute(change);
        EXPECT_EQ(keptTallies(db), plainTallies(db));
    }
}

TEST(DatabaseMigrations, OlderFileGainsTalliesOfItsItems) {
    TempDir dir;
    const std::string path = (dir / "old.db").string();
    {
        // Builds the older file with the current schema and then takes away the tallies, so the
        // rest of the layout is up to date and the next open has just this part to add.
        QuilletDatabase made(path);
        made.execute("INSERT INTO items (id, title, status, target_date, created_at, updated_at) VALUES "
                     "('a', 'A', 'todo', '2025-01-01', 't', 't'), ('b', 'B', 'done', NULL, 't', 't'), "
                     "('c', 'C', 'todo', '2025-01-01', 't', 't'), ('d', 'D', 'todo', '', 't', 't')");
        made.execute("UPDATE items SET deleted_at = 'x' WHERE id = 'c'");
        // These triggers act on changes to items, so dropping item_tallies would not remove them.
        // They are dropped by name to leave nothing of the feature behind.
        for (const char* drop : {"trg_item_tallies_ai", "trg_item_tallies_au", "trg_item_tallies_ad"})
            made.execute(std::string("DROP TRIGGER ") + drop);
        made.execute("DROP TABLE item_tallies");
    }
    QuilletDatabase db(path);
    // Items a and c share a day, but c is a tombstone, so the tally is 1 and not 2. Item b has no
    // day and d an empty one, which gives the keys ending in a dash and in a slash.
    EXPECT_EQ(keptTallies(db), (std::map<std::string, std::int64_t>{
                                   {"task/todo/2025-01-01", 1}, {"task/done/-", 1}, {"task/todo/", 1}}));
    db.execute("UPDATE items SET status = 'waiting' WHERE id = 'a'");
    EXPECT_EQ(keptTallies(db), plainTallies(db));
}

TEST(DatabaseMigrations, OlderFileGainsGoalCountsOfItsLinks) {
    TempDir dir;
    const std::string path = (dir / "old.db").string();
    {
        QuilletDatabase made(path);
        made.execute("INSERT INTO goals (id, title, created_at, updated_at) VALUES ('g', 'G', 't', 't')");
        made.execute("INSERT INTO items (id, title, status, created_at, updated_at) VALUES "
                     "('a', 'A', 'todo', 't', 't'), ('b', 'B', 'done', 't', 't'), ('c', 'C', 'todo', 't', 't')");
        made.execute("UPDATE items SET deleted_at = 'x' WHERE id = 'c'");
        made.execute("INSERT INTO item_goals (id, item_id, goal_id, updated_at) VALUES "
                     "('l1', 'a', 'g', 't'), ('l2', 'b', 'g', 't'), ('l3', 'c', 'g', 't')");
        // The counts depend on items and on links, so triggers for both have to go before the
        // table does.
        for (const char* drop : {"trg_goal_counts_items_ai", "trg_goal_counts_items_au", "trg_goal_counts_items_bd",
                                 "trg_goal_counts_links_ai", "trg_goal_counts_links_au", "trg_goal_counts_links_ad"})
            made.execute(std::string("DROP TRIGGER ") + drop);
        made.execute("DROP TABLE goal_item_counts");
    }
    QuilletDatabase db(path);
    // Item a is open and b done. The link to c is live but c itself is a tombstone, so it adds
    // nothing to the open count.
    EXPECT_EQ(keptGoalCounts(db), (std::map<std::string, std::string>{{"g", "1/0/1/0"}}));
    db.execute("UPDATE items SET status = 'waiting' WHERE id = 'a'");
    // A waiting task is still open, so a raises the second number without lowering the first.
    EXPECT_EQ(keptGoalCounts(db), (std::map<std::string, std::string>{{"g", "1/1/1/0"}}));
}

} // namespace
} // namespace quillet
