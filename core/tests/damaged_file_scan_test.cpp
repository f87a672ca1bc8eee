// Reading a crafted file's pages: the work follows the file's real size, and a stop ends it at
// once, whatever its cells claim.
#include "recovery/damaged_file_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "quillet/database_recovery.h"
#include "recovery/btree_page.h"
#include "recovery/database_file_pages.h"
#include "recovery/file_record.h"
#include "support/damaged_pages.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::bigEndian32;
using testing::fileBytes;
using testing::TempDir;
using testing::writeBytesAt;

constexpr std::uint32_t pageSize = 4096;

std::string varint(std::uint64_t value) {
    std::string bytes;
    std::string groups;
    do {
        groups.insert(groups.begin(), static_cast<char>(value & 0x7f));
        value >>= 7;
    } while (value > 0);
    for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        bytes += static_cast<char>(groups[i] | 0x80);
    return bytes + groups.back();
}

std::uint32_t wordAt(const std::string& bytes, std::uint64_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// A file whose table `t` has one leaf, page 2: a small row, then as many cells as the page holds,
// each naming the same overflow chain with a size as large as the file, and a chain that
// `loop` makes come back to itself. The rest of the file is another table's, whose rows are not t's.
struct CraftedFile {
    std::string path;
    std::uint32_t pages = 0;
};

CraftedFile craft(const TempDir& dir, int loopLength) {
    CraftedFile crafted{(dir / "crafted.db").string()};
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(crafted.path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 4096; CREATE TABLE t (b BLOB); INSERT INTO t VALUES (x'01'); "
                           "INSERT INTO t VALUES (zeroblob(30000)); CREATE TABLE filler (b BLOB, i INTEGER); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                           "INSERT INTO filler SELECT zeroblob(3000), i FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string bytes = fileBytes(crafted.path);
    crafted.pages = static_cast<std::uint32_t>(bytes.size() / pageSize);

    const auto* leaf = reinterpret_cast<const std::uint8_t*>(bytes.data()) + pageSize;
    const auto page = BTreePage::parse(leaf, pageSize, pageSize, false);
    EXPECT_TRUE(page && page->cellCount() == 2);
    const auto small = page->cell(0);
    const auto large = page->cell(1);
    // The small row's cell, whole: its size, its row id and its payload.
    const std::string smallCell = varint(small->payload.size) + varint(1) +
                                  std::string(reinterpret_cast<const char*>(small->payload.local), small->payload.localSize);
    // A size whose first part on the page is the least a cell keeps there, and whose chain would take
    // nearly every page of the file.
    const std::uint32_t least = (pageSize - 12) * 32 / 255 - 23;
    const std::uint64_t claimed = least + std::uint64_t(crafted.pages - 4) * (pageSize - 4);
    const std::string chainedCell =
        varint(claimed) + varint(2) + std::string(least, '\0') + bigEndian32(large->payload.overflow);

    std::string crafting(pageSize, '\0');
    const std::size_t smallAt = pageSize - smallCell.size();
    const std::size_t chainedAt = smallAt - chainedCell.size();
    const std::size_t cells = (chainedAt - 8) / 2;
    crafting[0] = 13;
    crafting[3] = static_cast<char>(cells >> 8);
    crafting[4] = static_cast<char>(cells);
    crafting[5] = static_cast<char>(chainedAt >> 8);
    crafting[6] = static_cast<char>(chainedAt);
    for (std::size_t i = 0; i < cells; ++i) {
        const std::size_t at = i == 0 ? smallAt : chainedAt;
        crafting[8 + 2 * i] = static_cast<char>(at >> 8);
        crafting[9 + 2 * i] = static_cast<char>(at);
    }
    crafting.replace(chainedAt, chainedCell.size(), chainedCell);
    crafting.replace(smallAt, smallCell.size(), smallCell);
    EXPECT_TRUE(writeBytesAt(crafted.path, pageSize, crafting));

    // The chain's last page of the loop names its first.
    std::uint32_t last = large->payload.overflow;
    for (int i = 1; i < loopLength; ++i)
        last = wordAt(bytes, std::uint64_t(last - 1) * pageSize);
    EXPECT_TRUE(writeBytesAt(crafted.path, std::uint64_t(last - 1) * pageSize, bigEndian32(large->payload.overflow)));
    return crafted;
}

std::vector<TableShape> shapesOfT() {
    return {TableShape{"t", "", {{"b", TableShape::Form::any, false, {}}}, 1}};
}

// However many cells name a chain that loops, its pages are read a few times at the most, and the
// rows beside them come over.
TEST(DamagedFileScan, CellsNamingALoopingChainCostNoMoreThanTheFile) {
    for (const int loop : {1, 3}) {
        SCOPED_TRACE(loop);
        TempDir dir;
        const CraftedFile crafted = craft(dir, loop);
        const DatabaseFilePages pages(crafted.path);
        ASSERT_EQ(pages.pageCount(), crafted.pages);
        DamagedFileScan scan(pages, shapesOfT(), {}, {});
        std::vector<std::int64_t> rows;
        scan.run([&](const TableShape&, std::int64_t rowid, const FileRecord&, DamagedFileScan::RowAge) {
            rows.push_back(rowid);
        });
        EXPECT_EQ(rows, std::vector<std::int64_t>{1});
        EXPECT_TRUE(scan.damageMet("t"));
        EXPECT_LE(pages.pagesRead(), 3u * crafted.pages);
    }
}

// A stop asked for between two rows ends the scan before the next cell's chain is read.
TEST(DamagedFileScan, AStopEndsItBeforeTheNextChain) {
    TempDir dir;
    const CraftedFile crafted = craft(dir, 1);
    const DatabaseFilePages pages(crafted.path);
    std::stop_source stop;
    DamagedFileScan scan(pages, shapesOfT(), {}, stop.get_token());
    std::uint64_t readAtStop = 0;
    EXPECT_THROW(scan.run([&](const TableShape&, std::int64_t, const FileRecord&, DamagedFileScan::RowAge) {
        stop.request_stop();
        readAtStop = pages.pagesRead();
    }),
                 DatabaseRecovery::Stopped);
    EXPECT_GT(readAtStop, 0u);
    EXPECT_LE(pages.pagesRead() - readAtStop, 2u);
}

} // namespace
} // namespace quillet
