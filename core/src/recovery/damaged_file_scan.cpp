#include "damaged_file_scan.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "btree_page.h"
#include "byte_order.h"
#include "create_table_statement.h"
#include "file_record.h"
#include "quillet/database_recovery.h"
#include "recovery_sql.h"
#include "sql_identifier.h"
#include "table_names.h"

namespace quillet {

namespace {

using byteOrder::bigEndian32;
using recoverySql::textOf;

constexpr std::uint32_t unknown = 0;
constexpr std::uint32_t unused = 1;
constexpr std::uint32_t freed = 2;
constexpr std::uint32_t inner = 3;
constexpr std::uint32_t firstLeaf = 4;
// Pages read in one go while going through the file.
constexpr std::size_t runBytes = std::size_t(1) << 20;

std::string keyOf(const TableShape& shape) {
    return shape.index.empty() ? shape.table : shape.index;
}

// The names inside the last parentheses of a CREATE INDEX statement, no more than `most` and one.
std::vector<std::string> indexedColumns(const std::string& sql, std::size_t most) {
    const auto open = sql.rfind('(');
    const auto close = sql.rfind(')');
    std::vector<std::string> names;
    if (open == std::string::npos || close == std::string::npos || close < open) return names;
    std::string name;
    for (std::size_t i = open + 1; i <= close && names.size() <= most; ++i) {
        const char c = sql[i];
        if (c == ',' || c == ')') {
            names.push_back(name);
            name.clear();
        } else if (c != ' ') {
            name += c;
        }
    }
    return names;
}

} // namespace

DamagedFileScan::DamagedFileScan(const DatabaseFilePages& pages, std::vector<TableShape> shapes,
                                 std::set<std::string> deferred, std::stop_token stop)
    : pages_(pages), shapes_(std::move(shapes)), deferredNames_(std::move(deferred)), stop_(stop),
      chains_(pages, stop), owner_(std::size_t(pages.pageCount()) + 1, unknown) {}

void DamagedFileScan::checkStop() const {
    if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
}

void DamagedFileScan::readFreelist() {
    // Its pages are taken as free only once the whole list has read and counts what the header says:
    // a trunk pointer that a fault sent into a tree's page frees nothing.
    freelistKnown_ = false;
    // A first page that may be older than the file's last commit names a free list of its own time.
    if (!pages_.headerSound() || pages_.stale(1)) return;
    std::vector<std::uint8_t> page(pages_.pageSize());
    std::vector<std::uint32_t> listed;
    std::vector<bool> seen(owner_.size(), false);
    const std::uint32_t most = pages_.usableSize() / 4 - 2;
    const auto take = [&](std::uint32_t number) {
        if (number < 2 || number > pages_.pageCount() || owner_[number] != unknown || seen[number] ||
            listed.size() >= pages_.freelistCount())
            return false;
        seen[number] = true;
        listed.push_back(number);
        return true;
    };
    for (std::uint32_t trunk = pages_.freelistTrunk(); trunk != 0;) {
        checkStop();
        if (!take(trunk) || pages_.stale(trunk) || !pages_.read(trunk, page.data())) return;
        const std::uint32_t count = bigEndian32(page.data() + 4);
        if (count > most) return;
        for (std::uint32_t i = 0; i < count; ++i)
            if (!take(bigEndian32(page.data() + 8 + 4 * i))) return;
        trunk = bigEndian32(page.data());
    }
    if (listed.size() != pages_.freelistCount()) return;
    for (const std::uint32_t number : listed)
        owner_[number] = freed;
    freelistKnown_ = true;
}

void DamagedFileScan::readSchema() {
    // The schema's own tree, read whole from page 1: type, name, table, root page, SQL.
    std::vector<SchemaEntry> entries;
    std::vector<std::uint8_t> data(pages_.pageSize());
    std::vector<std::uint32_t> pending{1};
    std::string payload;
    std::vector<std::uint32_t> chain;
    // Page 1 is marked before the free list is read: it is read on its first turn only, and a child
    // that names it again is as damaged as one naming any page already taken.
    for (bool first = true; !pending.empty(); first = false) {
        checkStop();
        const std::uint32_t number = pending.back();
        pending.pop_back();
        if (!first && (number < 2 || number > pages_.pageCount() || owner_[number] != unknown)) {
            schemaDamaged_ = true;
            continue;
        }
        owner_[number] = inner;
        const auto page = pages_.read(number, data.data())
                              ? BTreePage::parse(data.data(), pages_.pageSize(), pages_.usableSize(), number == 1)
                              : std::nullopt;
        if (!page || !page->isTable()) {
            schemaDamaged_ = true;
            continue;
        }
        if (!page->isLeaf()) pending.push_back(page->rightChild());
        for (int i = 0; i < page->cellCount(); ++i) {
            const auto cell = page->cell(i);
            if (!cell) {
                schemaDamaged_ = true;
                continue;
            }
            if (!page->isLeaf()) {
                pending.push_back(cell->child);
                continue;
            }
            chain.clear();
            std::optional<FileRecord> record;
            if (chains_.read(cell->payload, payload, chain))
                record = FileRecord::parse(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                                           cell->payload.size);
            for (const std::uint32_t overflow : chain)
                if (owner_[overflow] == unknown) owner_[overflow] = unused;
            if (!record || record->fieldCount() != 5 || record->kind(3) != FileRecord::Kind::integer) {
                schemaDamaged_ = true;
                continue;
            }
            const auto text = [&](int field) {
                return std::string(record->kind(field) == FileRecord::Kind::text ? record->bytes(field)
                                                                                  : std::string_view());
            };
            const std::int64_t root = record->integer(3);
            entries.push_back({text(0), text(1), text(4),
                               root > 0 && root <= pages_.pageCount() ? static_cast<std::uint32_t>(root) : 0});
        }
    }
    addTrees(entries);
}

void DamagedFileScan::addTrees(const std::vector<SchemaEntry>& schema) {
    // The first shape of each table is the one its file was made with by the current schema.
    // Names match in any ASCII case, as SQL matches them.
    const auto known = [&](const std::string& name, bool index) -> const TableShape* {
        const std::string wanted = sqlUppercased(name);
        if (wanted.empty()) return nullptr;
        for (const TableShape& shape : shapes_)
            if ((index || shape.index.empty()) && sqlUppercased(index ? shape.index : shape.table) == wanted)
                return &shape;
        return nullptr;
    };
    for (const SchemaEntry& entry : schema) {
        const std::string& type = entry.type;
        const std::string& name = entry.name;
        if (entry.root < 2 || (type != "table" && type != "index")) continue;
        Tree tree{name, type == "index", {}, Use::mark, entry.root};
        const TableShape* shape = known(name, type == "index");
        // The app's own tables go by their own names.
        if (shape) tree.name = keyOf(*shape);
        if (shape && type == "table" && tree.name == tableNames::sequences) {
            tree.layout = *shape;
            tree.use = Use::copy;
        } else if (shape) {
            if (type == "index") {
                std::vector<std::string> expected;
                for (const auto& column : shape->columns)
                    if (column.name != "rowid") expected.push_back(sqlUppercased(column.name));
                std::vector<std::string> named = indexedColumns(entry.sql, expected.size());
                for (std::string& column : named)
                    column = sqlUppercased(column);
                if (named == expected) {
                    tree.layout = *shape;
                    tree.use = Use::copy;
                }
            } else if (const auto statement = CreateTableStatement::read(entry.sql, stop_);
                       statement && !statement->withoutRowid &&
                       sqlUppercased(statement->table) == sqlUppercased(name)) {
                tree.layout = layoutOf(*shape, *statement);
                tree.use = Use::copy;
            }
            if (tree.use == Use::mark) {
                // Its statement is damaged: its pages are read by the shape of their rows, or of an
                // index's entries.
                unlocated_.insert(tree.name);
                continue;
            }
            // An index's entries are on its inner pages too: they are read with its leaves, later.
            if (deferredNames_.contains(tree.name) || type == "index") tree.use = Use::defer;
        } else if (type == "table") {
            // A table without row ids is kept in an index's kind of tree.
            const auto statement = CreateTableStatement::read(entry.sql, stop_);
            tree.index = statement ? statement->withoutRowid
                                   : sqlUppercased(entry.sql).find("WITHOUT ROWID") != std::string::npos;
        }
        trees_.push_back(std::move(tree));
    }
}

TableShape DamagedFileScan::layoutOf(const TableShape& known, const CreateTableStatement& statement) const {
    std::vector<std::string> names;
    std::string rowid;
    for (const TableShape::Declared& column : statement.columns) {
        names.push_back(column.name);
        if (column.rowid) rowid = column.name;
    }
    // The app's own tables have known shapes: where the statement has as many columns as one of
    // them and each of its names is that shape's in its place or none of its names (a fault in the
    // text), the unknown names are the shape's own, and no column is lost from every row.
    const TableShape* closest = nullptr;
    int closestAgreeing = -1;
    for (const TableShape& shape : shapes_) {
        if (!shape.index.empty() || shape.table != known.table || shape.columns.size() != names.size()) continue;
        int agreeing = 0;
        bool fits = true;
        for (std::size_t i = 0; i < names.size() && fits; ++i) {
            const int at = shape.columnOf(names[i]);
            agreeing += at == static_cast<int>(i);
            fits = at < 0 || at == static_cast<int>(i);
        }
        if (fits && agreeing > closestAgreeing) {
            closest = &shape;
            closestAgreeing = agreeing;
        }
    }
    if (closest)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (closest->columnOf(names[i]) < 0) {
                if (!rowid.empty() && rowid == names[i]) rowid = closest->columns[i].name;
                names[i] = closest->columns[i].name;
            }
    TableShape layout = TableShape::withColumns(known, names, rowid);
    // Rows written before columns were added hold fewer fields.
    for (const TableShape& other : shapes_)
        if (other.index.empty() && other.table == known.table)
            layout.fewestFields = std::min(layout.fewestFields, other.fewestFields);
    return layout;
}

bool DamagedFileScan::fits(const Tree& tree) {
    std::vector<std::uint8_t> data(pages_.pageSize());
    std::uint32_t number = tree.root;
    for (int depth = 0; depth < 64; ++depth) {
        checkStop();
        const auto page = number >= 2 && pages_.read(number, data.data())
                              ? BTreePage::parse(data.data(), pages_.pageSize(), pages_.usableSize(), false)
                              : std::nullopt;
        // A page that does not read is damage the walk meets; it tells nothing of whose tree it is.
        if (!page) return true;
        if (page->isTable() == tree.index) return false;
        if (page->isLeaf()) return page->cellCount() == 0 || anyRecordFits(*page, tree.layout);
        const auto first = page->cellCount() > 0 ? page->cell(0) : std::nullopt;
        number = first ? first->child : page->rightChild();
    }
    return true;
}

void DamagedFileScan::walk(std::size_t index) {
    Tree& tree = trees_[index];
    const bool table = !tree.index;
    const auto leafOwner = static_cast<std::uint32_t>(firstLeaf + index);
    std::vector<std::uint8_t> data(pages_.pageSize());
    const auto damage = [&] {
        if (tree.use != Use::mark) damaged_.insert(tree.name);
    };
    const auto read = [&](std::uint32_t number) -> std::optional<BTreePage> {
        if (!pages_.read(number, data.data())) return std::nullopt;
        return BTreePage::parse(data.data(), pages_.pageSize(), pages_.usableSize(), false);
    };
    // Whether the tree may take the page: none claims it, or the page reads as this tree's against
    // another claim (the free list, the schema's pages, another tree's leaves). A leaf taken that
    // way is marked as one.
    const auto take = [&](std::uint32_t number) {
        if (number < 2 || number > pages_.pageCount()) return false;
        const std::uint32_t owner = owner_[number];
        if (owner == unknown) return true;
        if (owner == unused || tree.use == Use::mark || (owner >= firstLeaf && owner == leafOwner)) return false;
        const auto page = read(number);
        if (!page || page->isTable() == tree.index) return false;
        if (page->isLeaf() ? page->cellCount() == 0 || !anyRecordFits(*page, tree.layout) : owner != freed)
            return false;
        if (owner == freed) {
            // Its rows may be a freed page's older copy all the same: they give way to another's.
            freelistBroken_ = true;
            takenFromFreelist_.insert(number);
        }
        if (owner == inner) schemaDamaged_ = true;
        if (owner >= firstLeaf && trees_[owner - firstLeaf].use != Use::mark)
            damaged_.insert(trees_[owner - firstLeaf].name);
        owner_[number] = page->isLeaf() ? leafOwner : unknown;
        return true;
    };
    if (!take(tree.root)) {
        damage();
        return;
    }
    // A commit that wrote a page of the tree may be lost.
    if (pages_.namedByLostFrame(tree.root)) damage();
    // Every leaf is as deep as the first: the first path down tells how deep the leaves lie, and
    // below the last inner level the pages are marked as leaves without reading them.
    int leafDepth = -1;
    {
        std::uint32_t number = tree.root;
        for (int depth = 0; depth < 64; ++depth) {
            const auto page = read(number);
            if (!page || page->isTable() != table) break;
            if (page->isLeaf()) {
                leafDepth = depth;
                break;
            }
            const auto first = page->cellCount() > 0 ? page->cell(0) : std::nullopt;
            number = first ? first->child : page->rightChild();
            if (number < 2 || number > pages_.pageCount()) break;
        }
    }
    if (owner_[tree.root] == leafOwner) return;
    owner_[tree.root] = inner;
    std::vector<std::uint32_t> level{tree.root};
    for (int depth = 0; !level.empty(); ++depth) {
        std::vector<std::uint32_t> next;
        for (const std::uint32_t number : level) {
            checkStop();
            const auto page = read(number);
            if (!page || page->isTable() != table) {
                // Free to be read as a page found apart: it may be another table's.
                owner_[number] = unknown;
                damage();
                continue;
            }
            if (page->isLeaf()) {
                owner_[number] = leafOwner;
                continue;
            }
            // An index's inner pages hold entries too.
            if (tree.use == Use::defer && tree.index)
                noted_[tree.name].push_back({number, &tree.layout, RowAge::current, true});
            std::vector<std::uint32_t> children;
            for (int i = 0; i < page->cellCount(); ++i) {
                if (const auto cell = page->cell(i))
                    children.push_back(cell->child);
                else
                    damage();
            }
            children.push_back(page->rightChild());
            for (const std::uint32_t child : children) {
                if (!take(child)) {
                    damage();
                    continue;
                }
                if (pages_.namedByLostFrame(child)) damage();
                if (owner_[child] == leafOwner) continue;
                if (depth + 1 == leafDepth) {
                    owner_[child] = leafOwner;
                } else {
                    owner_[child] = inner;
                    next.push_back(child);
                }
            }
        }
        level = std::move(next);
    }
}

void DamagedFileScan::run(const OnRow& onRow, const OnDrop& onDrop) {
    onDrop_ = onDrop;
    // No page reads as a database's: nothing to read.
    if (pages_.empty()) return;
    owner_[1] = inner;
    if (const auto lockByte = pages_.lockBytePage(); lockByte > 0 && lockByte <= pages_.pageCount())
        owner_[lockByte] = unused;
    readFreelist();
    readSchema();
    // The app's own trees first, each only where its first leaf holds its rows: a damaged entry of
    // another tree or index that names one of their pages then finds it taken.
    std::set<std::string> found;
    for (std::size_t i = 0; i < trees_.size(); ++i) {
        Tree& tree = trees_[i];
        if (tree.use == Use::mark) continue;
        if (!fits(tree)) {
            unlocated_.insert(tree.name);
            continue;
        }
        found.insert(tree.name);
        walk(i);
    }
    for (std::size_t i = 0; i < trees_.size(); ++i)
        if (trees_[i].use == Use::mark) walk(i);
    readLostFrames();
    // A free list that names a page a tree holds frees none: its pages may hold current rows.
    if (freelistBroken_) {
        for (std::uint32_t& owner : owner_)
            if (owner == freed) owner = unknown;
        freelistKnown_ = false;
    }
    // A table the schema lost, or names no more (its name damaged), is read only from the pages
    // that hold its rows, whoever else claims them.
    for (const TableShape& shape : shapes_) {
        const std::string key = keyOf(shape);
        if (found.contains(key) || unlocated_.contains(key) || tableNames::isRecheckMark(shape.table))
            continue;
        unlocated_.insert(key);
        schemaDamaged_ = true;
    }

    const std::uint32_t pageSize = pages_.pageSize();
    const auto perRun = static_cast<std::uint32_t>(std::max<std::size_t>(1, runBytes / pageSize));
    std::vector<std::uint8_t> run(std::size_t(perRun) * pageSize);
    // Every page is checked for rows of the app's tables but for the free list's and those a chain
    // of overflow pages holds: a claim on a page takes nothing from a table without its bytes read.
    const auto needsBytes = [&](std::uint32_t number) {
        return owner_[number] != unused && owner_[number] != freed;
    };
    const std::uint32_t count = pages_.pageCount();
    for (std::uint32_t number = 2; number <= count;) {
        checkStop();
        if (!needsBytes(number)) {
            ++number;
            continue;
        }
        std::uint32_t length = 1;
        while (length < perRun && number + length <= count && needsBytes(number + length))
            ++length;
        pages_.readRun(number, length, run.data());
        for (std::uint32_t i = 0; i < length; ++i)
            scanPage(number + i, run.data() + std::size_t(i) * pageSize, onRow);
        number += length;
    }
    readFreedPages(onRow);
    settleClaims(onRow);
}

void DamagedFileScan::readFreedPages(const OnRow& onRow) {
    // Only a table whose tree lost pages can have one on the free list: a sound file's freed pages
    // hold rows it removed, which stay removed.
    if (!freelistKnown_ || (damaged_.empty() && unlocated_.empty())) return;
    std::vector<std::uint8_t> data(pages_.pageSize());
    for (std::uint32_t number = 2; number < owner_.size(); ++number) {
        if (owner_[number] != freed) continue;
        checkStop();
        if (!pages_.read(number, data.data())) continue;
        const TableShape* shape = classify(data.data());
        if (!shape) continue;
        const std::string key = keyOf(*shape);
        if (!damaged_.contains(key) && !unlocated_.contains(key)) continue;
        // A freed page's older copy, for all the file tells: another copy of a row beats it.
        apart_.insert(key);
        if (deferredNames_.contains(key)) {
            noted_[key].push_back({number, shape, RowAge::older, false});
            continue;
        }
        bool damagedCells = false;
        readRows(number, data.data(), *shape, RowAge::older, false, onRow, damagedCells);
    }
}

void DamagedFileScan::scanPage(std::uint32_t number, const std::uint8_t* data, const OnRow& onRow) {
    // A page a chain of overflow pages read meanwhile holds no rows of its own.
    if (owner_[number] == unused) return;
    const auto page = BTreePage::parse(data, pages_.pageSize(), pages_.usableSize(), false);
    const std::uint32_t owner = owner_[number];
    if (owner == inner && (!page || !page->isLeaf())) return;
    if (owner >= firstLeaf) {
        const Tree& tree = trees_[owner - firstLeaf];
        const bool ownKind = page && page->isLeaf() && page->isTable() != tree.index;
        const RowAge besideLost = ageBesideLost(number, tree.name);
        const RowAge age = takenFromFreelist_.contains(number) ? RowAge::older : besideLost;
        if (besideLost != RowAge::current && tree.use != Use::mark) damaged_.insert(tree.name);
        if (tree.use == Use::copy && ownKind) {
            bool damagedCells = false;
            const bool fits = readRows(number, data, tree.layout, age, true, onRow, damagedCells);
            if (damagedCells) damaged_.insert(tree.name);
            if (fits) return;
        }
        // Read later, with the other rows of its table.
        if (tree.use == Use::defer && ownKind && (page->cellCount() == 0 || anyRecordFits(*page, tree.layout))) {
            noted_[tree.name].push_back({number, &tree.layout, age, true});
            return;
        }
        // Not a page of this tree: its parent is damaged. It may be another table's.
        if (tree.use != Use::mark) damaged_.insert(tree.name);
    }
    if (!page || page->type() == BTreePage::Type::tableInterior) return;
    const TableShape* shape = classify(data);
    if (!shape) return;
    const std::string key = keyOf(*shape);
    apart_.insert(key);
    const RowAge besideLost = ageBesideLost(number, key);
    if (besideLost != RowAge::current || pages_.namedByLostFrame(number)) damaged_.insert(key);
    const RowAge age = freelistKnown_ ? besideLost : RowAge::older;
    if (deferredNames_.contains(key)) {
        noted_[key].push_back({number, shape, age, false});
        return;
    }
    bool damagedCells = false;
    readRows(number, data, *shape, age, false, onRow, damagedCells);
}

bool DamagedFileScan::readRows(std::uint32_t number, const std::uint8_t* data, const TableShape& shape,
                               RowAge age, bool assigned, const OnRow& onRow, bool& damagedCells) {
    const auto page = BTreePage::parse(data, pages_.pageSize(), pages_.usableSize(), false);
    if (!page) return false;
    // A page of the tree's own with none of its records fitting the table is some other page.
    if (assigned && page->cellCount() > 0 && !anyRecordFits(*page, shape)) return false;
    std::string payload;
    std::vector<std::uint32_t> chain;
    for (int i = 0; i < page->cellCount(); ++i) {
        checkStop();
        const auto cell = page->cell(i);
        if (!cell) {
            damagedCells = true;
            continue;
        }
        chain.clear();
        if (!chains_.read(cell->payload, payload, chain)) {
            // Another row's chain from its first page: the claims are weighed once every page is read.
            if (const std::uint32_t first = chains_.contested();
                first != 0 && onDrop_ && !deferredNames_.contains(keyOf(shape)))
                claims_.push_back({first, number, i, &shape, assigned, age});
            damagedCells = true;
            continue;
        }
        if (pages_.commitsMayBeLost() && !chain.empty()) {
            const auto named = [&](std::uint32_t page) { return pages_.namedByLostFrame(page); };
            if (std::any_of(chain.begin(), chain.end(), named)) damaged_.insert(keyOf(shape));
            // Part of its text may be an older row's: the row is not read.
            if (std::any_of(chain.begin(), chain.end(), [&](std::uint32_t page) { return pages_.stale(page); })) {
                chains_.release(chain);
                damagedCells = true;
                continue;
            }
        }
        const auto record =
            FileRecord::parse(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), cell->payload.size);
        // Its own tree's rows go to the new file's rules; a page found apart gives only rows of its shape.
        if (!record || (assigned ? record->fieldCount() > static_cast<int>(shape.columns.size()) : !shape.fits(*record))) {
            // Its chain is some other row's, which keeps it.
            chains_.release(chain);
            damagedCells = true;
            continue;
        }
        for (const std::uint32_t overflow : chain)
            if (overflow < owner_.size() && owner_[overflow] == unknown) owner_[overflow] = unused;
        if (const std::uint32_t taken = chains_.tookFrom(); taken != 0) dropRowOf(taken);
        // Only the rows handed to run()'s caller can be taken back.
        if (!chain.empty() && onDrop_ && !deferredNames_.contains(keyOf(shape)))
            chainedRows_[chain.front()] = {number, i, &shape, assigned};
        onRow(shape, cell->rowid, *record, age);
    }
    return true;
}

