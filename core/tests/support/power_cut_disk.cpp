/*
 * Lays a VFS over SQLite's default one and takes over the process's renames, links and syncs, so
 * that a test can drop what was never synced. Before a write or truncate changes a tracked file,
 * the sectors left by its last sync are saved; a sync discards them, and cut writes them back,
 * trims the file and undoes renames whose folder was not synced since. One mutex guards the
 * tracks, renames, listeners and switched-off folders. Databases must be opened after the disk is
 * made and closed before it is destroyed, because their files point to it.
 */
#include "support/power_cut_disk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::testing {

namespace {

// The disk that stands in for the process's renames and syncs: one at a time, as SQLite has one
// default VFS.
std::atomic<PowerCutDisk*> renamingDisk{nullptr};

// RTLD_NEXT finds the definition after this one, the system's own; a plain lookup could find the
// override below and call itself without end.
template <class Function> Function systemCall(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// `path` with its folder's symbolic links resolved, as the folder's own descriptor names it.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    // Only the folder is resolved, as a rename acts on a link itself and not on what it points to.
    // weakly_canonical also accepts folders that do not exist yet.
    const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error).parent_path(), error);
    return error ? path.lexically_normal() : folder / path.filename();
}

// The path the descriptor `fd` is open on; none where the process cannot tell.
std::optional<std::filesystem::path> pathOf(int fd) {
    char link[PATH_MAX + 1] = {};
    // readlink writes no ending zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, PATH_MAX);
    if (length <= 0) return std::nullopt;
    return std::filesystem::path(std::string(link, static_cast<std::size_t>(length)));
}

// The path `name` names relative to the folder open as `folder` (or the working folder).
std::filesystem::path at(int folder, const char* name) {
    // An absolute name ignores the folder, as it does in the system calls.
    if (folder == AT_FDCWD || (name && name[0] == '/')) return name;
    const auto path = pathOf(folder);
    return path ? *path / name : std::filesystem::path(name);
}

