// No claim takes a page from the app's tables without the page being read: a page whose records
// are a table's rows gives them to that table, whichever tree, free list or chain of overflow pages
// claims it, and a row whose chain reads whole keeps it from a damaged cell that names it too.
#include "quillet/database_recovery.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "recovery/btree_page.h"
#include "support/damaged_pages.h"
#include "support/recovery_files.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::bigEndian32;
using testing::fileBytes;
using testing::leafPagesOf;
using testing::copiedTables;
using testing::recoverOneCase;
using testing::recoverOrStop;
using testing::rewriteSchema;
using testing::rootPageOf;
using testing::rowsOf;
using testing::runSql;
using testing::TempDir;
using testing::UsedFile;
using testing::writeBytesAt;
using testing::writeUsedFile;

constexpr int itemCount = 60;
constexpr std::uint32_t pageSize = 4096;

std::uint32_t wordAt(const std::string& bytes, std::uint64_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// The page, and the offset in the file of the overflow pointer, of the row `rowid` of `table`.
struct CellAt {
    std::uint32_t overflow = 0;
    std::uint64_t pointerAt = 0;
};
CellAt cellOf(const std::string& path, const std::string& table, std::int64_t rowid) {
    const std::string bytes = fileBytes(path);
    for (const std::int64_t number : leafPagesOf(path, table)) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + (number - 1) * pageSize;
        const auto page = BTreePage::parse(data, pageSize, pageSize, false);
        for (int i = 0; page && i < page->cellCount(); ++i)
            if (const auto cell = page->cell(i); cell && cell->rowid == rowid)
                return {cell->payload.overflow,
                        std::uint64_t(number - 1) * pageSize +
                            static_cast<std::uint64_t>(cell->payload.local - data) + cell->payload.localSize};
    }
    return {};
}

// Points the overflow pointer of row `damaged` of `table` at the first page of row `named`'s chain.
bool nameChainOf(const std::string& path, const std::string& table, std::int64_t damaged, std::int64_t named) {
    const CellAt from = cellOf(path, table, damaged), to = cellOf(path, table, named);
    return from.overflow != 0 && to.overflow != 0 && writeBytesAt(path, from.pointerAt, bigEndian32(to.overflow));
}

// Frees pages that hold no rows of the app's, then names `page` in the free list's first trunk in
// place of one of them: the list still counts as many pages as the header says.
bool nameInFreelist(const std::string& path, std::uint32_t page) {
    if (!runSql(path, "CREATE TABLE spare AS SELECT zeroblob(1000) FROM items; DROP TABLE spare")) return false;
    const std::string bytes = fileBytes(path);
    const std::uint32_t trunk = wordAt(bytes, 32);
    const std::uint64_t at = std::uint64_t(trunk - 1) * pageSize;
    return trunk != 0 && wordAt(bytes, at + 4) != 0 && writeBytesAt(path, at + 8, bigEndian32(page));
}

