#pragma once

// A disk whose power can be cut. SQLite's files go through it while it lives (it is SQLite's
// default VFS then), and every write since a file's last sync is kept apart: a cut puts each file
// back to what its last sync left on disk, as SQLite's own crash tests model a power cut. Files
// written outside SQLite (the attachments cache, which is synced as it is written) are taken as on
// disk at once. Thread-safe; one disk at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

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
    // is back. No connection may hold one of the files open.
    void cut(const std::filesystem::path& folder);
    // Takes every file under `folder` as on disk as it is now: files copied or synced outside SQLite.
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
    std::mutex& mutex() const { return mutex_; }
    // The file's track, made from the file as it is now where it has none. Under mutex().
    Track& track(const std::string& path);
    void untrack(const std::string& path);
    // Under mutex().
    bool offLocked(const std::string& path) const;
    // The listener for a commit to `path`'s log, run by the caller outside the lock. Under mutex().
    std::function<void()> commitListenerFor(const std::string& path) const;
    void countLogSync(const std::string& path);
    sqlite3_vfs* base() const { return base_; }

private:
    sqlite3_vfs* base_ = nullptr;
    std::unique_ptr<sqlite3_vfs> vfs_;
    mutable std::mutex mutex_;
    std::map<std::string, Track> tracks_;
    std::set<std::string> off_;
    std::map<std::string, std::function<void()>> commitListeners_;
    std::map<std::string, int> logSyncs_;
};

} // namespace quillet::testing