void DamagedFileScan::settleClaims(const OnRow& onRow) {
    // Each chain with its holder first, then the cells that claim it.
    std::map<std::uint32_t, std::vector<Claim>> byChain;
    for (const Claim& claim : claims_) {
        const auto held = chainedRows_.find(claim.first);
        // A holder that cannot be taken back keeps it.
        if (held == chainedRows_.end()) continue;
        std::vector<Claim>& claims = byChain[claim.first];
        if (claims.empty()) {
            const ChainedRow& holder = held->second;
            claims.push_back({claim.first, holder.page, holder.cell, holder.shape, holder.assigned, RowAge::current});
        }
        claims.push_back(claim);
    }
    claims_.clear();
    if (byChain.empty()) return;
    // The search index's copies of the items among them.
    std::set<std::string> items;
    for (const auto& [first, claims] : byChain)
        for (const Claim& claim : claims)
            if (const auto record = claimed(claim); record && claim.shape->table == "items")
                if (const auto id = textOf(*record, claim.shape->columnOf("id"))) items.insert(*id);
    const std::map<std::string, IndexCopy> copies = indexCopiesOf(items);
    for (const auto& [first, claims] : byChain) {
        checkStop();
        std::vector<int> weights;
        for (const Claim& claim : claims) {
            weights.push_back(weigh(claim, copies));
            damaged_.insert(keyOf(*claim.shape));
        }
        const auto best = std::max_element(weights.begin(), weights.end());
        const auto winner = static_cast<std::size_t>(best - weights.begin());
        // The holder keeps it where it is borne out best; where the claims tell nothing apart,
        // neither keeps it.
        if (winner == 0 && std::count(weights.begin(), weights.end(), *best) == 1) continue;
        dropRowOf(first);
        if (*best == 0 || std::count(weights.begin(), weights.end(), *best) > 1) continue;
        handOut(claims[winner], onRow);
    }
}