TEST(DatabaseRecovery, NoClaimTakesAPageFromATableUnread) {
    const struct {
        const char* name;
        // Run on the sound file first; null for nothing.
        const char* prepare;
        // Damages the file; the rowids of rows of `cutFrom` whose own row it damaged (items come back
        // from the search index); none when it failed.
        std::function<std::optional<std::vector<std::int64_t>>(const std::string&)> damage;
        bool schemaDamaged;
        const char* cutFrom = "items";
    } cases[] = {
        // One bit off: the tree is an unknown table's.
        {"the items' name in the schema read as itemq", nullptr,
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             if (!rewriteSchema(path, "UPDATE sqlite_schema SET name = 'itemq' WHERE name = 'items'")) return {};
             return std::vector<std::int64_t>{};
         },
         true},
        {"the outbox's name in the schema read as sync_outboy", nullptr,
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             if (!rewriteSchema(path, "UPDATE sqlite_schema SET name = 'sync_outboy' WHERE name = 'sync_outbox'"))
                 return {};
             return std::vector<std::int64_t>{};
         },
         true},
        {"the schema's root naming an items leaf as its last child", nullptr,
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             const std::string bytes = fileBytes(path);
             if (bytes[100] != 5) return {};
             if (!writeBytesAt(path, 108, bigEndian32(static_cast<std::uint32_t>(leafPagesOf(path, "items").at(1)))))
                 return {};
             return std::vector<std::int64_t>{};
         },
         true},
        // The search index's copy first in the schema, as where a change of the schema made the
        // items' table anew: its tree is followed before the items'.
        {"the search index copy's root naming an items leaf as its last child", nullptr,
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             if (!rewriteSchema(path, "UPDATE sqlite_schema SET rowid = -1 WHERE name = 'items_fts_content'")) return {};
             const std::int64_t root = rootPageOf(path, "items_fts_content");
             const std::string bytes = fileBytes(path);
             const std::uint64_t at = std::uint64_t(root - 1) * pageSize;
             // Its last child: its first leaf still holds the copy's rows.
             if (root == 0 || bytes[at] != 5) return {};
             if (!writeBytesAt(path, at + 8, bigEndian32(static_cast<std::uint32_t>(leafPagesOf(path, "items").at(1)))))
                 return {};
             return std::vector<std::int64_t>{};
         },
         false},
        {"a free-list entry naming an items leaf", nullptr,
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             if (!nameInFreelist(path, static_cast<std::uint32_t>(leafPagesOf(path, "items").at(1)))) return {};
             return std::vector<std::int64_t>{};
         },
         false},
        // The leaf's parent names a page past the file's end: only the free list names the leaf.
        {"a free-list entry naming an items leaf that no tree reaches", nullptr,
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             const auto leaf = static_cast<std::uint32_t>(leafPagesOf(path, "items").at(1));
             const std::int64_t root = rootPageOf(path, "items");
             if (root == 0 || !nameInFreelist(path, leaf)) return {};
             const std::string parent = fileBytes(path).substr(std::uint64_t(root - 1) * pageSize, pageSize);
             const auto pointer = parent.find(bigEndian32(leaf), 12);
             if (pointer == std::string::npos ||
                 !writeBytesAt(path, std::uint64_t(root - 1) * pageSize + pointer, bigEndian32(0x7fff0000)))
                 return {};
             return std::vector<std::int64_t>{};
         },
         false},
        // Row 2's cell names the second page of row 3's chain: row 3, read after it, keeps its pages.
        {"a cell's overflow pointer naming the middle of another row's chain",
         "UPDATE items SET body_md = printf('%.5000c', 'a') WHERE rowid = 2; "
         "UPDATE items SET body_md = printf('%.20000c', 'b') WHERE rowid = 3",
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             const CellAt damaged = cellOf(path, "items", 2), intact = cellOf(path, "items", 3);
             if (damaged.overflow == 0 || intact.overflow == 0) return {};
             const std::uint32_t second = wordAt(fileBytes(path), std::uint64_t(intact.overflow - 1) * pageSize);
             if (second == 0 || !writeBytesAt(path, damaged.pointerAt, bigEndian32(second))) return {};
             return std::vector<std::int64_t>{2};
         },
         false},
        // Row 2, read first, needs as many pages as row 3's chain has left past its first: its chain
        // reads whole, but row 3 reaches its first page as a later page of its own, and keeps it.
        {"a cell's overflow pointer naming the middle of another row's chain, as long as it needs",
         "UPDATE items SET body_md = printf('%.5000c', 'a') WHERE rowid = 2; "
         "UPDATE items SET body_md = printf('%.20000c', 'b') WHERE rowid = 3",
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             const CellAt damaged = cellOf(path, "items", 2), intact = cellOf(path, "items", 3);
             const std::string bytes = fileBytes(path);
             const auto chainOf = [&](std::uint32_t first) {
                 std::vector<std::uint32_t> chain;
                 for (std::uint32_t page = first; page != 0 && chain.size() < 64;
                      page = wordAt(bytes, std::uint64_t(page - 1) * pageSize))
                     chain.push_back(page);
                 return chain;
             };
             const auto needs = chainOf(damaged.overflow), theirs = chainOf(intact.overflow);
             if (damaged.overflow == 0 || needs.empty() || theirs.size() <= needs.size()) return {};
             const std::uint32_t entered = theirs[theirs.size() - needs.size()];
             if (!writeBytesAt(path, damaged.pointerAt, bigEndian32(entered))) return {};
             return std::vector<std::int64_t>{2};
         },
         false},
        // Row 2, read first, names the first page of row 3's chain, as long as its own: its texts
        // with that chain are not those the search index holds for it, and row 3's are.
        {"a cell's overflow pointer naming the first page of another row's chain as long as its own",
         "UPDATE items SET body_md = printf('%.9000c', 'a') WHERE rowid = 2; "
         "UPDATE items SET body_md = printf('%.9000c', 'b') WHERE rowid = 3",
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             return nameChainOf(path, "items", 2, 3) ? std::optional(std::vector<std::int64_t>{2}) : std::nullopt;
         },
         false},
        // Read after the row whose chain it names: that row keeps it.
        {"a later cell's overflow pointer naming the first page of another row's chain as long as its own",
         "UPDATE items SET body_md = printf('%.9000c', 'a') WHERE rowid = 2; "
         "UPDATE items SET body_md = printf('%.9000c', 'b') WHERE rowid = 3",
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             return nameChainOf(path, "items", 3, 2) ? std::optional(std::vector<std::int64_t>{3}) : std::nullopt;
         },
         false},
        // A waiting change, read first, whose payload with the other's chain names the other's
        // record: it is lost, and the other change comes back whole.
        {"a waiting change's overflow pointer naming the first page of another's chain as long as its own",
         "UPDATE sync_outbox SET payload_json = json_object('body_md', printf('%.9000c', 'a'), 'id', record_id) "
         "WHERE id = (SELECT MIN(id) FROM sync_outbox); "
         "UPDATE sync_outbox SET payload_json = json_object('body_md', printf('%.9000c', 'b'), 'id', record_id) "
         "WHERE id = (SELECT MIN(id) + 1 FROM sync_outbox)",
         [](const std::string& path) -> std::optional<std::vector<std::int64_t>> {
             const auto first = rowsOf(path, "SELECT MIN(id) FROM sync_outbox");
             const std::int64_t damaged = std::stoll(first.at(0).at(0));
             if (!nameChainOf(path, "sync_outbox", damaged, damaged + 1)) return std::nullopt;
             return std::vector<std::int64_t>{damaged};
         },
         false, "sync_outbox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        writeUsedFile(path, itemCount);
        if (c.prepare) {
            ASSERT_TRUE(runSql(path, c.prepare));
        }
        std::map<std::string, std::vector<std::vector<std::string>>> before;
        for (const std::string& table : copiedTables())
            before[table] = rowsOf(path, "SELECT * FROM " + table + " ORDER BY id");
        const auto ids = rowsOf(path, std::string("SELECT rowid, id FROM ") + c.cutFrom);
        const auto damaged = c.damage(path);
        ASSERT_TRUE(damaged);
        // The rows the damage cut; the index gives the items back with their texts only.
        std::vector<std::string> cut;
        for (const std::int64_t rowid : *damaged)
            for (const auto& row : ids)
                if (row[0] == std::to_string(rowid)) cut.push_back(row[1]);
        const std::int64_t cutItems = c.cutFrom == std::string("items") ? static_cast<std::int64_t>(cut.size()) : 0;

        const auto recovered = recoverOneCase(path, (dir / "recovered.db").string());
        if (!recovered) continue;
        const DatabaseRecoveryReport& report = *recovered;
        EXPECT_EQ(report.itemsFromRows, itemCount - cutItems);
        EXPECT_EQ(report.itemsFromIndex, cutItems);
        EXPECT_EQ(report.itemsLost, 0);
        EXPECT_EQ(report.schemaDamaged, c.schemaDamaged);
        for (const std::string& table : copiedTables()) {
            SCOPED_TRACE(table);
            auto after = rowsOf(report.recoveredPath, "SELECT * FROM " + table + " ORDER BY id");
            auto expected = before[table];
            // Where the outbox's pages were found by their rows' shape alone, the file cannot show
            // that none was lost: the records the Host PC may lack follow the changes kept.
            if (table == "sync_outbox" && after.size() >= expected.size()) after.resize(expected.size());
            if (table == c.cutFrom) {
                const auto isCut = [&](const std::vector<std::string>& row) {
                    return std::find(cut.begin(), cut.end(), row.at(0)) != cut.end();
                };
                std::erase_if(after, isCut);
                std::erase_if(expected, isCut);
            }
            EXPECT_EQ(after, expected);
        }
    }
}

// An item row the new file's rules refuse is not taken for read: the item comes back from the
// search index, and the report counts it there.
TEST(DatabaseRecovery, AnItemTheNewFileRefusesComesBackFromTheIndex) {
    TempDir dir;
    const std::string path = (dir / "quillet.db").string();
    const UsedFile used = writeUsedFile(path, itemCount);
    ASSERT_TRUE(runSql(path, "PRAGMA ignore_check_constraints = ON; UPDATE items SET kind = 'tusk' WHERE id = '" +
                               used.itemIds[4] + "'"));
    const DatabaseRecoveryReport report = recoverOrStop(path, (dir / "recovered.db").string());
    EXPECT_EQ(report.table("items").refused, 1);
    EXPECT_EQ(report.itemsFromRows, itemCount - 1);
    EXPECT_EQ(report.itemsFromIndex, 1);
    EXPECT_EQ(report.itemsLost, 0);
    EXPECT_EQ(rowsOf(report.recoveredPath, "SELECT title FROM items WHERE id = '" + used.itemIds[4] + "'"),
              (std::vector<std::vector<std::string>>{{"Rapat 4"}}));
}

} // namespace
} // namespace quillet
