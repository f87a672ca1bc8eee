// The file's layout, the migrations of files made by earlier versions, and the first-run seed.

#include <set>
#include <string>

#include "quillet/database.h"
#include "quillet/ids.h"

namespace quillet {

namespace {

// Every statement is idempotent: the script runs on every open.
constexpr const char* schemaScript = R"SQL(
CREATE TABLE IF NOT EXISTS goals (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    description_md TEXT NOT NULL DEFAULT '',
    palette_idx INTEGER NOT NULL DEFAULT 0,
    color_hex TEXT NOT NULL DEFAULT '#34D399',
    keywords_json TEXT NOT NULL DEFAULT '[]',
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'paused', 'archived')),
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE TABLE IF NOT EXISTS people (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    aliases_json TEXT NOT NULL DEFAULT '[]',
    note TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    org TEXT NOT NULL DEFAULT '',
    apple_contact_id TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE TABLE IF NOT EXISTS categories (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    color_hex TEXT NOT NULL DEFAULT '#00B7CD',
    keywords_json TEXT NOT NULL DEFAULT '[]',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE TABLE IF NOT EXISTS items (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL DEFAULT 'task' CHECK (kind IN ('task', 'note')),
    title TEXT NOT NULL,
    raw_text TEXT NOT NULL DEFAULT '',
    body_md TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'todo' CHECK (status IN ('todo', 'waiting', 'done', 'archived')),
    priority TEXT NOT NULL DEFAULT 'normal' CHECK (priority IN ('normal', 'high', 'urgent')),
    target_date TEXT,
    target_time TEXT,
    category_id TEXT REFERENCES categories(id) ON DELETE SET NULL,
    is_pinned INTEGER NOT NULL DEFAULT 0,
    completed_at TEXT,
    workspace_rel TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    updated_by_device TEXT NOT NULL DEFAULT '',
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE TABLE IF NOT EXISTS item_goals (
    id TEXT PRIMARY KEY,
    item_id TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    goal_id TEXT NOT NULL REFERENCES goals(id) ON DELETE CASCADE,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE UNIQUE INDEX IF NOT EXISTS ux_item_goals_active
    ON item_goals(item_id, goal_id) WHERE deleted_at IS NULL;

CREATE TABLE IF NOT EXISTS item_people (
    id TEXT PRIMARY KEY,
    item_id TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    person_id TEXT NOT NULL REFERENCES people(id) ON DELETE CASCADE,
    role TEXT NOT NULL DEFAULT 'pic' CHECK (role IN ('pic', 'mentioned', 'waiting_on')),
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE UNIQUE INDEX IF NOT EXISTS ux_item_people_active
    ON item_people(item_id, person_id) WHERE deleted_at IS NULL;

CREATE TABLE IF NOT EXISTS subtasks (
    id TEXT PRIMARY KEY,
    item_id TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    is_done INTEGER NOT NULL DEFAULT 0,
    sort_order INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    local_changes_json TEXT
);

CREATE TABLE IF NOT EXISTS attachments (
    id TEXT PRIMARY KEY,
    item_id TEXT NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    file_name TEXT NOT NULL,
    rel_path TEXT NOT NULL DEFAULT '',
    mime_type TEXT NOT NULL DEFAULT 'application/octet-stream',
    size_bytes INTEGER NOT NULL DEFAULT 0,
    sha256 TEXT NOT NULL DEFAULT '',
    synced_sha256 TEXT NOT NULL DEFAULT '',
    dirty_local INTEGER NOT NULL DEFAULT 0,
    host_sha256 TEXT,
    host_size_bytes INTEGER,
    minio_key TEXT NOT NULL DEFAULT '',
    local_cache_path TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    server_seq INTEGER NOT NULL DEFAULT 0,
    downloaded_sha256 TEXT NOT NULL DEFAULT '',
    local_changes_json TEXT
);

CREATE TABLE IF NOT EXISTS sync_state (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    device_id TEXT NOT NULL,
    last_pulled_seq INTEGER NOT NULL DEFAULT 0,
    last_sync_at TEXT,
    server_url TEXT NOT NULL DEFAULT '',
    schema_version INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS sync_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name TEXT NOT NULL,
    record_id TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    base_server_seq INTEGER NOT NULL DEFAULT 0,
    client_updated_at TEXT NOT NULL,
    retry_count INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS server_meta (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    latest_seq INTEGER NOT NULL DEFAULT 0,
    schema_version INTEGER NOT NULL DEFAULT 1
);

INSERT OR IGNORE INTO server_meta (id, latest_seq, schema_version) VALUES (1, 0, 1);

CREATE INDEX IF NOT EXISTS ix_items_kind_status ON items(kind, status) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS ix_items_target_date ON items(target_date) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS ix_items_created_at ON items(created_at) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS ix_item_goals_goal ON item_goals(goal_id) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS ix_item_people_item ON item_people(item_id) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS ix_subtasks_item ON subtasks(item_id) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS ix_outbox_record ON sync_outbox(table_name, record_id);

CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(
    item_id UNINDEXED,
    title,
    raw_text,
    body_md,
    tokenize='unicode61'
);
)SQL";

struct Migration {
    const char* column;
    const char* statement;
};

struct TableMigrations {
    const char* tableInfo;
    std::vector<Migration> columns;
};

const std::vector<TableMigrations>& migrations() {
    static const std::vector<TableMigrations> table{
        {R"SQL(PRAGMA table_info(items))SQL",
         {{"workspace_rel", R"SQL(ALTER TABLE items ADD COLUMN workspace_rel TEXT NOT NULL DEFAULT '')SQL"},
          {"local_changes_json", R"SQL(ALTER TABLE items ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(attachments))SQL",
         {{"rel_path", R"SQL(ALTER TABLE attachments ADD COLUMN rel_path TEXT NOT NULL DEFAULT '')SQL"},
          {"synced_sha256",
           R"SQL(ALTER TABLE attachments ADD COLUMN synced_sha256 TEXT NOT NULL DEFAULT '')SQL"},
          {"dirty_local",
           R"SQL(ALTER TABLE attachments ADD COLUMN dirty_local INTEGER NOT NULL DEFAULT 0)SQL"},
          {"host_sha256", R"SQL(ALTER TABLE attachments ADD COLUMN host_sha256 TEXT)SQL"},
          {"host_size_bytes", R"SQL(ALTER TABLE attachments ADD COLUMN host_size_bytes INTEGER)SQL"},
          {"downloaded_sha256",
           R"SQL(ALTER TABLE attachments ADD COLUMN downloaded_sha256 TEXT NOT NULL DEFAULT '')SQL"},
          {"local_changes_json", R"SQL(ALTER TABLE attachments ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(people))SQL",
         {{"phone", R"SQL(ALTER TABLE people ADD COLUMN phone TEXT NOT NULL DEFAULT '')SQL"},
          {"org", R"SQL(ALTER TABLE people ADD COLUMN org TEXT NOT NULL DEFAULT '')SQL"},
          {"apple_contact_id",
           R"SQL(ALTER TABLE people ADD COLUMN apple_contact_id TEXT NOT NULL DEFAULT '')SQL"},
          {"local_changes_json", R"SQL(ALTER TABLE people ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(goals))SQL",
         {{"local_changes_json", R"SQL(ALTER TABLE goals ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(categories))SQL",
         {{"local_changes_json", R"SQL(ALTER TABLE categories ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(item_goals))SQL",
         {{"local_changes_json", R"SQL(ALTER TABLE item_goals ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(item_people))SQL",
         {{"local_changes_json", R"SQL(ALTER TABLE item_people ADD COLUMN local_changes_json TEXT)SQL"}}},
        {R"SQL(PRAGMA table_info(subtasks))SQL",
         {{"local_changes_json", R"SQL(ALTER TABLE subtasks ADD COLUMN local_changes_json TEXT)SQL"}}},
    };
    return table;
}

// Lower-cased names and aliases of the live people, so that a name is found by index instead of
// by reading every person. A text with any non-ASCII letter is keyed '' (always a candidate): SQL
// folds ASCII letters only, and the repository's own comparison decides among the candidates.
// Triggers keep the keys whoever writes the people, pulled records included.
constexpr const char* personKeysTableScript = R"SQL(
CREATE TABLE IF NOT EXISTS person_keys (
    person_id TEXT NOT NULL,
    key TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_person_keys_key ON person_keys(key);
CREATE INDEX IF NOT EXISTS ix_person_keys_person ON person_keys(person_id);
)SQL";

// The keys of the NEW row and the trigger's end, shared by the insert and the update trigger.
constexpr const char* personKeysOfNew = R"SQL(
    INSERT INTO person_keys (person_id, key)
    SELECT NEW.id, CASE WHEN length(CAST(NEW.name AS BLOB)) = length(NEW.name) THEN lower(NEW.name) ELSE '' END
    WHERE NEW.deleted_at IS NULL
    UNION ALL
    SELECT NEW.id, CASE WHEN type = 'text' AND length(CAST(value AS BLOB)) = length(value) THEN lower(value) ELSE '' END
    FROM json_each(CASE WHEN json_valid(NEW.aliases_json) THEN NEW.aliases_json ELSE '[""]' END)
    WHERE NEW.deleted_at IS NULL;
END;
)SQL";

// Only the columns the keys come from, so that sync's server_seq stamps leave the keys alone.
std::string personKeysUpdateTrigger() {
    return std::string(R"SQL(
CREATE TRIGGER IF NOT EXISTS trg_people_keys_au AFTER UPDATE OF id, name, aliases_json, deleted_at ON people BEGIN
    DELETE FROM person_keys WHERE person_id = OLD.id;)SQL") +
           personKeysOfNew;
}

std::string personKeysScript() {
    return std::string(personKeysTableScript) + R"SQL(
CREATE TRIGGER IF NOT EXISTS trg_people_keys_ai AFTER INSERT ON people BEGIN
    DELETE FROM person_keys WHERE person_id = NEW.id;)SQL" +
           personKeysOfNew + personKeysUpdateTrigger() + R"SQL(
CREATE TRIGGER IF NOT EXISTS trg_people_keys_ad AFTER DELETE ON people BEGIN
    DELETE FROM person_keys WHERE person_id = OLD.id;
END;
)SQL";
}

// Fills the keys of the people stored before the table existed: rewriting each row with its own
// values runs the update trigger.
constexpr const char* personKeysFill = R"SQL(UPDATE people SET name = name)SQL";

// Index of the today list's done candidates by their completion stamp (capture stamps and target
// dates already have theirs).
constexpr const char* todayIndexesScript = R"SQL(
CREATE INDEX IF NOT EXISTS ix_items_done_day ON items(COALESCE(completed_at, updated_at))
    WHERE deleted_at IS NULL AND status = 'done';
)SQL";

// The pinned items the today list takes by their pin: open undated tasks. It replaces an index of
// every pinned item, whose other rows the list read only to drop them.
constexpr const char* pinnedUndatedIndexScript = R"SQL(
DROP INDEX IF EXISTS ix_items_pinned;
CREATE INDEX IF NOT EXISTS ix_items_pinned_undated ON items(is_pinned)
    WHERE deleted_at IS NULL AND is_pinned != 0 AND target_date IS NULL AND kind IS NOT 'note'
        AND status IS NOT 'done';
)SQL";

// The home lists' order as an index, so they are read in order instead of sorting whole rows
// (bodies included). The expressions must stay those of the lists' ORDER BY for the planner
// to use it.
constexpr const char* listOrderIndexScript = R"SQL(
CREATE INDEX IF NOT EXISTS ix_items_list_order ON items(
    CASE status WHEN 'done' THEN 1 ELSE 0 END ASC,
    is_pinned DESC,
    CASE priority WHEN 'urgent' THEN 0 WHEN 'high' THEN 1 ELSE 2 END ASC,
    created_at DESC) WHERE deleted_at IS NULL;
)SQL";

// The full-text rows are keyed: each item's row has the rowid its key row holds, so the
// triggers find it by key instead of scanning the unindexed item_id column. The key table has an
// INTEGER PRIMARY KEY, which VACUUM keeps (the items' own rowids it may renumber). Only the
// indexed columns and the tombstone move a row, so a status change leaves the index alone. Keys
// are added by NOT EXISTS rather than OR IGNORE: an upsert's own conflict rule would override it.
constexpr const char* ftsKeysScript = R"SQL(
CREATE TABLE IF NOT EXISTS items_fts_keys (
    fts_rowid INTEGER PRIMARY KEY,
    item_id TEXT NOT NULL UNIQUE
);

CREATE TRIGGER IF NOT EXISTS trg_items_ai AFTER INSERT ON items BEGIN
    DELETE FROM items_fts WHERE rowid = (SELECT fts_rowid FROM items_fts_keys WHERE item_id = NEW.id);
    INSERT INTO items_fts_keys (item_id)
    SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM items_fts_keys WHERE item_id = NEW.id);
    INSERT INTO items_fts(rowid, item_id, title, raw_text, body_md)
    SELECT fts_rowid, NEW.id, NEW.title, NEW.raw_text, NEW.body_md FROM items_fts_keys
    WHERE item_id = NEW.id AND NEW.deleted_at IS NULL;
END;

CREATE TRIGGER IF NOT EXISTS trg_items_au AFTER UPDATE OF id, title, raw_text, body_md, deleted_at ON items BEGIN
    DELETE FROM items_fts WHERE rowid = (SELECT fts_rowid FROM items_fts_keys WHERE item_id = OLD.id);
    DELETE FROM items_fts_keys WHERE item_id = OLD.id AND OLD.id IS NOT NEW.id;
    INSERT INTO items_fts_keys (item_id)
    SELECT NEW.id WHERE NOT EXISTS (SELECT 1 FROM items_fts_keys WHERE item_id = NEW.id);
    INSERT INTO items_fts(rowid, item_id, title, raw_text, body_md)
    SELECT fts_rowid, NEW.id, NEW.title, NEW.raw_text, NEW.body_md FROM items_fts_keys
    WHERE item_id = NEW.id AND NEW.deleted_at IS NULL;
END;

CREATE TRIGGER IF NOT EXISTS trg_items_ad AFTER DELETE ON items BEGIN
    DELETE FROM items_fts WHERE rowid = (SELECT fts_rowid FROM items_fts_keys WHERE item_id = OLD.id);
    DELETE FROM items_fts_keys WHERE item_id = OLD.id;
END;
)SQL";

// Files whose insert trigger indexed an item that came in removed (a pulled tombstone): the
// trigger indexes live items only, as the update trigger does, and the removed items' rows go.
constexpr const char* liveOnlyInsertTriggerFix = R"SQL(
DROP TRIGGER IF EXISTS trg_items_ai;
)SQL";

constexpr const char* removedItemsUnindexed = R"SQL(
DELETE FROM items_fts WHERE rowid IN (
    SELECT k.fts_rowid FROM items_fts_keys k JOIN items i ON i.id = k.item_id WHERE i.deleted_at IS NOT NULL))SQL";

// Files made before the keys: their triggers and index go, and the index is built again from
// the live items (searches join live items only, so the tombstones' rows were never found anyway).
constexpr const char* ftsRebuildScript = R"SQL(
DROP TRIGGER IF EXISTS trg_items_ai;
DROP TRIGGER IF EXISTS trg_items_au;
DROP TRIGGER IF EXISTS trg_items_ad;
DROP TABLE IF EXISTS items_fts;
)SQL";

constexpr const char* ftsFill = R"SQL(
INSERT INTO items_fts(rowid, item_id, title, raw_text, body_md)
SELECT k.fts_rowid, i.id, i.title, i.raw_text, i.body_md
FROM items i JOIN items_fts_keys k ON k.item_id = i.id
WHERE i.deleted_at IS NULL)SQL";

// The goal summaries count their items by kind and status through the goal links: with the
// links' item ids and these columns in indexes, the counts never read a row (bodies included).
constexpr const char* goalCountsIndexScript = R"SQL(
CREATE INDEX IF NOT EXISTS ix_items_id_state ON items(id, kind, status, deleted_at);
CREATE INDEX IF NOT EXISTS ix_item_goals_goal_item ON item_goals(goal_id, item_id) WHERE deleted_at IS NULL;
)SQL";

// The goal summaries' counts, kept per goal by triggers as items and goal links change, so that
// listing the goals reads one row each instead of every linked item. A link or item counts only
// while both are live; at most one live link joins an item and a goal. An item's hard delete
// subtracts before the row goes: its links' cascade then finds no item and subtracts nothing.
// Rows are added by NOT EXISTS rather than OR IGNORE, which an upsert's own conflict rule overrides.
#define QUILLET_ITEM_COUNTS(p, sign)                                                                      \
    "open_tasks = open_tasks " sign " (CASE WHEN " p "kind = 'task' AND " p "status IN ('todo', 'waiting') " \
    "AND " p "deleted_at IS NULL THEN 1 ELSE 0 END), "                                                    \
    "waiting_tasks = waiting_tasks " sign " (CASE WHEN " p "kind = 'task' AND " p "status = 'waiting' "      \
    "AND " p "deleted_at IS NULL THEN 1 ELSE 0 END), "                                                    \
    "done_tasks = done_tasks " sign " (CASE WHEN " p "kind = 'task' AND " p "status = 'done' "               \
    "AND " p "deleted_at IS NULL THEN 1 ELSE 0 END), "                                                    \
    "note_count = note_count " sign " (CASE WHEN " p "kind = 'note' AND " p "status != 'archived' "         \
    "AND " p "deleted_at IS NULL THEN 1 ELSE 0 END)"
// The same for the item a link names, read from its row (none: nothing).
#define QUILLET_LINKED_COUNTS(itemId, sign)                                                               \
    "open_tasks = open_tasks " sign " COALESCE((SELECT CASE WHEN kind = 'task' AND status IN ('todo', "     \
    "'waiting') AND deleted_at IS NULL THEN 1 ELSE 0 END FROM items WHERE id = " itemId "), 0), "          \
    "waiting_tasks = waiting_tasks " sign " COALESCE((SELECT CASE WHEN kind = 'task' AND status = "         \
    "'waiting' AND deleted_at IS NULL THEN 1 ELSE 0 END FROM items WHERE id = " itemId "), 0), "           \
    "done_tasks = done_tasks " sign " COALESCE((SELECT CASE WHEN kind = 'task' AND status = 'done' "         \
    "AND deleted_at IS NULL THEN 1 ELSE 0 END FROM items WHERE id = " itemId "), 0), "                    \
    "note_count = note_count " sign " COALESCE((SELECT CASE WHEN kind = 'note' AND status != 'archived' "    \
    "AND deleted_at IS NULL THEN 1 ELSE 0 END FROM items WHERE id = " itemId "), 0)"

constexpr const char* goalCountsScript =
    "CREATE TABLE IF NOT EXISTS goal_item_counts (\n"
    "    goal_id TEXT PRIMARY KEY,\n"
    "    open_tasks INTEGER NOT NULL DEFAULT 0,\n"
    "    waiting_tasks INTEGER NOT NULL DEFAULT 0,\n"
    "    done_tasks INTEGER NOT NULL DEFAULT 0,\n"
    "    note_count INTEGER NOT NULL DEFAULT 0\n"
    ") WITHOUT ROWID;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_goal_counts_items_ai AFTER INSERT ON items BEGIN\n"
    "    UPDATE goal_item_counts SET " QUILLET_ITEM_COUNTS("NEW.", "+")
    " WHERE goal_id IN (SELECT goal_id FROM item_goals WHERE item_id = NEW.id AND deleted_at IS NULL);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_goal_counts_items_au AFTER UPDATE OF id, kind, status, deleted_at ON items\n"
    "BEGIN\n"
    "    UPDATE goal_item_counts SET " QUILLET_ITEM_COUNTS("OLD.", "-")
    " WHERE goal_id IN (SELECT goal_id FROM item_goals WHERE item_id = OLD.id AND deleted_at IS NULL);\n"
    "    UPDATE goal_item_counts SET " QUILLET_ITEM_COUNTS("NEW.", "+")
    " WHERE goal_id IN (SELECT goal_id FROM item_goals WHERE item_id = NEW.id AND deleted_at IS NULL);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_goal_counts_items_bd BEFORE DELETE ON items BEGIN\n"
    "    UPDATE goal_item_counts SET " QUILLET_ITEM_COUNTS("OLD.", "-")
    " WHERE goal_id IN (SELECT goal_id FROM item_goals WHERE item_id = OLD.id AND deleted_at IS NULL);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_goal_counts_links_ai AFTER INSERT ON item_goals WHEN NEW.deleted_at IS NULL\n"
    "BEGIN\n"
    "    INSERT INTO goal_item_counts (goal_id) SELECT NEW.goal_id\n"
    "    WHERE NOT EXISTS (SELECT 1 FROM goal_item_counts WHERE goal_id = NEW.goal_id);\n"
    "    UPDATE goal_item_counts SET " QUILLET_LINKED_COUNTS("NEW.item_id", "+") " WHERE goal_id = NEW.goal_id;\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_goal_counts_links_au AFTER UPDATE OF item_id, goal_id, deleted_at ON item_goals\n"
    "BEGIN\n"
    "    UPDATE goal_item_counts SET " QUILLET_LINKED_COUNTS("OLD.item_id", "-")
    " WHERE goal_id = OLD.goal_id AND OLD.deleted_at IS NULL;\n"
    "    INSERT INTO goal_item_counts (goal_id) SELECT NEW.goal_id WHERE NEW.deleted_at IS NULL\n"
    "    AND NOT EXISTS (SELECT 1 FROM goal_item_counts WHERE goal_id = NEW.goal_id);\n"
    "    UPDATE goal_item_counts SET " QUILLET_LINKED_COUNTS("NEW.item_id", "+")
    " WHERE goal_id = NEW.goal_id AND NEW.deleted_at IS NULL;\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_goal_counts_links_ad AFTER DELETE ON item_goals WHEN OLD.deleted_at IS NULL\n"
    "BEGIN\n"
    "    UPDATE goal_item_counts SET " QUILLET_LINKED_COUNTS("OLD.item_id", "-") " WHERE goal_id = OLD.goal_id;\n"
    "END;\n";
#undef QUILLET_ITEM_COUNTS
#undef QUILLET_LINKED_COUNTS

// Counts of the links already stored when the table is made.
constexpr const char* goalCountsFill = R"SQL(
INSERT INTO goal_item_counts (goal_id, open_tasks, waiting_tasks, done_tasks, note_count)
SELECT ig.goal_id,
    SUM(CASE WHEN i.kind = 'task' AND i.status IN ('todo', 'waiting') THEN 1 ELSE 0 END),
    SUM(CASE WHEN i.kind = 'task' AND i.status = 'waiting' THEN 1 ELSE 0 END),
    SUM(CASE WHEN i.kind = 'task' AND i.status = 'done' THEN 1 ELSE 0 END),
    SUM(CASE WHEN i.kind = 'note' AND i.status != 'archived' THEN 1 ELSE 0 END)
FROM item_goals ig LEFT JOIN items i ON i.id = ig.item_id AND i.deleted_at IS NULL
WHERE ig.deleted_at IS NULL
GROUP BY ig.goal_id)SQL";

// The carry-over list: open tasks by day.
constexpr const char* carryoverIndexScript = R"SQL(
CREATE INDEX IF NOT EXISTS ix_items_carryover ON items(target_date)
    WHERE deleted_at IS NULL AND kind = 'task' AND status IN ('todo', 'waiting');
)SQL";

// The waiting and done counts: the live items of one status, counted in the index alone.
constexpr const char* statusCountIndexScript = R"SQL(
CREATE INDEX IF NOT EXISTS ix_items_status ON items(status, deleted_at) WHERE deleted_at IS NULL;
)SQL";

// Pulled changes that wait for their parent row (an item, goal, person or category) to be
// pulled: one per record, the newest version known, so the table never outgrows the Host PC.
constexpr const char* keptChangesScript = R"SQL(
CREATE TABLE IF NOT EXISTS kept_changes (
    id INTEGER PRIMARY KEY,
    table_name TEXT NOT NULL,
    record_id TEXT NOT NULL,
    server_seq INTEGER NOT NULL DEFAULT 0,
    record_json TEXT NOT NULL,
    parent_table TEXT NOT NULL,
    parent_id TEXT NOT NULL,
    UNIQUE (table_name, record_id)
);
CREATE INDEX IF NOT EXISTS ix_kept_changes_parent ON kept_changes(parent_id);
)SQL";

// How many live items there are of each kind, status and day (`dated` 0: no day, `day` empty), kept
// by triggers, so that the home screen's counts (waiting, done, carry-over) read a few rows
// instead of every item they count. Rows are added by NOT EXISTS rather than OR IGNORE, which an
// upsert's own conflict rule overrides; a row left at zero stays.
#define QUILLET_TALLY_KEY(p)                                                                              \
    "kind = " p "kind AND status = " p "status AND dated = (" p "target_date IS NOT NULL) AND day = "      \
    "COALESCE(" p "target_date, '')"
#define QUILLET_TALLY_ADD(p)                                                                              \
    "    INSERT INTO item_tallies (kind, status, dated, day, n)\n"                                          \
    "    SELECT " p "kind, " p "status, " p "target_date IS NOT NULL, COALESCE(" p "target_date, ''), 0\n"   \
    "    WHERE " p "deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM item_tallies WHERE " QUILLET_TALLY_KEY(p) \
    ");\n"                                                                                                 \
    "    UPDATE item_tallies SET n = n + 1 WHERE " p "deleted_at IS NULL AND " QUILLET_TALLY_KEY(p) ";\n"
#define QUILLET_TALLY_SUBTRACT(p)                                                                         \
    "    UPDATE item_tallies SET n = n - 1 WHERE " p "deleted_at IS NULL AND " QUILLET_TALLY_KEY(p) ";\n"

constexpr const char* itemTalliesScript =
    "CREATE TABLE IF NOT EXISTS item_tallies (\n"
    "    kind TEXT NOT NULL,\n"
    "    status TEXT NOT NULL,\n"
    "    dated INTEGER NOT NULL,\n"
    "    day TEXT NOT NULL,\n"
    "    n INTEGER NOT NULL,\n"
    "    PRIMARY KEY (status, kind, dated, day)\n"
    ") WITHOUT ROWID;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_item_tallies_ai AFTER INSERT ON items BEGIN\n" QUILLET_TALLY_ADD("NEW.")
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_item_tallies_au AFTER UPDATE OF kind, status, target_date, deleted_at ON items\n"
    "BEGIN\n" QUILLET_TALLY_SUBTRACT("OLD.") QUILLET_TALLY_ADD("NEW.")
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS trg_item_tallies_ad AFTER DELETE ON items BEGIN\n" QUILLET_TALLY_SUBTRACT("OLD.")
    "END;\n";
#undef QUILLET_TALLY_KEY
#undef QUILLET_TALLY_ADD
#undef QUILLET_TALLY_SUBTRACT

// The tallies of the items already stored when the table is made.
constexpr const char* itemTalliesFill = R"SQL(
INSERT INTO item_tallies (kind, status, dated, day, n)
SELECT kind, status, target_date IS NOT NULL, COALESCE(target_date, ''), COUNT(*)
FROM items WHERE deleted_at IS NULL
GROUP BY kind, status, target_date IS NOT NULL, COALESCE(target_date, ''))SQL";

} // namespace

