// Files made to mislead the recovery: a page count other than the file's, log frames for pages far
// past it, statements that are queries or tens of megabytes long. What the recovery takes from them
// follows the file's real size, and nothing of them runs.
#include "quillet/database_recovery.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "quillet/database.h"
#include "recovery/database_file_pages.h"
#include "support/damaged_pages.h"
#include "support/recovery_files.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using testing::appendLogFrame;
using testing::bigEndian32;
using testing::copyInUse;
using testing::fileBytes;
using testing::flipBitAt;
using testing::logFramesOf;
using testing::recoverOrStop;
using testing::rewriteSchema;
using testing::rowsOf;
using testing::setLogCommitSize;
using testing::testClock;
using testing::TempDir;
using testing::writeBytesAt;
using testing::writeUsedFile;

constexpr std::uint32_t pageSize = 4096;
constexpr int itemCount = 60;

std::uint32_t headerCount(const std::string& path) {
    const std::string header = fileBytes(path).substr(0, 32);
    const auto* b = reinterpret_cast<const unsigned char*>(header.data() + 28);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// The file `path` with half its items retitled in its write-ahead log, whose frames stay there:
// the copy is taken while the log is still open.
std::string withLog(const TempDir& dir, const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                           "UPDATE items SET title = title || ' baru' WHERE rowid % 2 = 0",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string copy = (dir / "copy.db").string();
    fs::copy_file(path, copy);
    fs::copy_file(path + "-wal", copy + "-wal");
    sqlite3_close(db);
    return copy;
}

// The file `path`'s rows in a file the core made anew and holds open, copied with its log: every
// page but the first is in the log only.
std::string inLogOnly(const TempDir& dir, const std::string& path) {
    const std::string fresh = (dir / "fresh.db").string();
    const std::string copy = (dir / "copy.db").string();
    QuilletDatabase db(fresh, testClock());
    db.execute("ATTACH DATABASE '" + path + "' AS sound");
    db.execute("INSERT INTO items SELECT * FROM sound.items");
    db.execute("DETACH DATABASE sound");
    copyInUse(fresh, copy);
    return copy;
}

// Flips the byte `at` of the log of `path`'s first frame that writes a page past the file's end,
// which no later frame writes again.
void flipFramePastTheEnd(const std::string& path, std::size_t at) {
    const auto frames = logFramesOf(path + "-wal");
    const auto filePages = fs::file_size(path) / pageSize;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        bool again = false;
        for (std::size_t later = f + 1; later < frames.size(); ++later)
            again = again || frames[later].page == frames[f].page;
        if (frames[f].page > filePages && !again) {
            EXPECT_TRUE(flipBitAt(path + "-wal", frames[f].offset + at));
            return;
        }
    }
    ADD_FAILURE() << "no such frame";
}