std::optional<FileRecord> DamagedFileScan::claimed(const Claim& claim) {
    claimPage_.resize(pages_.pageSize());
    if (!pages_.read(claim.page, claimPage_.data())) return std::nullopt;
    const auto page = BTreePage::parse(claimPage_.data(), pages_.pageSize(), pages_.usableSize(), false);
    const auto cell = page ? page->cell(claim.cell) : std::nullopt;
    claimChain_.clear();
    if (!cell || !chains_.follow(cell->payload, claimPayload_, claimChain_)) return std::nullopt;
    claimRowid_ = cell->rowid;
    return FileRecord::parse(reinterpret_cast<const std::uint8_t*>(claimPayload_.data()), claimPayload_.size(),
                             cell->payload.size);
}

int DamagedFileScan::weigh(const Claim& claim, const std::map<std::string, IndexCopy>& copies) {
    const TableShape& shape = *claim.shape;
    const auto record = claimed(claim);
    // A cell that took another row's chain reads that row's later values as its own, laid out to
    // end where they do: they fit where the two rows are alike, and break a JSON value or the
    // record it names where they are not.
    if (!record || !shape.fits(*record)) return 0;
    const auto recordId = textOf(*record, shape.columnOf("record_id"));
    for (int i = 0; i < record->fieldCount(); ++i) {
        if (shape.columns[static_cast<std::size_t>(i)].form != TableShape::Form::json) continue;
        const auto text = textOf(*record, i);
        if (!text) continue;
        const auto value = nlohmann::json::parse(*text, nullptr, false);
        if (value.is_discarded()) return 0;
        if (recordId && value.is_object() && value.contains("id") && value["id"] != *recordId) return 0;
    }
    int weight = 2;
    // An item's texts as the search index holds them.
    if (shape.table == "items")
        if (const auto id = textOf(*record, shape.columnOf("id")))
            if (const auto copy = copies.find(*id); copy != copies.end()) {
                for (const auto& [column, text] : copy->second.texts)
                    if (textOf(*record, shape.columnOf(column)) != text) return 0;
                weight += 4;
            }
    // A page its own tree led to.
    return weight + claim.assigned;
}

