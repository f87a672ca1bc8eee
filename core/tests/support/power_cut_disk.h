#pragma once

// A disk whose power can be cut. SQLite's files go through it while it lives (it is SQLite's
// default VFS then), and every write since a file's last sync is kept apart: a cut puts each file
// back to what its last sync left on disk, as SQLite's own crash tests model a power cut. Files
// written outside SQLite (the attachments cache, the mark beside a database) are taken as on disk
// once they are synced, but a rename is on disk only once its folder is synced, as POSIX has it:
// the disk stands in for the process's renames, links, fsync() and fdatasync() while it lives, and a cut
// takes back every rename into one of its folders since that folder's last sync. Thread-safe; one
// disk at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3_vfs;

namespace quillet::testing {

class PowerCutDisk {
public:
    PowerCutDisk();
    ~PowerCutDisk();
    PowerCutDisk(const PowerCutDisk&) = delete;
    PowerCutDisk& operator=(const PowerCutDisk&) = delete;

    // From now on nothing under `folder` reaches the disk: writes and syncs fail, as on a machine
    // whose power has gone. Its connections are then closed, and cut() puts the files back.
    void powerOff(const std::filesystem::path& folder);
    bool isOff(const std::filesystem::path& folder) const;
    // Every file under `folder` as its last sync left it, the shared-memory index gone; the power
    // is back. No connection may hold one of the files open. Renames into folders not synced since
    // are gone too, unless `renamesKept`: a file system may have written them out by itself.
    void cut(const std::filesystem::path& folder, bool renamesKept = false);
    // Takes every file under `folder` as on disk as it is now: files copied or synced outside SQLite.
    // Renames into it are kept from then on, as into the folders of SQLite's files.
    void forget(const std::filesystem::path& folder);
    // Called after each commit a write-ahead log under `folder` takes (with none, no longer).
    void onCommit(const std::filesystem::path& folder, std::function<void()> listener);
    // The syncs of write-ahead logs under `folder` so far.
    int logSyncs(const std::filesystem::path& folder) const;

    // What the VFS callbacks reach; not for tests.
    struct Track {
        // The size and the bytes the file had at its last sync: sectors written since are kept
        // here as they were, each the first time it is written.
        std::int64_t syncedSize = 0;
        bool existedAtSync = true;
        std::map<std::int64_t, std::string> saved;
        // Where the page of a commit frame whose header was written goes: the commit is whole once
        // it is written there.
        std::optional<std::int64_t> commitPageAt;
    };
    std::recursive_mutex& mutex() const { return mutex_; }
    // The file's track, made from the file as it is now where it has none. Under mutex().
    Track& track(const std::string& path);
    void untrack(const std::string& path);
    // Under mutex().
    bool offLocked(const std::string& path) const;
    // The listener for a commit to `path`'s log, run by the caller outside the lock. Under mutex().
    std::function<void()> commitListenerFor(const std::string& path) const;
    void countLogSync(const std::string& path);
    sqlite3_vfs* base() const { return base_; }
    // What the process's renames, new names (a file made without one, linked in: Qt's way) and
    // syncs do while the disk lives: `put` makes the name, and false when it failed.
    int rename(const std::filesystem::path& from, const std::filesystem::path& to, const std::function<int()>& put);
    int sync(int fd, int (*next)(int));

private:
    // A rename into a folder not synced since: the bytes its target held before, none where it
    // named no file.
    struct Rename {
        std::filesystem::path target;
        std::optional<std::string> before;
    };
    sqlite3_vfs* base_ = nullptr;
    std::unique_ptr<sqlite3_vfs> vfs_;
    mutable std::recursive_mutex mutex_;
    std::map<std::string, Track> tracks_;
    std::set<std::string> off_;
    std::map<std::string, std::function<void()>> commitListeners_;
    std::map<std::string, int> logSyncs_;
    // The folders of the files SQLite opened through the disk: renames into them are kept.
    std::set<std::filesystem::path> folders_;
    std::vector<Rename> renames_;
};

} // namespace quillet::testing