// A page count the header or the log only claims: no more pages are taken than the file and its
// log hold, none that they hold is left unread, and the recovery brings back every item with the
// log's changes.
TEST(DatabaseFilePages, ThePageCountIsTheFilesOwn) {
    const struct {
        const char* name;
        // The file to damage, made from the sound one at `path`.
        std::string (*prepare)(const TempDir& dir, const std::string& path);
        void (*damage)(const std::string& path);
    } cases[] = {
        {"a header count of 0x7fffffff", [](const TempDir&, const std::string& path) { return path; },
         [](const std::string& path) { writeBytesAt(path, 28, bigEndian32(0x7fffffff)); }},
        {"a header count of 0xffffffff", [](const TempDir&, const std::string& path) { return path; },
         [](const std::string& path) { writeBytesAt(path, 28, bigEndian32(0xffffffff)); }},
        {"one high bit of the header count flipped", [](const TempDir&, const std::string& path) { return path; },
         [](const std::string& path) { writeBytesAt(path, 28, bigEndian32(headerCount(path) ^ (1u << 20))); }},
        {"a log whose last commit claims 0x7ffffff0 pages", withLog,
         [](const std::string& path) { EXPECT_TRUE(setLogCommitSize(path + "-wal", 0x7ffffff0)); }},
        {"a sound log frame for page 0x7ffffff0, committing that many pages", withLog,
         [](const std::string& path) { EXPECT_TRUE(appendLogFrame(path + "-wal", 0x7ffffff0, 0x7ffffff0)); }},
        // Marked valid for the file's change counter, as one flipped bit leaves it.
        {"a header count lowered to 3", [](const TempDir&, const std::string& path) { return path; },
         [](const std::string& path) { writeBytesAt(path, 28, bigEndian32(3)); }},
        // The commits after it count, and the file grows past the page it wrote all the same.
        {"a lost log frame of a page past the file's end", inLogOnly,
         [](const std::string& path) { flipFramePastTheEnd(path, 24 + 100); }},
        {"a lost log frame whose page number is past any", inLogOnly,
         [](const std::string& path) { flipFramePastTheEnd(path, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string sound = (dir / "quillet.db").string();
        writeUsedFile(sound, itemCount);
        const std::string path = c.prepare(dir, sound);
        // The sound file holds what its copy with the log does.
        const std::string titles = "SELECT id, title FROM items ORDER BY id";
        const auto before = rowsOf(sound, titles);
        ASSERT_EQ(before.size(), std::size_t(itemCount));
        c.damage(path);
        const std::uintmax_t logBytes = fs::exists(path + "-wal") ? fs::file_size(path + "-wal") : 0;
        const auto held = static_cast<std::uint32_t>((fs::file_size(path) + logBytes) / pageSize);
        if (const DatabaseFilePages pages(path); pages.pageCount() > held) {
            ADD_FAILURE() << pages.pageCount() << " pages taken where the file and its log hold " << held;
            continue;
        }
        const DatabaseRecoveryReport report = recoverOrStop(path, (dir / "recovered.db").string());
        EXPECT_EQ(report.itemsFromRows, itemCount);
        EXPECT_EQ(rowsOf(report.recoveredPath, titles), before);
    }
}

// A table's statement that is more than a list of columns is never run (it could hold any query);
// the table's pages are then known by the shape of its rows, and its rows come back whole.
TEST(DatabaseRecovery, NoStatementTheFileHoldsRuns) {
    for (const char* statement :
         {// Run, it would go on for ever.
          "CREATE TABLE goals AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x AS id FROM c",
          "CREATE TABLE goals AS SELECT randomblob(16) AS id, 'Anggaran' AS title",
          "CREATE TABLE goals (id TEXT PRIMARY KEY, title TEXT NOT NULL); SELECT 1"}) {
        SCOPED_TRACE(statement);
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        writeUsedFile(path, itemCount);
        const std::string goals = "SELECT * FROM goals ORDER BY id";
        const auto before = rowsOf(path, goals);
        ASSERT_EQ(before.size(), 1u);
        std::string quoted;
        for (const char* c = statement; *c; ++c)
            quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
        ASSERT_TRUE(rewriteSchema(path, "UPDATE sqlite_schema SET sql = '" + quoted + "' WHERE name = 'goals'"));
        const DatabaseRecoveryReport report = recoverOrStop(path, (dir / "recovered.db").string());
        EXPECT_EQ(report.table("goals").read, 1);
        EXPECT_EQ(rowsOf(report.recoveredPath, goals), before);
        EXPECT_EQ(report.itemsFromRows, itemCount);
    }
}

// This process's resident set now, in MB.
double residentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// What `work` adds to the resident set at its peak, in MB, run in a child process of its own from
// what the child holds before it; -1 when it failed.
double peakGrowthMb(const std::function<void()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const double start = residentMb();
        const bool sent = write(pipeEnds[1], &start, sizeof start) == sizeof start;
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    double start = 0;
    const bool received = child > 0 && read(pipeEnds[0], &start, sizeof start) == sizeof start;
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !received || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0 - start;
}

// A statement of ten megabytes in the schema, here a table of the file's own that is none of the
// app's, costs memory in step with its text rather than many times it, and the app's rows come back.
TEST(DatabaseRecovery, AStatementTenMegabytesLongCostsNoMoreThanItsText) {
    for (const char* statement :
         {"'CREATE TABLE filler (' || replace(hex(zeroblob(5000000)), '00', 'a,') || 'b)'",
          "'CREATE TABLE filler (a CHECK (' || replace(hex(zeroblob(5000000)), '00', 'a+') || 'a))'",
          "'CREATE TABLE filler (a ' || replace(hex(zeroblob(5000000)), '00', 'b ') || ')'"}) {
        SCOPED_TRACE(std::string(statement).substr(0, 40));
        TempDir dir;
        const std::string path = (dir / "quillet.db").string();
        writeUsedFile(path, itemCount);
        ASSERT_TRUE(rewriteSchema(path, "CREATE TABLE filler (a)"));
        ASSERT_TRUE(rewriteSchema(path, std::string("UPDATE sqlite_schema SET sql = ") + statement +
                                            " WHERE name = 'filler'"));
        ASSERT_GT(fs::file_size(path), 10'000'000u);
        const std::string recovered = (dir / "recovered.db").string();
        const double grown = peakGrowthMb([&] { DatabaseRecovery::recover(path, recovered, testClock()); });
        // The text is read into memory a few times over: its cell, its overflow pages, the statement.
        EXPECT_GE(grown, 0);
        EXPECT_LT(grown, 250);
        EXPECT_EQ(rowsOf(recovered, "SELECT COUNT(*) FROM items"),
                  (std::vector<std::vector<std::string>>{{std::to_string(itemCount)}}));
    }
}

} // namespace
} // namespace quillet
