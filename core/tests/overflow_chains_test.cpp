#include "recovery/overflow_chains.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "recovery/btree_page.h"
#include "recovery/database_file_pages.h"
#include "support/damaged_pages.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

using testing::fileBytes;
using testing::TempDir;

// A chain of overflow pages that comes back to itself is not read, also where the cell's size
// (damaged too) says it goes on for a gigabyte: it ends at once, as no chain longer than the file.
TEST(OverflowChains, AChainThatComesBackToItselfIsNotRead) {
    TempDir dir;
    const std::string path = (dir / "looped.db").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA page_size = 512; CREATE TABLE t (b BLOB); INSERT INTO t VALUES (zeroblob(2000))",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    constexpr std::uint32_t pageSize = 512;
    const std::string bytes = fileBytes(path);
    // Page 2 is the table's one leaf; its row's first overflow page names itself as the next.
    const auto* leaf = reinterpret_cast<const std::uint8_t*>(bytes.data()) + pageSize;
    const auto cell = BTreePage::parse(leaf, pageSize, pageSize, false)->cell(0);
    ASSERT_TRUE(cell);
    const std::uint32_t first = cell->payload.overflow;
    ASSERT_GT(first, 2u);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const char next[] = {0, 0, 0, static_cast<char>(first)};
        file.seekp(std::streamoff(first - 1) * pageSize);
        file.write(next, sizeof next);
    }
    const DatabaseFilePages pages(path);
    std::vector<std::uint8_t> data(pageSize);
    ASSERT_TRUE(pages.read(2, data.data()));
    const auto looped = BTreePage::parse(data.data(), pageSize, pageSize, false)->cell(0);
    ASSERT_TRUE(looped);
    for (const std::uint64_t size : {looped->payload.size, std::uint64_t(1) << 30}) {
        SCOPED_TRACE(size);
        BTreePage::Payload payload = looped->payload;
        payload.size = size;
        std::string out;
        std::vector<std::uint32_t> chain;
        EXPECT_FALSE(OverflowChains(pages, {}).read(payload, out, chain));
    }
}

} // namespace
} // namespace quillet