// The slash check keeps "/a/bc" out of "/a/b". The folder itself does not count as within.
bool within(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const std::string f = folder.string();
    const std::string p = path.string();
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

constexpr std::int64_t sectorSize = 512;
// SQLite writes a log frame as this header followed by its page; shimWrite tells the two apart by
// size and offset.
constexpr int logFrameHeaderSize = 24;

// The file SQLite holds: ours first, the real VFS's file right behind it (pointers keep it aligned).
struct ShimFile {
    // Has to stay the first member, since shim casts SQLite's pointer straight to a ShimFile.
    sqlite3_file base;
    PowerCutDisk* disk;
    // None for files SQLite opens without a name (temporary ones): they hold nothing to cut.
    std::string* path;
    bool isLog;

    // The real file starts right after this struct, in the room that szOsFile asks SQLite to set
    // aside.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// Expects a folder without a trailing slash, as folderKey makes it.
bool under(const std::string& folder, const std::string& path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Turns "/tmp/a/" into "/tmp/a". Works on the text alone and does not follow symbolic links.
std::string folderKey(const std::filesystem::path& folder) {
    std::string key = folder.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

ShimFile* shim(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file);
}

// A missing file has size 0, and exists tells it from an empty one.
std::int64_t sizeOnDisk(const std::string& path, bool& exists) {
    struct stat status {};
    exists = ::stat(path.c_str(), &status) == 0;
    return exists ? static_cast<std::int64_t>(status.st_size) : 0;
}

int shimClose(sqlite3_file* file) {
    ShimFile* f = shim(file);
    const int rc = f->real()->pMethods ? f->real()->pMethods->xClose(f->real()) : SQLITE_OK;
    // SQLite hands over raw memory and runs no destructor, so the path has to be freed here.
    delete f->path;
    f->path = nullptr;
    return rc;
}

// Reads still work while a folder is off; writes, truncates, syncs and deletes are what is
// refused.
int shimRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return shim(file)->real()->pMethods->xRead(shim(file)->real(), buffer, amount, offset);
}

// Keeps, the first time each is written since the last sync, the sectors of [from, to) that the
// last sync left on disk.
void keepSectors(ShimFile* f, PowerCutDisk::Track& track, std::int64_t from, std::int64_t to) {
    // Bytes 1000 to 1100 touch sector 1 (512 to 1023) and sector 2 (1024 to 1535), and both are
    // kept whole.
    for (std::int64_t sector = from / sectorSize; sector * sectorSize < to; ++sector) {
        const std::int64_t start = sector * sectorSize;
        // Past the synced size the last sync left nothing to keep; cut removes that part by
        // truncating.
        if (start >= track.syncedSize) break;
        // The first copy is the synced one. Saving again would replace it with bytes that were
        // never synced.
        if (track.saved.contains(sector)) continue;
        std::string bytes(sectorSize, '\0');
        // A short read fills the rest with zeros; only what lies below the synced size is put back.
        f->real()->pMethods->xRead(f->real(), bytes.data(), static_cast<int>(sectorSize), start);
        track.saved.emplace(sector, std::move(bytes));
    }
}

int shimWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    ShimFile* f = shim(file);
    if (!f->path) return f->real()->pMethods->xWrite(f->real(), buffer, amount, offset);
    std::function<void()> committed;
    {
        // Held across the real write too, so a cut or power-off falls before or after the whole
        // write and the saved sectors match the file.
        std::lock_guard guard(f->disk->mutex());
        if (f->disk->offLocked(*f->path)) return SQLITE_IOERR_WRITE;
        PowerCutDisk::Track& track = f->disk->track(*f->path);
        // Must come before the write, as it reads the old bytes from the file itself.
        keepSectors(f, track, offset, offset + amount);
        const int rc = f->real()->pMethods->xWrite(f->real(), buffer, amount, offset);
        if (rc != SQLITE_OK) return rc;
        // Bytes 4 to 7 of a frame header are zero except on a commit's last frame. A commit header
        // written at 32 sets commitPageAt to 56, and the page write at 56 then completes the
        // commit.
        if (f->isLog) {
            const auto* bytes = static_cast<const unsigned char*>(buffer);
            // A frame header whose "size after commit" is set: its page makes the commit whole.
            if (amount == logFrameHeaderSize && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0)
                track.commitPageAt = offset + logFrameHeaderSize;
            else if (track.commitPageAt && *track.commitPageAt == offset) {
                track.commitPageAt.reset();
                committed = f->disk->commitListenerFor(*f->path);
            }
        }
    }
    // Called with the guard released, so a listener does not hold up other threads' use of the
    // disk. The commit is written to the log by now but not necessarily synced.
    if (committed) committed();
    return SQLITE_OK;
}

int shimTruncate(sqlite3_file* file, sqlite3_int64 size) {
    ShimFile* f = shim(file);
    if (f->path) {
        std::lock_guard guard(f->disk->mutex());
        if (f->disk->offLocked(*f->path)) return SQLITE_IOERR_TRUNCATE;
        PowerCutDisk::Track& track = f->disk->track(*f->path);
        // Everything from the new size to the synced size is about to go. With 2048 bytes synced,
        // a truncate to 600 keeps sectors 1 to 3.
        keepSectors(f, track, size, track.syncedSize);
    }
    return f->real()->pMethods->xTruncate(f->real(), size);
}

int shimSync(sqlite3_file* file, int flags) {
    ShimFile* f = shim(file);
    if (!f->path) return f->real()->pMethods->xSync(f->real(), flags);
    std::lock_guard guard(f->disk->mutex());
    if (f->disk->offLocked(*f->path)) return SQLITE_IOERR_FSYNC;
    // The bookkeeping below waits for success: after a failed sync the saved sectors stay and a
    // cut still goes back to the sync before.
    const int rc = f->real()->pMethods->xSync(f->real(), flags);
    if (rc != SQLITE_OK) return rc;
    sqlite3_int64 size = 0;
    f->real()->pMethods->xFileSize(f->real(), &size);
    // What the file holds now becomes the state that a cut returns to.
    PowerCutDisk::Track& track = f->disk->track(*f->path);
    track.saved.clear();
    track.syncedSize = size;
    track.existedAtSync = true;
    if (f->isLog) f->disk->countLogSync(*f->path);
    return SQLITE_OK;
}

// This call and those down to shimShmUnmap go straight to the real file. They must pass real(),
// because the real VFS expects its own struct and not a ShimFile.
int shimFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return shim(file)->real()->pMethods->xFileSize(shim(file)->real(), size);
}
int shimLock(sqlite3_file* file, int level) {
    return shim(file)->real()->pMethods->xLock(shim(file)->real(), level);
}
int shimUnlock(sqlite3_file* file, int level) {
    return shim(file)->real()->pMethods->xUnlock(shim(file)->real(), level);
}
int shimCheckReservedLock(sqlite3_file* file, int* out) {
    return shim(file)->real()->pMethods->xCheckReservedLock(shim(file)->real(), out);
}
int shimFileControl(sqlite3_file* file, int op, void* arg) {
    return shim(file)->real()->pMethods->xFileControl(shim(file)->real(), op, arg);
}
int shimSectorSize(sqlite3_file* file) {
    return shim(file)->real()->pMethods->xSectorSize(shim(file)->real());
}
int shimDeviceCharacteristics(sqlite3_file* file) {
    return shim(file)->real()->pMethods->xDeviceCharacteristics(shim(file)->real());
}
// The shared index is not tracked; cut deletes its files instead.
int shimShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return shim(file)->real()->pMethods->xShmMap(shim(file)->real(), page, size, extend, out);
}
int shimShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return shim(file)->real()->pMethods->xShmLock(shim(file)->real(), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* file) {
    shim(file)->real()->pMethods->xShmBarrier(shim(file)->real());
}
int shimShmUnmap(sqlite3_file* file, int deleteFlag) {
    return shim(file)->real()->pMethods->xShmUnmap(shim(file)->real(), deleteFlag);
}
// A null page with SQLITE_OK tells SQLite that nothing is mapped, and it falls back to xRead.
int shimFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    // Pages are read through xRead only, so that every read sees what the disk holds.
    (void)file;
    (void)offset;
    (void)amount;
    *out = nullptr;
    return SQLITE_OK;
}
int shimUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    (void)file;
    (void)offset;
    (void)page;
    return SQLITE_OK;
}

