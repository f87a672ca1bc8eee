#include "quillet/database_recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "database_file_pages.h"
#include "quillet/database.h"
#include "quillet/database_error.h"
#include "recovery_copier.h"
#include "recovery_sql.h"
#include "waiting_changes.h"

namespace quillet {

namespace {

namespace fs = std::filesystem;

using namespace recoverySql;

// Writes what the file holds to the disk, so that a rename after it never names a file that a
// crash leaves short.
void flushToDisk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw QuilletDatabaseError::executeFailed(
            path.string() + ": " + std::strerror(error),
            error == ENOSPC || error == EFBIG ? QuilletDatabaseError::Cause::diskFull : QuilletDatabaseError::Cause::unknown);
}

// Removes the folder it was given on every way out.
class WorkFolder {
public:
    explicit WorkFolder(fs::path path) : path_(std::move(path)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

std::string DatabaseRecovery::workFolderFor(const std::string& recoveredPath) {
    const fs::path target(recoveredPath);
    return (target.parent_path() / (target.filename().string() + ".work")).string();
}

void DatabaseRecovery::removeLeftWork(const std::string& recoveredPath) {
    std::error_code ignored;
    fs::remove_all(workFolderFor(recoveredPath), ignored);
}

DatabaseRecoveryReport DatabaseRecovery::recover(const std::string& damagedPath,
                                                 const std::string& recoveredPath, const Clock& clock,
                                                 std::stop_token stop) {
    const fs::path target(recoveredPath);
    const WorkFolder work(workFolderFor(recoveredPath));
    if (stop.stop_requested()) throw Stopped();
    // The damaged file and its log are only read, through descriptors of their own: SQLite is never
    // let near them, so nothing is written beside them.
    const DatabaseFilePages pages(damagedPath, stop);

    const fs::path written = work.path() / "recovered.db";
    QuilletDatabase(written.string(), clock).close();
    DatabaseRecoveryReport report;
    {
        const Connection connection = open(written);
        sqlite3* db = connection.get();
        sqlite3_progress_handler(
            db, 10000, [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested() ? 1 : 0; },
            &stop);
        try {
            // A file of the work folder's own, which a failure removes: written without waiting for
            // the disk, and flushed once whole.
            exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; PRAGMA foreign_keys = OFF; "
                     "PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY; BEGIN IMMEDIATE");
            // The seed's rows give way to the damaged file's.
            exec(db, "DELETE FROM categories; DELETE FROM sync_state; DELETE FROM server_meta");
            WaitingChanges::makeMarkTable(db);
            report = RecoveryCopier(pages, db, clock, stop).run();
            if (report.nothingRead()) return report;
            exec(db, "COMMIT");
        } catch (const QuilletDatabaseError&) {
            if (stop.stop_requested()) throw Stopped();
            throw;
        }
    }
    if (stop.stop_requested()) throw Stopped();
    flushToDisk(written);
    fs::rename(written, target);
    flushToDisk(target.parent_path());
    report.recoveredPath = recoveredPath;
    return report;
}

} // namespace quillet
