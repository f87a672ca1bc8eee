// The recovered file put in the damaged one's place, the damaged one kept aside byte for byte.
#include "quillet/damaged_file_swap.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/damaged_pages.h"
#include "support/power_cut_disk.h"
#include "support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::TempDir;

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// 2026-01-01T00:00:00Z is 07:00 in Jakarta: the aside name is the local time. The damaged file
// and whichever of its log and shared memory are there move aside under names SQLite pairs, with
// their bytes; the recovered file takes the database's name, with no log of the damaged one
// beside it. A second swap in the same minute takes a name of its own.
TEST(DamagedFileSwap, KeepsTheDamagedFilesAsideAndPutsTheRecoveredOneInPlace) {
    const Clock clock = Clock::fixed(1767225600.0, "Asia/Jakarta");
    for (const bool withLog : {true, false}) {
        SCOPED_TRACE(withLog ? "with its log" : "alone");
        TempDir dir;
        const fs::path database = dir / "quillet.db";
        const fs::path recovered = dir / "recovered.db";
        write(database, "damaged");
        if (withLog) {
            write(dir / "quillet.db-wal", "log");
            write(dir / "quillet.db-shm", "shared");
        }
        write(recovered, "recovered");

        const std::string aside = DamagedFileSwap::putInPlace(recovered.string(), database.string(), clock);
        EXPECT_EQ(aside, (dir / "quillet-damaged-2026-01-01-0700.db").string());
        EXPECT_EQ(fileBytes(database.string()), "recovered");
        EXPECT_EQ(fileBytes(aside), "damaged");
        std::set<std::string> expected{"quillet.db", "quillet-damaged-2026-01-01-0700.db"};
        if (withLog) {
            EXPECT_EQ(fileBytes(aside + "-wal"), "log");
            EXPECT_EQ(fileBytes(aside + "-shm"), "shared");
            expected.insert(
                {"quillet-damaged-2026-01-01-0700.db-wal", "quillet-damaged-2026-01-01-0700.db-shm"});
        }
        EXPECT_EQ(namesIn(dir.path()), expected);

        write(recovered, "recovered again");
        const std::string second = DamagedFileSwap::putInPlace(recovered.string(), database.string(), clock);
        EXPECT_EQ(second, (dir / "quillet-damaged-2026-01-01-0700-2.db").string());
        EXPECT_EQ(fileBytes(second), "recovered");
        EXPECT_EQ(fileBytes(aside), "damaged");
        EXPECT_EQ(fileBytes(database.string()), "recovered again");
    }
}

// The app starts on the recovered file once it is in place: a power cut after that must not bring
// the damaged file back under the database's name.
TEST(DamagedFileSwap, TheSwapIsOnDiskWhenItReturns) {
    const Clock clock = Clock::fixed(1767225600.0, "Asia/Jakarta");
    testing::PowerCutDisk disk;
    TempDir dir;
    const fs::path database = dir / "quillet.db";
    const fs::path recovered = dir / "recovered.db";
    write(database, "damaged");
    write(recovered, "recovered");
    write(dir / "quillet.db-wal", "log");
    disk.forget(dir.path());

    DamagedFileSwap::putInPlace(recovered.string(), database.string(), clock);
    // A file renamed into the folder since, never synced.
    write(dir / "notes.tmp", "written since");
    fs::rename(dir / "notes.tmp", dir / "notes.txt");
    disk.powerOff(dir.path());
    disk.cut(dir.path());
    ASSERT_FALSE(fs::exists(dir / "notes.txt")) << "the cut took nothing back";
    EXPECT_EQ(fileBytes(database.string()), "recovered");
}

} // namespace
} // namespace quillet