const std::array<QuilletDatabase::DefaultCategory, 6>& QuilletDatabase::defaultCategories() {
    static const std::array<DefaultCategory, 6> table{{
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
    }};
    return table;
}

const std::vector<std::string>& QuilletDatabase::searchIndexFill() {
    static const std::vector<std::string> statements{
        R"SQL(INSERT INTO items_fts_keys (item_id) SELECT id FROM items ORDER BY rowid)SQL", ftsFill};
    return statements;
}

std::vector<std::pair<std::string, std::vector<std::string>>> QuilletDatabase::columnsAddedLater() {
    std::vector<std::pair<std::string, std::vector<std::string>>> added;
    for (const TableMigrations& table : migrations()) {
        // "PRAGMA table_info(<table>)"
        const std::string info = table.tableInfo;
        const auto open = info.find('(');
        std::vector<std::string> columns;
        for (const Migration& migration : table.columns)
            columns.emplace_back(migration.column);
        added.emplace_back(info.substr(open + 1, info.size() - open - 2), std::move(columns));
    }
    return added;
}

void QuilletDatabase::runSchema() {
    execScript(schemaScript);
}

void QuilletDatabase::runMigrations() {
    for (const TableMigrations& table : migrations()) {
        std::set<std::string> existing;
        for (const SQLRow& row : query(table.tableInfo))
            existing.insert(row.stringOrEmpty("name"));
        for (const Migration& migration : table.columns)
            if (!existing.contains(migration.column)) execute(migration.statement);
    }

    const auto missing = [this](const char* type, const char* name) {
        return query(R"SQL(SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?)SQL", {type, name})
            .empty();
    };
    if (missing("table", "person_keys")) {
        inTransaction([this] {
            execScript(personKeysScript());
            execute(personKeysFill);
        });
    }
    // Files made before the update trigger named its columns: its body is unchanged, so the keys
    // stay valid and only the trigger is replaced.
    if (!query(
             R"SQL(SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'trg_people_keys_au' AND instr(sql, 'UPDATE OF') = 0)SQL")
             .empty()) {
        inTransaction([this] {
            execute(R"SQL(DROP TRIGGER trg_people_keys_au)SQL");
            execScript(personKeysUpdateTrigger());
        });
    }
    if (missing("table", "items_fts_keys")) {
        inTransaction([this] {
            execScript(ftsRebuildScript);
            execScript(schemaScript);
            execScript(ftsKeysScript);
            for (const std::string& statement : searchIndexFill())
                execute(statement);
        });
    }
    if (!query(
             R"SQL(SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'trg_items_ai' AND instr(sql, 'NEW.deleted_at IS NULL') = 0)SQL")
             .empty()) {
        inTransaction([this] {
            execScript(liveOnlyInsertTriggerFix);
            execScript(ftsKeysScript);
            execute(removedItemsUnindexed);
        });
    }
    if (missing("table", "goal_item_counts")) {
        inTransaction([this] {
            execScript(goalCountsScript);
            execute(goalCountsFill);
        });
    }
    if (missing("table", "item_tallies")) {
        inTransaction([this] {
            execScript(itemTalliesScript);
            execute(itemTalliesFill);
        });
    }
    if (missing("table", "kept_changes")) inTransaction([this] { execScript(keptChangesScript); });
    bool indexesAdded = false;
    if (missing("index", "ix_items_done_day")) {
        execScript(todayIndexesScript);
        indexesAdded = true;
    }
    if (missing("index", "ix_items_pinned_undated")) {
        execScript(pinnedUndatedIndexScript);
        indexesAdded = true;
    }
    if (missing("index", "ix_items_list_order")) {
        execScript(listOrderIndexScript);
        indexesAdded = true;
    }
    if (missing("index", "ix_item_goals_goal_item")) {
        execScript(goalCountsIndexScript);
        indexesAdded = true;
    }
    if (missing("index", "ix_items_status")) {
        execScript(statusCountIndexScript);
        indexesAdded = true;
    }
    if (missing("index", "ix_items_carryover")) {
        execScript(carryoverIndexScript);
        indexesAdded = true;
    }
    // SQLite's advice after new indexes on a filled file: give the planner statistics, with a
    // bounded sample so that a large file opens quickly.
    if (indexesAdded && !query(R"SQL(SELECT 1 FROM items LIMIT 1)SQL").empty())
        execScript("PRAGMA analysis_limit = 400; ANALYZE;");
}

void QuilletDatabase::seedDefaults() {
    if (!query(R"SQL(SELECT device_id FROM sync_state WHERE id = 1)SQL").empty()) return;
    inTransaction([this] {
        const std::string deviceId = QuilletIDs::uuidv7(clock_.now(), clock_.randomBytes);
        execute(
            R"SQL(INSERT INTO sync_state (id, device_id, last_pulled_seq, server_url, schema_version) VALUES (1, ?, 0, '', ?))SQL",
            {deviceId, schemaVersion});
        const std::string now = QuilletIDs::utcNowISO(clock_.now());
        for (const DefaultCategory& category : defaultCategories()) {
            execute(
                R"SQL(INSERT OR IGNORE INTO categories (id, name, color_hex, keywords_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?))SQL",
                {category.id, category.name, category.colorHex, category.keywordsJson, now, now});
        }
    });
}

} // namespace quillet