std::map<std::string, DamagedFileScan::IndexCopy> DamagedFileScan::indexCopiesOf(const std::set<std::string>& ids) {
    std::map<std::string, IndexCopy> copies;
    const auto noted = noted_.find(tableNames::indexCopy);
    if (ids.empty() || noted == noted_.end()) return copies;
    std::vector<std::uint8_t> data(pages_.pageSize());
    std::string payload;
    std::vector<std::uint32_t> chain;
    for (const Noted& at : noted->second) {
        checkStop();
        const auto page = pages_.read(at.page, data.data())
                              ? BTreePage::parse(data.data(), pages_.pageSize(), pages_.usableSize(), false)
                              : std::nullopt;
        const int key = at.shape->columnOf("c0");
        for (int i = 0; page && i < page->cellCount(); ++i) {
            const auto cell = page->cell(i);
            const auto head = cell ? FileRecord::parse(cell->payload.local, cell->payload.localSize, cell->payload.size)
                                   : std::nullopt;
            const auto id = head ? textOf(*head, key) : std::nullopt;
            // A freed page's older copy gives way to the current one.
            if (!id || !ids.contains(*id) ||
                (copies.contains(*id) && (copies[*id].trusted || at.age != RowAge::current)))
                continue;
            chain.clear();
            if (!chains_.follow(cell->payload, payload, chain)) continue;
            const auto record =
                FileRecord::parse(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), cell->payload.size);
            if (!record) continue;
            IndexCopy copy{{}, at.age == RowAge::current};
            for (const auto& [column, field] : {std::pair{"title", "c1"}, {"raw_text", "c2"}, {"body_md", "c3"}})
                copy.texts.emplace_back(column, textOf(*record, at.shape->columnOf(field)));
            copies[*id] = std::move(copy);
        }
    }
    return copies;
}

