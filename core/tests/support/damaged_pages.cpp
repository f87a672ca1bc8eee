/*
 * Damages SQLite database files and write-ahead logs in chosen places. The helpers that aim at a
 * b-tree ask SQLite's dbstat table where its pages lie, close that connection, and then write over
 * the file directly, behind SQLite's back. Those that change a log either make its checksums anew,
 * so that the change reads as sound, or write bytes in place and leave the checksums stale.
 * Failure shows only in the result, as 0, false, -1 or something empty.
 */
#include "support/damaged_pages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace quillet::testing {

namespace {

// size is the bytes of one page, not a count, and stays 0 when it could not be read. Page numbers
// start at 1, as in SQLite.
struct Pages {
    sqlite3_int64 size = 0;
    std::vector<sqlite3_int64> numbers;
    // The cells of each page, in the same order.
    std::vector<sqlite3_int64> cells;
};

enum class Which { all, leaves, root };

// The pages of the b-tree `name`, all of them, its leaves or its root.
Pages pagesOf(const std::string& path, const std::string& name, Which which) {
    Pages pages;
    sqlite3* db = nullptr;
    // Read only, so a path without a file fails here instead of creating an empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            pages.size = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        statement = nullptr;
        // dbstat has a row for each page, and the root's path is '/'. Overflow pages are not of
        // type 'leaf', so only the last query includes them. In an SQLite built without dbstat the
        // prepare fails and no pages are found.
        const char* sql =
            which == Which::leaves ? "SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf'"
            : which == Which::root ? "SELECT pageno, ncell FROM dbstat WHERE name = ? AND path = '/'"
                                   : "SELECT pageno, ncell FROM dbstat WHERE name = ?";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                pages.numbers.push_back(sqlite3_column_int64(statement, 0));
                pages.cells.push_back(sqlite3_column_int64(statement, 1));
            }
        }
        sqlite3_finalize(statement);
    }
    // A failed open can still hand back a handle, so the close stands outside the check; closing
    // null does nothing.
    sqlite3_close_v2(db);
    return pages;
}

// Writes garbage over the pages `numbers`; the number written.
int damage(const std::string& path, sqlite3_int64 pageSize, const std::vector<sqlite3_int64>& numbers) {
    if (pageSize <= 0 || numbers.empty()) return 0;
    // in together with out keeps the file's contents, so the pages not chosen stay as they are;
    // out alone would empty it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return 0;
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    for (const sqlite3_int64 page : numbers) {
        // Page 1 starts at byte 0: with pages of 4096 bytes, page 3 starts at 8192.
        file.seekp((page - 1) * pageSize);
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    file.flush();
    // A failed write leaves the stream failed, so the result is 0 even when earlier pages were
    // already overwritten.
    return file ? static_cast<int>(numbers.size()) : 0;
}

} // namespace

int damagePagesOf(const std::string& path, const std::string& name) {
    const Pages pages = pagesOf(path, name, Which::all);
    return damage(path, pages.size, pages.numbers);
}

// Takes the leaf in the middle: index 2 of 5. In a tree of a single page that leaf is also the
// root.
bool damageOneLeafOf(const std::string& path, const std::string& name) {
    const Pages pages = pagesOf(path, name, Which::leaves);
    if (pages.numbers.empty()) return false;
    return damage(path, pages.size, {pages.numbers[pages.numbers.size() / 2]}) == 1;
}

// Negative positions count from the end: with 4 leaves, -1 is index 3. One position outside the
// tree fails the call before anything is written. The result is the number of cells on the chosen
// leaves, which in a table are its rows; a position given twice counts twice.
std::int64_t damageLeavesOf(const std::string& path, const std::string& name,
                            const std::vector<int>& positions) {
    const Pages pages = pagesOf(path, name, Which::leaves);
    const auto count = static_cast<int>(pages.numbers.size());
    std::vector<sqlite3_int64> chosen;
    std::int64_t rows = 0;
    for (const int position : positions) {
        const int at = position < 0 ? count + position : position;
        if (at < 0 || at >= count) return -1;
        chosen.push_back(pages.numbers[static_cast<std::size_t>(at)]);
        rows += pages.cells[static_cast<std::size_t>(at)];
    }
    return damage(path, pages.size, chosen) == static_cast<int>(chosen.size()) ? rows : -1;
}