// Version 3 is what makes SQLite look at the last two entries, xFetch and xUnfetch. The order is
// that of the struct.
const sqlite3_io_methods shimMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

PowerCutDisk* diskOf(sqlite3_vfs* vfs) {
    return static_cast<PowerCutDisk*>(vfs->pAppData);
}

// Opens the real file behind ours and starts a track for databases, logs and main journals. Other
// files get no path, which makes the write, truncate and sync calls pass them through.
int shimOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    PowerCutDisk* disk = diskOf(vfs);
    ShimFile* f = shim(file);
    // SQLite closes a file only if its methods are set, so they stay null until the real open has
    // worked.
    f->base.pMethods = nullptr;
    f->disk = disk;
    f->path = nullptr;
    f->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    const bool tracked = name != nullptr && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL |
                                                      SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    if (tracked) {
        // Tracked before the real open, which may create the file: the track has to record that it
        // was not there, so that a cut before its first sync removes it.
        std::lock_guard guard(disk->mutex());
        disk->track(name);
    }
    const int rc = disk->base()->xOpen(disk->base(), name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    // Allocated only after a successful open, since a failed one gets no shimClose to free it.
    if (tracked) f->path = new std::string(name);
    f->base.pMethods = &shimMethods;
    return SQLITE_OK;
}

int shimDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    PowerCutDisk* disk = diskOf(vfs);
    {
        std::lock_guard guard(disk->mutex());
        if (disk->offLocked(name)) return SQLITE_IOERR_DELETE;
    }
    const int rc = disk->base()->xDelete(disk->base(), name, syncDir);
    // Without a track a cut does not bring the file back, so a delete counts as lasting at once.
    if (rc == SQLITE_OK) disk->untrack(name);
    return rc;
}

