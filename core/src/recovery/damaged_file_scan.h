#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database_file_pages.h"
#include "btree_page.h"
#include "file_record.h"
#include "overflow_chains.h"
#include "table_shape.h"

namespace quillet {

struct CreateTableStatement;

// Reads the rows of the app's tables out of a damaged database file, page by page, as far as its
// pages can be read. Each table's tree is followed from the root the file's schema gives it (its
// names read in any ASCII case, as SQL reads them), and every leaf page that no tree reaches (its
// parent, its root or the schema's entry for it damaged) is read by itself and given to the table
// whose rows its records look like. No claim takes a page from the app's tables without the page
// being read: a page another tree, the schema or the free list claims goes to the app's tree that
// names it where its records are that tree's rows, and a page that any other tree claims, or that
// no tree of the app's reaches, gives the rows its records read as to their table. A free list that
// fails its own count, or names a page a tree holds, frees no page. Pages on a free list that holds
// are read for rows only for a table whose tree lost pages; their rows, and where the free list
// cannot be read whole those of pages no tree of theirs reaches, are marked as possibly a freed
// page's older copy. So are the rows of a page that a lost frame of the log wrote last (see
// DatabaseFilePages), whose table counts as damaged; where only the log's last transaction's frames
// are lost, the page is as the commit before that left it, as every page read is. A row whose
// overflow chain runs through such a page is not read, as part of its text may be another
// version's. Two cells that name one chain from its first page are weighed once every page is read,
// as a damaged one takes the other's later values laid out to fit: the one whose record with the
// chain is a row of its table (its JSON whole and naming its own record, an item's texts those the
// search index holds, its page reached by its tree) keeps it, and where they are alike neither does.
class DamagedFileScan {
public:
    // How far the page a row was read from is known to hold the file's rows as they are.
    enum class RowAge {
        // Possibly an older copy: a freed page's, one no tree reached where the free list did not
        // read whole, or one a lost frame of the log may have written with a commit after it.
        older,
        // As the log's last commit that counts left it, with every other page: only the lost
        // transaction after that commit may have written it since.
        lastCommit,
        // The file's current rows.
        current,
    };

    // One row: its table's layout, its row id, its record (whole, overflow read), and how far its
    // page is known to hold the file's current rows.
    using OnRow = std::function<void(const TableShape& shape, std::int64_t rowid, const FileRecord& record,
                                     RowAge age)>;

    // A row handed to OnRow earlier whose overflow pages were found to be another row's: its
    // record as its own page holds it, without them.
    using OnDrop = std::function<void(const TableShape& shape, std::int64_t rowid, const FileRecord& record)>;

    // `shapes`: the app's tables and indexes, from TableShape::ofApp. `deferred`: the tables (or
    // indexes) whose rows are only noted during run() and read by readDeferred() when asked for.
    DamagedFileScan(const DatabaseFilePages& pages, std::vector<TableShape> shapes,
                    std::set<std::string> deferred, std::stop_token stop);

    // Reads the schema and the trees' inner pages, then every page of the file in order, handing the
    // rows of the tables that are not deferred to `onRow`, and taking back by `onDrop` those whose
    // overflow pages another row's chain proved its own. Throws DatabaseRecovery::Stopped on a stop.
    void run(const OnRow& onRow, const OnDrop& onDrop = {});
    // The rows of the deferred table or index `name`.
    void readDeferred(const std::string& name, const OnRow& onRow);

    // A damaged page was met in the table (or index) `name`: some of its rows may not have been read.
    bool damageMet(const std::string& name) const { return damaged_.contains(name); }
    // The schema's entry for `name` was lost with a damaged page of it, does not read, or names a
    // tree that is not the table's: the table's pages were known only by the shape of their rows.
    bool unlocated(const std::string& name) const { return unlocated_.contains(name); }
    // Pages of `name` were found that its tree did not reach.
    bool foundApart(const std::string& name) const { return apart_.contains(name); }
    // The file's table of its tables (the schema) was damaged.
    bool schemaDamaged() const { return schemaDamaged_; }
    // A frame of the log was lost with commits after it: some of the file's last changes may be
    // missing or older, and the tables whose pages the frame wrote are damaged.
    bool commitsMayBeLost() const { return pages_.commitsMayBeLost(); }

private:
    enum class Use { copy, defer, mark };
    struct Tree {
        std::string name;
        bool index = false;
        // As the file lays the rows out; empty for `mark`.
        TableShape layout;
        Use use = Use::mark;
        std::uint32_t root = 0;
    };
    // One line of the file's schema.
    struct SchemaEntry {
        std::string type;
        std::string name;
        std::string sql;
        // 0 when it names no page of the file.
        std::uint32_t root = 0;
    };
    // A page whose rows are read later.
    struct Noted {
        std::uint32_t page;
        const TableShape* shape;
        RowAge age;
        // Reached by its table's tree (else found apart, by the shape of its rows).
        bool assigned;
    };

