#include "quillet/damaged_file_swap.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include <unicode/timezone.h>

#include "quillet/folder_sync.h"
#include "quillet/ids.h"

namespace quillet {

namespace {

namespace fs = std::filesystem;

// SQLite's files beside a database: its write-ahead log and the log's shared memory.
constexpr const char* companions[] = {"-wal", "-shm"};

fs::path with(const fs::path& path, const char* suffix) {
    return fs::path(path.string() + suffix);
}

// A name beside `database` that neither it nor its companions take yet, stamped with the local time.
fs::path asideName(const fs::path& database, const Clock& clock) {
    const Instant now = clock.now();
    const auto zone = clock.timeZone();
    std::string stamp = QuilletIDs::localTodayISO(now, *zone) + "-" +
                        QuilletIDs::utcISOToLocalHM(QuilletIDs::utcNowISO(now), *zone);
    std::erase(stamp, ':');
    const std::string base = database.stem().string() + "-damaged-" + stamp;
    for (int n = 1;; ++n) {
        const fs::path aside = database.parent_path() / (base + (n == 1 ? "" : "-" + std::to_string(n)) +
                                                         database.extension().string());
        if (!fs::exists(aside) && !fs::exists(with(aside, companions[0])) &&
            !fs::exists(with(aside, companions[1])))
            return aside;
    }
}

// The names are on disk before the app starts on the recovered file: a power cut must not bring
// the damaged file back under its name once changes made on the recovered one have gone out.
void onDisk(const fs::path& folder) {
    if (!syncFolder(folder))
        throw fs::filesystem_error("the recovered file is in place, but its folder could not be synced", folder,
                                   std::error_code(errno, std::generic_category()));
}

} // namespace

std::string DamagedFileSwap::putInPlace(const std::string& recoveredPath, const std::string& databasePath,
                                        const Clock& clock) {
    const fs::path database(databasePath);
    const fs::path aside = asideName(database, clock);
    std::vector<std::pair<fs::path, fs::path>> moves{{database, aside}};
    for (const char* suffix : companions)
        if (fs::exists(with(database, suffix)))
            moves.emplace_back(with(database, suffix), with(aside, suffix));

    std::error_code linkError;
    std::vector<fs::path> linked;
    for (const auto& [from, to] : moves) {
        fs::create_hard_link(from, to, linkError);
        if (linkError) break;
        linked.push_back(to);
    }
    if (!linkError) {
        // Every byte has its aside name: the old names of the log go, so that no log of the damaged
        // file is ever read with the recovered one, and the recovered file takes the file's name.
        for (std::size_t i = 1; i < moves.size(); ++i)
            fs::remove(moves[i].first);
        fs::rename(recoveredPath, database);
        onDisk(database.parent_path());
        return aside.string();
    }
    // A file system without links: the extra names go, and each file is moved, its log first.
    for (const fs::path& name : linked)
        fs::remove(name);
    for (std::size_t i = moves.size(); i-- > 1;)
        fs::rename(moves[i].first, moves[i].second);
    fs::rename(database, aside);
    fs::rename(recoveredPath, database);
    onDisk(database.parent_path());
    return aside.string();
}

} // namespace quillet