bool damageRootOf(const std::string& path, const std::string& name) {
    const Pages pages = pagesOf(path, name, Which::root);
    return pages.numbers.size() == 1 && damage(path, pages.size, pages.numbers) == 1;
}

// Zeroes the second half of page 1 and keeps the first, with the file's header, as a write cut off
// midway would. With pages of 4096 bytes, bytes 2048 to 4095 are lost.
bool tearFirstPage(const std::string& path) {
    const Pages pages = pagesOf(path, "sqlite_schema", Which::root);
    if (pages.size <= 0) return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string zeros(static_cast<std::size_t>(pages.size / 2), '\0');
    file.seekp(pages.size / 2);
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    file.flush();
    return static_cast<bool>(file);
}

bool damageFirstPage(const std::string& path) {
    // The schema's root is page 1 in any database, so the lookup serves only for the page size.
    const Pages pages = pagesOf(path, "sqlite_schema", Which::root);
    return damage(path, pages.size, {1}) == 1;
}

// Makes a loop of the schema's tree: going down to page 1's rightmost child leads back to page 1.
// False when the schema still fits on one page, since a leaf has no child to redirect.
bool pointFirstPageAtItself(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Page 1's b-tree header follows the file's 100 bytes; 5 marks an interior table page, whose
    // rightmost child is at 8.
    char type = 0;
    file.seekg(100);
    if (!file.get(type) || type != 5) return false;
    const char one[] = {0, 0, 0, 1};
    // 100 bytes of file header and 8 into the tree's header. The seek is also what lets the stream
    // turn from reading to writing.
    file.seekp(108);
    file.write(one, sizeof one);
    file.flush();
    return static_cast<bool>(file);
}

// Flips the lowest bit of the byte `at` places into each occurrence of the text, so an 'a' (0x61)
// becomes 0x60, and returns how many were changed. An `at` below the text's length keeps the
// change inside the match.
int flipBitIn(const std::string& path, const std::string& text, std::size_t at) {
    std::string bytes = fileBytes(path);
    int flipped = 0;
    for (auto found = bytes.find(text); found != std::string::npos; found = bytes.find(text, found + 1)) {
        bytes[found + at] ^= 1;
        ++flipped;
    }
    // Without a match the file is not rewritten at all.
    if (flipped == 0) return 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    return file ? flipped : 0;
}

// Goes by the file's length alone, so it works on a file SQLite can no longer open.
bool damageEveryPage(const std::string& path) {
    const std::string bytes = fileBytes(path);
    if (bytes.empty()) return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(bytes.size(), '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    file.flush();
    return static_cast<bool>(file);
}

std::vector<std::int64_t> leafPagesOf(const std::string& path, const std::string& name) {
    const Pages pages = pagesOf(path, name, Which::leaves);
    return {pages.numbers.begin(), pages.numbers.end()};
}

// 0 can stand for no root, as no page has that number.
std::int64_t rootPageOf(const std::string& path, const std::string& name) {
    const Pages pages = pagesOf(path, name, Which::root);
    return pages.numbers.size() == 1 ? pages.numbers[0] : 0;
}

// Overwrites in place; bytes that run past the end make the file longer.
bool writeBytesAt(const std::string& path, std::uint64_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return false;
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    return static_cast<bool>(file);
}

// SQLite stores the numbers in its page and frame headers most significant byte first: 258 gives
// 0, 0, 1, 2.
std::string bigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Goes through SQLite, not the raw bytes: writable_schema lets ordinary statements change the
// schema table, so the pages stay well formed while the schema says whatever `sql` makes of it.
bool rewriteSchema(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, ("PRAGMA writable_schema = ON; " + sql).c_str(), nullptr, nullptr, nullptr) ==
                    SQLITE_OK;
    sqlite3_close_v2(db);
    return done;
}