// The calls from here on go to the default VFS, each with that VFS's own pointer rather than ours.
int shimAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return diskOf(vfs)->base()->xAccess(diskOf(vfs)->base(), name, flags, out);
}
int shimFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return diskOf(vfs)->base()->xFullPathname(diskOf(vfs)->base(), name, size, out);
}
void* shimDlOpen(sqlite3_vfs* vfs, const char* name) {
    return diskOf(vfs)->base()->xDlOpen(diskOf(vfs)->base(), name);
}
void shimDlError(sqlite3_vfs* vfs, int size, char* out) {
    diskOf(vfs)->base()->xDlError(diskOf(vfs)->base(), size, out);
}
void (*shimDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return diskOf(vfs)->base()->xDlSym(diskOf(vfs)->base(), handle, symbol);
}
void shimDlClose(sqlite3_vfs* vfs, void* handle) {
    diskOf(vfs)->base()->xDlClose(diskOf(vfs)->base(), handle);
}
int shimRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return diskOf(vfs)->base()->xRandomness(diskOf(vfs)->base(), size, out);
}
int shimSleep(sqlite3_vfs* vfs, int micros) {
    return diskOf(vfs)->base()->xSleep(diskOf(vfs)->base(), micros);
}
int shimCurrentTime(sqlite3_vfs* vfs, double* out) {
    return diskOf(vfs)->base()->xCurrentTime(diskOf(vfs)->base(), out);
}
int shimGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return diskOf(vfs)->base()->xGetLastError(diskOf(vfs)->base(), size, out);
}
int shimCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return diskOf(vfs)->base()->xCurrentTimeInt64(diskOf(vfs)->base(), out);
}

} // namespace

PowerCutDisk::PowerCutDisk() : base_(sqlite3_vfs_find(nullptr)), vfs_(std::make_unique<sqlite3_vfs>()) {
    // Version 2 is the first to have xCurrentTimeInt64, which the shim passes on.
    if (!base_ || base_->iVersion < 2) throw std::runtime_error("no default VFS to put a power-cut disk over");
    sqlite3_vfs& vfs = *vfs_;
    std::memset(&vfs, 0, sizeof vfs);
    vfs.iVersion = 2;
    // SQLite allocates this many bytes for each open file: our struct with the real one behind it.
    vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + base_->szOsFile;
    vfs.mxPathname = base_->mxPathname;
    vfs.zName = "power-cut-disk";
    vfs.pAppData = this;
    vfs.xOpen = shimOpen;
    vfs.xDelete = shimDelete;
    vfs.xAccess = shimAccess;
    vfs.xFullPathname = shimFullPathname;
    vfs.xDlOpen = shimDlOpen;
    vfs.xDlError = shimDlError;
    vfs.xDlSym = shimDlSym;
    vfs.xDlClose = shimDlClose;
    vfs.xRandomness = shimRandomness;
    vfs.xSleep = shimSleep;
    vfs.xCurrentTime = shimCurrentTime;
    vfs.xGetLastError = shimGetLastError;
    vfs.xCurrentTimeInt64 = shimCurrentTimeInt64;
    // The 1 makes it the default, so databases opened without naming a VFS go through it.
    sqlite3_vfs_register(vfs_.get(), 1);
    renamingDisk = this;
}

// New renames and syncs are sent back to the system first; then the former default VFS takes its
// place again.
PowerCutDisk::~PowerCutDisk() {
    renamingDisk = nullptr;
    sqlite3_vfs_unregister(vfs_.get());
    sqlite3_vfs_register(base_, 1);
}

