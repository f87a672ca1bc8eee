#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillet::testing {

// Writes garbage over every page of the b-tree `name` (a table, an index or a shadow table, as
// SQLite's dbstat lists them) in the database file at `path`, as a disk fault or a copy caught
// between writes leaves a file: SQLite then reports it damaged when it reads them. The write-ahead
// log beside the file is not touched. Gives the number of pages damaged; 0 when `name` has none
// or the file cannot be read.
int damagePagesOf(const std::string& path, const std::string& name);
// The same for one leaf page of `name`, the middle one, so that the rows of its other pages can
// still be read. False when it has no leaf or the file cannot be read.
bool damageOneLeafOf(const std::string& path, const std::string& name);
// The same for the leaves of `name` at `positions` in key order (-1 the last, -2 the one before).
// The rows they held, or -1 when a position has no leaf or the file cannot be written.
std::int64_t damageLeavesOf(const std::string& path, const std::string& name,
                            const std::vector<int>& positions);
// The same for the root page of `name` alone: none of its rows can be reached from the table,
// though every other page of it is sound. False when it has none or the file cannot be read.
bool damageRootOf(const std::string& path, const std::string& name);

// Zeroes the second half of the file's first page, as a write torn by a power cut leaves it: the
// header stays, the cells of the schema's root are gone. False when the file cannot be written.
bool tearFirstPage(const std::string& path);
// Writes garbage over page 1 whole: the header with the page size and the free list, and the
// schema's root. False when the file cannot be read or written.
bool damageFirstPage(const std::string& path);
// Points the rightmost child of page 1, where the schema's root is an interior page, back at page 1
// itself. False when page 1 is a leaf or the file cannot be written.
bool pointFirstPageAtItself(const std::string& path);
// Flips the lowest bit of the byte `at` of every copy of `text` in the file, as a fault on the disk
// flips one. The number of copies changed; 0 when there is none or the file cannot be written.
int flipBitIn(const std::string& path, const std::string& text, std::size_t at);
// Writes garbage over every page of the file, the header included.
bool damageEveryPage(const std::string& path);

// The page numbers of the leaves of the b-tree `name`, in key order; none when the file cannot be
// read.
std::vector<std::int64_t> leafPagesOf(const std::string& path, const std::string& name);
// The page number of the root of the b-tree `name`; 0 when it has none.
std::int64_t rootPageOf(const std::string& path, const std::string& name);
// Writes `bytes` over the file's bytes at `offset`, as a fault on the disk or a crafted file leaves
// them. False when the file cannot be written.
bool writeBytesAt(const std::string& path, std::uint64_t offset, const std::string& bytes);
// `value` as the four bytes the file's format stores it in, most significant first.
std::string bigEndian32(std::uint32_t value);
// Runs `sql` on the file's schema as it stands, as a damaged or crafted file holds it (the schema
// made writable for it). False when SQLite refuses it.
bool rewriteSchema(const std::string& path, const std::string& sql);
// Sets the database size that the write-ahead log `logPath` gives with its last commit to `pages`,
// its checksums made anew so that the log still reads as sound. False when it has no commit.
bool setLogCommitSize(const std::string& logPath, std::uint32_t pages);
// Adds a frame of zeros for page `page` to the end of the write-ahead log `logPath`, with its salts
// and checksums, so that it reads as sound: committing a database of `commitSize` pages where that
// is not 0. False when the log cannot be read or written.
bool appendLogFrame(const std::string& logPath, std::uint32_t page, std::uint32_t commitSize);

// One frame of a write-ahead log: the page it writes, whether it ends a commit, and where in the
// log it starts.
struct LogFrame {
    std::uint32_t page = 0;
    bool commit = false;
    std::uint64_t offset = 0;
};
// The frames of the write-ahead log `logPath`, in order, as its header's page size lays them out,
// whether or not they check; none when it cannot be read.
std::vector<LogFrame> logFramesOf(const std::string& logPath);
// The first frame of the write-ahead log `logPath` that writes one of `pages` (any page where
// none is given) in a commit before one that writes that page again.
std::optional<LogFrame> frameWrittenAgain(const std::string& logPath, const std::vector<std::int64_t>& pages = {});
// Flips the lowest bit of the file's byte at `offset`, as a fault on the disk does. False when the
// file is shorter or cannot be written.
bool flipBitAt(const std::string& path, std::uint64_t offset);
// Writes over `frame` of the write-ahead log `logPath` a frame an older log left in its slot: the
// same page, under the salts the log had a restart before, with that log's checksums, which do not
// run on from this one's. False when the log cannot be read or written.
bool writeOlderLogFrameAt(const std::string& logPath, const LogFrame& frame);
// Writes 512 bytes of `seed`'s garbage from `offset` on, as a disk that lost a sector leaves them,
// the file's size kept. False when the file is shorter or cannot be written.
bool writeGarbageSector(const std::string& path, std::uint64_t offset, std::uint32_t seed);

// The file's bytes; "" when there is no such file.
std::string fileBytes(const std::string& path);

} // namespace quillet::testing