namespace {

// A write-ahead log is this header and then frames, each a header and one whole page. With pages
// of 4096 bytes a frame takes 4120, so the second starts at 4152.
constexpr std::size_t logHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;

// The caller sees to it that four bytes are there. Unsigned bytes matter: a plain char above 127
// could be sign-extended and spoil the higher bits.
std::uint32_t wordAt(const std::string& bytes, std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// Makes each frame's checksums anew, so that the log reads as sound, and writes it out.
bool writeLogSummed(const std::string& logPath, std::string log) {
    // The magic number's lowest bit gives the byte order in which words are read for summing; the
    // sums themselves are stored big-endian either way.
    const bool bigEndian = wordAt(log, 0) & 1;
    const std::size_t frameSize = frameHeaderSize + wordAt(log, 8);
    // The log's running checksum, its words in the byte order its magic number names.
    std::uint32_t first = wordAt(log, 24), second = wordAt(log, 28);
    const auto sum = [&](std::size_t at, std::size_t size) {
        for (std::size_t i = at; i + 8 <= at + size; i += 8) {
            const auto* b = reinterpret_cast<const unsigned char*>(log.data() + i);
            const auto read = [&](const unsigned char* w) {
                return bigEndian ? std::uint32_t(w[0]) << 24 | std::uint32_t(w[1]) << 16 | std::uint32_t(w[2]) << 8 | w[3]
                                 : std::uint32_t(w[3]) << 24 | std::uint32_t(w[2]) << 16 | std::uint32_t(w[1]) << 8 | w[0];
            };
            // The order matters, as second takes in the new first: from 1 and 2, the words 3 and 4
            // give 6 and then 12. Wrapping at 32 bits is part of the checksum.
            first += read(b) + second;
            second += read(b + 4) + first;
        }
    };
    // Each frame's sum carries on from the one before, so a change in one frame alters those of
    // all later frames; hence the whole log, in order.
    for (std::size_t at = logHeaderSize; at + frameSize <= log.size(); at += frameSize) {
        // Of the frame's header only the page number and commit size are summed, not the salts or
        // the sums themselves.
        sum(at, 8);
        sum(at + frameHeaderSize, frameSize - frameHeaderSize);
        log.replace(at + 16, 4, bigEndian32(first));
        log.replace(at + 20, 4, bigEndian32(second));
    }
    std::ofstream file(logPath, std::ios::binary | std::ios::trunc);
    file.write(log.data(), static_cast<std::streamsize>(log.size()));
    file.flush();
    return static_cast<bool>(file);
}

} // namespace

// Changes the database size, in pages, that the log's last commit records. That field is nonzero
// only in a frame that ends a transaction, so passing 0 would undo the commit.
bool setLogCommitSize(const std::string& logPath, std::uint32_t pages) {
    std::string log = fileBytes(logPath);
    if (log.size() < logHeaderSize) return false;
    const std::size_t frameSize = frameHeaderSize + wordAt(log, 8);
    // 0 can stand for no commit, since the log's header lies there and never a frame.
    std::size_t lastCommit = 0;
    for (std::size_t at = logHeaderSize; at + frameSize <= log.size(); at += frameSize)
        if (wordAt(log, at + 4) != 0) lastCommit = at;
    if (lastCommit == 0) return false;
    log.replace(lastCommit + 4, 4, bigEndian32(pages));
    return writeLogSummed(logPath, std::move(log));
}

bool appendLogFrame(const std::string& logPath, std::uint32_t page, std::uint32_t commitSize) {
    std::string log = fileBytes(logPath);
    if (log.size() < logHeaderSize) return false;
    const std::size_t frameSize = frameHeaderSize + wordAt(log, 8);
    // Cuts off a partial frame, so that the new one starts where a reader looks for it: with
    // frames of 4120 bytes, a log of 5000 is cut to 4152.
    log.resize(logHeaderSize + (log.size() - logHeaderSize) / frameSize * frameSize);
    std::string frame(frameSize, '\0');
    frame.replace(0, 4, bigEndian32(page));
    frame.replace(4, 4, bigEndian32(commitSize));
    // SQLite accepts a frame only if its salts equal those in the log's header. The sums stay zero
    // until writeLogSummed fills them in.
    frame.replace(8, 8, log.substr(16, 8));
    return writeLogSummed(logPath, log + frame);
}

// Goes by length alone and checks neither salts nor sums, so frames left over from before the log
// was restarted are listed too.
std::vector<LogFrame> logFramesOf(const std::string& logPath) {
    const std::string log = fileBytes(logPath);
    std::vector<LogFrame> frames;
    if (log.size() < logHeaderSize) return frames;
    const std::size_t frameSize = frameHeaderSize + wordAt(log, 8);
    for (std::size_t at = logHeaderSize; at + frameSize <= log.size(); at += frameSize)
        frames.push_back({wordAt(log, at), wordAt(log, at + 4) != 0, at});
    return frames;
}

// The first frame whose page is written again by a later transaction; an empty `pages` admits any
// page. For page 5, page 7 with a commit, then page 5 with a commit, it is the first frame. A
// second write within the same transaction does not count.
std::optional<LogFrame> frameWrittenAgain(const std::string& logPath, const std::vector<std::int64_t>& pages) {
    const auto frames = logFramesOf(logPath);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (!pages.empty() && std::find(pages.begin(), pages.end(), frames[f].page) == pages.end()) continue;
        // Stops at the commit that ends this frame's own transaction, which may be the frame
        // itself. Without one it reaches the end, and the search below finds nothing.
        std::size_t end = f;
        while (end < frames.size() && !frames[end].commit)
            ++end;
        for (std::size_t later = end + 1; later < frames.size(); ++later)
            if (frames[later].page == frames[f].page) return frames[f];
    }
    return std::nullopt;
}