void DamagedFileScan::handOut(const Claim& claim, const OnRow& onRow) {
    const auto record = claimed(claim);
    if (!record) return;
    for (const std::uint32_t page : claimChain_)
        if (page < owner_.size() && owner_[page] == unknown) owner_[page] = unused;
    chainedRows_[claim.first] = {claim.page, claim.cell, claim.shape, claim.assigned};
    onRow(*claim.shape, claimRowid_, *record, claim.age);
}

void DamagedFileScan::dropRowOf(std::uint32_t first) {
    const auto row = chainedRows_.find(first);
    if (row == chainedRows_.end()) return;
    const ChainedRow dropped = row->second;
    chainedRows_.erase(row);
    damaged_.insert(keyOf(*dropped.shape));
    std::vector<std::uint8_t> data(pages_.pageSize());
    if (!pages_.read(dropped.page, data.data())) return;
    const auto page = BTreePage::parse(data.data(), pages_.pageSize(), pages_.usableSize(), false);
    const auto cell = page ? page->cell(dropped.cell) : std::nullopt;
    if (!cell) return;
    if (const auto record =
            FileRecord::parse(cell->payload.local, cell->payload.localSize, cell->payload.size))
        onDrop_(*dropped.shape, cell->rowid, *record);
}

void DamagedFileScan::readLostFrames() {
    std::vector<std::uint8_t> data(pages_.pageSize());
    for (const DatabaseFilePages::LostFrame& lost : pages_.lostFrames()) {
        checkStop();
        pages_.readLost(lost, data.data());
        const bool numbered = lost.page >= 1 && lost.page <= pages_.pageCount();
        // What its damage left of it still tells whose page it was.
        if (const TableShape* shape = classify(data.data())) {
            const std::string key = keyOf(*shape);
            damaged_.insert(key);
            const std::uint32_t owner = numbered ? owner_[lost.page] : unknown;
            // Its header names a page of another table, or none: the page it wrote is not known, and
            // any of its table's pages as an earlier commit left it may be older than the last.
            if (owner < firstLeaf || trees_[owner - firstLeaf].name != key) unnamedLost_.push_back({key, lost.order});
        } else if (!numbered) {
            // Nothing tells which page it wrote: it may have been any table's. Only not a
            // recovery's mark of its own: the recovery writes one whole into the file, so a commit
            // of the log only ever changed or dropped it, and the mark as it was is read.
            unnamedLost_.push_back({"", lost.order});
            for (const TableShape& shape : shapes_)
                if (!tableNames::isRecheckMark(shape.table)) damaged_.insert(keyOf(shape));
        }
    }
}