    void readFreelist();
    void readSchema();
    void addTrees(const std::vector<SchemaEntry>& schema);
    // How the file lays out the rows of the app's table `known` that `statement` declares.
    TableShape layoutOf(const TableShape& known, const CreateTableStatement& statement) const;
    // Whether the tree's first leaf, down its leftmost path, holds rows of its layout (or none).
    bool fits(const Tree& tree);
    // Marks the pages of tree `index` from its root; leaves are marked without being read.
    void walk(std::size_t index);
    void scanPage(std::uint32_t number, const std::uint8_t* data, const OnRow& onRow);
    // The rows of pages on a free list that holds, for the tables whose trees lost pages.
    void readFreedPages(const OnRow& onRow);
    // The rows of leaf `number` (or an index's inner page) read as `shape`; false when none fits it.
    bool readRows(std::uint32_t number, const std::uint8_t* data, const TableShape& shape, RowAge age,
                  bool assigned, const OnRow& onRow, bool& damagedCells);
    // The shape most records of a page no tree reached fit; null when none does.
    const TableShape* classify(const std::uint8_t* data) const;
    // Whether any record of the page's cells, read from their bytes on the page, fits `shape`.
    static bool anyRecordFits(const BTreePage& page, const TableShape& shape);
    void checkStop() const;
    // Names damaged the table each lost frame of the log was a page of, by what it still holds.
    void readLostFrames();
    // Whether page `number`, read as one of `key`'s, may be older than the file's last commit: a
    // lost frame wrote it, or may have where the frame's own page number is not to be believed;
    // `current` where none did, `lastCommit` where only the log's last transaction's did.
    // Called once every tree is walked.
    RowAge ageBesideLost(std::uint32_t number, const std::string& key) const;
    // Takes back the row whose overflow chain began at `first`, where it was handed out.
    void dropRowOf(std::uint32_t first);
    // A cell whose payload names the first page of a chain a row handed out holds, as long as it needs.
    struct Claim {
        std::uint32_t first;
        std::uint32_t page;
        int cell;
        const TableShape* shape;
        // Its page was reached by its table's tree.
        bool assigned;
        RowAge age;
    };
    // The texts of an item as the search index's copy holds them, by the items' column names.
    struct IndexCopy {
        std::vector<std::pair<std::string, std::optional<std::string>>> texts;
        bool trusted = false;
    };
    // Gives each chain two or more cells claim to the one whose record is borne out best, taking
    // back its holder where that is another; to none where the best are alike.
    void settleClaims(const OnRow& onRow);
    // The claiming cell's record with the chain, its rowid and chain kept beside it; none where it
    // does not read.
    std::optional<FileRecord> claimed(const Claim& claim);
    // How far the claim is borne out: 0 where its record with the chain is no row of its table.
    int weigh(const Claim& claim, const std::map<std::string, IndexCopy>& copies);
    std::map<std::string, IndexCopy> indexCopiesOf(const std::set<std::string>& ids);
    void handOut(const Claim& claim, const OnRow& onRow);

    const DatabaseFilePages& pages_;
    std::vector<TableShape> shapes_;
    std::set<std::string> deferredNames_;
    std::stop_token stop_;
    OverflowChains chains_;
    std::vector<Tree> trees_;
    // Per page: 0 unknown, 1 never holding rows (an overflow page, the lock bytes), 2 on the free list,
    // 3 a tree's inner page or the schema's, 4 + i a leaf of tree i.
    std::vector<std::uint32_t> owner_;
    std::map<std::string, std::vector<Noted>> noted_;
    std::set<std::string> damaged_;
    std::set<std::string> unlocated_;
    std::set<std::string> apart_;
    bool schemaDamaged_ = false;
    // The free list was read whole: every page no tree reached holds current rows.
    bool freelistKnown_ = false;
    // A tree took a page the free list names: the list frees none.
    bool freelistBroken_ = false;
    // A row handed out with an overflow chain, by the chain's first page: where its cell is.
    struct ChainedRow {
        std::uint32_t page;
        int cell;
        const TableShape* shape;
        // Its page was reached by its table's tree.
        bool assigned;
    };
    std::unordered_map<std::uint32_t, ChainedRow> chainedRows_;
    std::vector<Claim> claims_;
    // The last claim read: its payload, chain and rowid.
    std::vector<std::uint8_t> claimPage_;
    std::string claimPayload_;
    std::vector<std::uint32_t> claimChain_;
    std::int64_t claimRowid_ = 0;
    OnDrop onDrop_;
    // The pages a tree took from the free list.
    std::unordered_set<std::uint32_t> takenFromFreelist_;
    // Lost frames holding a page of a table other than the one their header names, or whose page
    // nothing tells.
    struct UnnamedLost {
        // "" for any table.
        std::string key;
        std::uint64_t order;
    };
    std::vector<UnnamedLost> unnamedLost_;
};

} // namespace quillet