bool flipBitAt(const std::string& path, std::uint64_t offset) {
    const std::string bytes = fileBytes(path);
    // writeBytesAt would lengthen the file instead of failing.
    if (offset >= bytes.size()) return false;
    return writeBytesAt(path, offset, std::string(1, static_cast<char>(bytes[offset] ^ 1)));
}

// Makes a frame look left over from before the log was last restarted. Its page number, commit
// size and contents stay, but SQLite ends the valid log at the first frame whose salts do not
// match.
bool writeOlderLogFrameAt(const std::string& logPath, const LogFrame& frame) {
    const std::string log = fileBytes(logPath);
    if (log.size() < frame.offset + frameHeaderSize) return false;
    std::string header = log.substr(frame.offset, frameHeaderSize);
    // A restart raises the first salt by one, so one less is the previous run's; the second is
    // random, so it need only differ.
    header.replace(8, 4, bigEndian32(wordAt(log, 16) - 1));
    header.replace(12, 4, bigEndian32(~wordAt(log, 20)));
    header.replace(16, 4, bigEndian32(wordAt(log, frame.offset + 16) ^ 0x5a5a5a5a));
    header.replace(20, 4, bigEndian32(wordAt(log, frame.offset + 20) ^ 0xa5a5a5a5));
    return writeBytesAt(logPath, frame.offset, header);
}

bool writeGarbageSector(const std::string& path, std::uint64_t offset, std::uint32_t seed) {
    constexpr std::uint64_t sector = 512;
    const std::uint64_t size = fileBytes(path).size();
    if (offset >= size) return false;
    // The file keeps its size.
    std::string garbage(std::min(sector, size - offset), '\0');
    // The standard fixes this generator's sequence, so the same seed gives the same garbage on
    // every platform.
    std::minstd_rand random(seed);
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    return writeBytesAt(path, offset, garbage);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace quillet::testing