DamagedFileScan::RowAge DamagedFileScan::ageBesideLost(std::uint32_t number, const std::string& key) const {
    if (!pages_.commitsMayBeLost()) return RowAge::current;
    const std::uint64_t version = pages_.versionOf(number);
    const auto olderThan = [&](const UnnamedLost& lost) {
        return (lost.key.empty() || lost.key == key) && version < lost.order;
    };
    // A frame lost before a commit that counts: that commit's pages are read, this one maybe not.
    if (pages_.staleBeforeLastCommit(number) ||
        std::any_of(unnamedLost_.begin(), unnamedLost_.end(),
                    [&](const UnnamedLost& lost) { return lost.order < pages_.lastCommit() && olderThan(lost); }))
        return RowAge::older;
    if (pages_.stale(number) || std::any_of(unnamedLost_.begin(), unnamedLost_.end(), olderThan))
        return RowAge::lastCommit;
    return RowAge::current;
}

bool DamagedFileScan::anyRecordFits(const BTreePage& page, const TableShape& shape) {
    for (int i = 0; i < page.cellCount(); ++i)
        if (const auto cell = page.cell(i))
            if (const auto record = FileRecord::parse(cell->payload.local, cell->payload.localSize, cell->payload.size))
                if (shape.fits(*record)) return true;
    return false;
}