// Runs put, the real call, and notes what the target held so that cut can undo it. Fails like the
// system call, with -1 and errno, when either side lies in a folder that is off, and then put is
// not run.
int PowerCutDisk::rename(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<int()>& put) {
    const std::filesystem::path target = resolved(to);
    std::lock_guard guard(mutex_);
    if (offLocked(target.string()) || offLocked(resolved(from).string())) {
        errno = EIO;
        return -1;
    }
    // Only targets in or below a folder known from track or forget are noted; elsewhere the call
    // just goes through.
    const bool kept = std::any_of(folders_.begin(), folders_.end(), [&](const std::filesystem::path& folder) {
        return target.parent_path() == folder || within(folder, target);
    });
    // Read before put, which replaces the target. It stays empty when there was no regular file,
    // and cut then removes the target.
    std::optional<std::string> before;
    if (kept) {
        std::error_code error;
        if (std::filesystem::is_regular_file(target, error)) {
            std::ifstream in(target, std::ios::binary);
            before = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    const int rc = put();
    if (rc == 0 && kept) renames_.push_back({target, std::move(before)});
    return rc;
}

int PowerCutDisk::sync(int fd, int (*next)(int)) {
    struct stat status {};
    // On a bad descriptor the real call is left to report the error.
    if (::fstat(fd, &status) != 0) return next(fd);
    const auto path = pathOf(fd);
    if (!path) return next(fd);
    std::lock_guard guard(mutex_);
    if (offLocked(path->string())) {
        errno = EIO;
        return -1;
    }
    const int rc = next(fd);
    // A rename lasts once its target's own folder is synced. Syncing the renamed file, or a folder
    // further up, does not settle it.
    if (rc == 0 && S_ISDIR(status.st_mode))
        std::erase_if(renames_, [&](const Rename& rename) { return rename.target.parent_path() == *path; });
    return rc;
}

// Call with the mutex held. The first call for a path takes the file's present size and existence
// as synced, and from then on renames in its folder are noted too.
PowerCutDisk::Track& PowerCutDisk::track(const std::string& path) {
    auto found = tracks_.find(path);
    if (found != tracks_.end()) return found->second;
    folders_.insert(resolved(path).parent_path());
    Track fresh;
    fresh.syncedSize = sizeOnDisk(path, fresh.existedAtSync);
    return tracks_.emplace(path, std::move(fresh)).first->second;
}

void PowerCutDisk::untrack(const std::string& path) {
    std::lock_guard guard(mutex_);
    tracks_.erase(path);
}

// The caller must hold the mutex.
bool PowerCutDisk::offLocked(const std::string& path) const {
    for (const std::string& folder : off_)
        if (under(folder, path)) return true;
    return false;
}

// Returns a copy of the first listener whose folder holds the path, so that it can be called after
// the mutex is released.
std::function<void()> PowerCutDisk::commitListenerFor(const std::string& path) const {
    for (const auto& [folder, listener] : commitListeners_)
        if (under(folder, path)) return listener;
    return {};
}

// cut and forget leave these counts alone, so a test that wants the syncs of one step has to
// compare before and after.
void PowerCutDisk::countLogSync(const std::string& path) {
    ++logSyncs_[path];
}

// From here on, changes in the folder fail with I/O errors while the files keep what they hold;
// cut restores the synced state and lifts the ban.
void PowerCutDisk::powerOff(const std::filesystem::path& folder) {
    std::lock_guard guard(mutex_);
    off_.insert(folderKey(folder));
}

bool PowerCutDisk::isOff(const std::filesystem::path& folder) const {
    std::lock_guard guard(mutex_);
    return off_.contains(folderKey(folder));
}

// Puts the folder's files back to their last synced state and turns its power on again. With
// renamesKept the renames stay, as if they had reached the disk although their folder was not
// synced.
void PowerCutDisk::cut(const std::filesystem::path& folder, bool renamesKept) {
    const std::string key = folderKey(folder);
    std::lock_guard guard(mutex_);
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (!under(key, it->first)) {
            ++it;
            continue;
        }
        const Track& track = it->second;
        // The file was not there when tracking began and was never synced, so its name goes too.
        if (!track.existedAtSync) {
            ::unlink(it->first.c_str());
        } else {
            const int fd = ::open(it->first.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                for (const auto& [sector, bytes] : track.saved) {
                    const std::int64_t start = sector * sectorSize;
                    // Limits the last sector to the synced size: with 1300 bytes synced, sector 2
                    // starts at 1024 and only 276 bytes go back.
                    const std::int64_t length = std::min<std::int64_t>(sectorSize, track.syncedSize - start);
                    if (length > 0 && ::pwrite(fd, bytes.data(), static_cast<std::size_t>(length), start) != length)
                        throw std::runtime_error("a cut could not put " + it->first + " back");
                }
                // After the sectors are back, this drops whatever was appended since the sync.
                if (::ftruncate(fd, track.syncedSize) != 0)
                    throw std::runtime_error("a cut could not put " + it->first + " back");
                ::close(fd);
            }
        }
        // The next use of the path starts a new track, with the restored file as its synced state.
        it = tracks_.erase(it);
    }
    // Renames into folders not synced since are gone, the latest first: their targets hold what
    // they held before, or are no more.
    const std::filesystem::path root = resolved(folder / "x").parent_path();
    // If A was replaced by B and then by C, the notes hold A and B. Undoing from the back gives B,
    // then A; from the front it would end at B.
    for (auto it = renames_.rbegin(); it != renames_.rend(); ++it) {
        if (renamesKept || !within(root, it->target)) continue;
        if (!it->before) {
            ::unlink(it->target.c_str());
            continue;
        }
        std::ofstream out(it->target, std::ios::binary | std::ios::trunc);
        out << *it->before;
        if (!out) throw std::runtime_error("a cut could not put " + it->target.string() + " back");
    }
    // Dropped even when the renames were kept, since what is there after a cut counts as settled.
    std::erase_if(renames_, [&](const Rename& rename) { return within(root, rename.target); });
    // The index of the log lives in memory; a file of it may hold anything after a cut.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.path().string().ends_with("-shm")) std::filesystem::remove(entry.path(), error);
    off_.erase(key);
}

// Accepts the folder as it stands: earlier unsynced writes and renames can no longer be undone,
// and the next track of a file begins from its present state.
void PowerCutDisk::forget(const std::filesystem::path& folder) {
    const std::string key = folderKey(folder);
    // resolved follows links only in the parent folder, so a name is added to have the folder
    // itself resolved and then taken off again.
    const std::filesystem::path root = resolved(folder / "x").parent_path();
    std::lock_guard guard(mutex_);
    std::erase_if(tracks_, [&](const auto& entry) { return under(key, entry.first); });
    std::erase_if(renames_, [&](const Rename& rename) { return within(root, rename.target); });
    // Renames here are noted from now on, even before a database is opened in the folder.
    folders_.insert(root);
}

// An empty listener removes the folder's present one. It runs on the thread that wrote the commit.
void PowerCutDisk::onCommit(const std::filesystem::path& folder, std::function<void()> listener) {
    std::lock_guard guard(mutex_);
    if (listener)
        commitListeners_[folderKey(folder)] = std::move(listener);
    else
        commitListeners_.erase(folderKey(folder));
}

int PowerCutDisk::logSyncs(const std::filesystem::path& folder) const {
    const std::string key = folderKey(folder);
    std::lock_guard guard(mutex_);
    int syncs = 0;
    for (const auto& [path, count] : logSyncs_)
        if (under(key, path)) syncs += count;
    return syncs;
}

} // namespace quillet::testing

// The process's renames, links and syncs, through the disk while one lives.
extern "C" int rename(const char* from, const char* to) noexcept {
    // Looked up once, on the first call; later calls reuse the pointer.
    static const auto next = quillet::testing::systemCall<int (*)(const char*, const char*)>("rename");
    if (auto* disk = quillet::testing::renamingDisk.load())
        return disk->rename(from, to, [&] { return next(from, to); });
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    static const auto next = quillet::testing::systemCall<int (*)(int, const char*, int, const char*)>("renameat");
    // The disk gets full paths to note and compare, while the real call still gets the caller's
    // own folders and names.
    if (auto* disk = quillet::testing::renamingDisk.load())
        return disk->rename(quillet::testing::at(fromFolder, from), quillet::testing::at(toFolder, to),
                            [&] { return next(fromFolder, from, toFolder, to); });
    return next(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
    static const auto next =
        quillet::testing::systemCall<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (auto* disk = quillet::testing::renamingDisk.load())
        return disk->rename(quillet::testing::at(fromFolder, from), quillet::testing::at(toFolder, to),
                            [&] { return next(fromFolder, from, toFolder, to, flags); });
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    static const auto next = quillet::testing::systemCall<int (*)(int, const char*, int, const char*, int)>("linkat");
    // A new link is a folder entry like a rename's target and is lost the same way. linkat refuses
    // an existing target, so after a successful call there is no former content and a cut removes
    // the link.
    if (auto* disk = quillet::testing::renamingDisk.load())
        return disk->rename(quillet::testing::at(fromFolder, from), quillet::testing::at(toFolder, to),
                            [&] { return next(fromFolder, from, toFolder, to, flags); });
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int fsync(int fd) {
    static const auto next = quillet::testing::systemCall<int (*)(int)>("fsync");
    if (auto* disk = quillet::testing::renamingDisk.load()) return disk->sync(fd, next);
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto next = quillet::testing::systemCall<int (*)(int)>("fdatasync");
    // Treated like fsync, so either call on a folder settles its renames.
    if (auto* disk = quillet::testing::renamingDisk.load()) return disk->sync(fd, next);
    return next(fd);
}