const TableShape* DamagedFileScan::classify(const std::uint8_t* data) const {
    const auto page = BTreePage::parse(data, pages_.pageSize(), pages_.usableSize(), false);
    if (!page || page->cellCount() == 0) return nullptr;
    const bool table = page->isTable();
    std::vector<int> scores(shapes_.size(), 0);
    for (int i = 0; i < page->cellCount(); ++i) {
        const auto cell = page->cell(i);
        if (!cell) continue;
        const auto record = FileRecord::parse(cell->payload.local, cell->payload.localSize, cell->payload.size);
        if (!record) continue;
        for (std::size_t s = 0; s < shapes_.size(); ++s)
            if (shapes_[s].index.empty() == table && shapes_[s].fits(*record)) ++scores[s];
    }
    const auto best = std::max_element(scores.begin(), scores.end());
    if (*best == 0) return nullptr;
    return &shapes_[static_cast<std::size_t>(best - scores.begin())];
}

void DamagedFileScan::readDeferred(const std::string& name, const OnRow& onRow) {
    const auto noted = noted_.find(name);
    if (noted == noted_.end()) return;
    std::vector<std::uint8_t> data(pages_.pageSize());
    for (const Noted& page : noted->second) {
        checkStop();
        if (!pages_.read(page.page, data.data())) continue;
        bool damagedCells = false;
        const RowAge age = std::min(page.age, ageBesideLost(page.page, name));
        if (!readRows(page.page, data.data(), *page.shape, age, page.assigned, onRow, damagedCells) &&
            page.assigned)
            damaged_.insert(name);
        if (damagedCells) damaged_.insert(name);
    }
}

} // namespace quillet
