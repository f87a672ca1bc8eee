#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillet {

// The pages of a SQLite database file as its last committed transaction left them: the file's own
// pages, with those its write-ahead log holds for a committed transaction in their place. A frame
// of the log counts where it carries the log's salts and its checksum holds, run on from the one the
// frame before it stores, and a commit after it counts: a damaged frame costs its own page only, not
// every commit after it, as it does where SQLite reads the log. Such a frame, with a commit that
// counts after it, is lost: the page it wrote is read as the frame before it or the file left it.
// The log's own frames after its last commit that counts (a transaction with no sound commit, the
// log cut short inside a frame, a damaged frame) may have been a commit's: they are lost as well,
// their pages read as that commit left them. The log's header is not needed for its frames: where
// its own checksum fails, the byte order, page size and salts are those of the frames that check
// from the checksum it stores.
// The file and its log are read through descriptors opened read-only, so nothing is ever written
// beside them.
//
// What the header says of the pages is checked against them: a page size or reserved space under
// which they read worse than under another (a damaged header) gives way to the one they read best
// under. The page count is the file's own size, with the pages a committed log frame adds past it:
// no work and no memory follows a count the header or the log only claims, and no page past a
// count too small is left unread.
class DatabaseFilePages {
public:
    using PageNumber = std::uint32_t;

    // Throws QuilletDatabaseError when the file cannot be opened or read, DatabaseRecovery::Stopped
    // when `stop` asks for it while the log is read.
    explicit DatabaseFilePages(const std::string& path, std::stop_token stop = {});
    ~DatabaseFilePages();
    DatabaseFilePages(const DatabaseFilePages&) = delete;
    DatabaseFilePages& operator=(const DatabaseFilePages&) = delete;

    std::uint32_t pageSize() const { return pageSize_; }
    // The bytes of a page that hold its content: the page size less the bytes reserved at its end.
    std::uint32_t usableSize() const { return pageSize_ - reserved_; }
    PageNumber pageCount() const { return pageCount_; }
    // The header reads as a database's, with a page size SQLite allows.
    bool headerSound() const { return headerSound_; }
    // The free list as the header names it: its first trunk page and its length; 0 when unknown.
    PageNumber freelistTrunk() const { return freelistTrunk_; }
    std::uint32_t freelistCount() const { return freelistCount_; }
    // The page that holds the file's lock bytes and never any content; 0 when the file has none.
    PageNumber lockBytePage() const { return lockBytePage_; }
    // The file holds no page that reads as a database's at all.
    bool empty() const { return pageCount_ == 0; }

    // Page `number` (from 1) into `out`, which holds pageSize() bytes. False beyond the last page,
    // and for a page the file is too short to hold whole (the rest of `out` is then zeroed).
    // Throws QuilletDatabaseError on a failed read.
    bool read(PageNumber number, std::uint8_t* out) const;
    // Pages `first` to `first + count - 1` into `out` (count * pageSize() bytes), with one read of
    // the file: for going through the file in order.
    void readRun(PageNumber first, PageNumber count, std::uint8_t* out) const;
    // The pages read so far, each time counted: the work a file has made its reader do.
    std::uint64_t pagesRead() const { return pagesRead_; }

    // A frame of the log that failed its checksum or salts with a commit after it that counts; or
    // any frame of this log after its last commit that counts, with the commit frame that never
    // reached the log where none of them may be it (page 0, its content past the log's end).
    struct LostFrame {
        // Its place in the log, from 1.
        std::uint64_t order;
        // The page its header names, which its damage may have changed.
        PageNumber page;
        // Where its content starts in the log.
        std::uint64_t offset;
    };
    // In the log's order: commits the file made may be lost, in part or whole.
    const std::vector<LostFrame>& lostFrames() const { return lost_; }
    bool commitsMayBeLost() const { return !lost_.empty(); }
    // The content of a lost frame, as it is now, into `out` (pageSize() bytes).
    void readLost(const LostFrame& frame, std::uint8_t* out) const;
    // Where page `number` is read from: the place in the log of the frame that counts for it, 0 for
    // the file itself.
    std::uint64_t versionOf(PageNumber number) const;
    // A lost frame names the page, and no frame that counts after it does: the page as read may be
    // older than the file's last commit.
    bool stale(PageNumber number) const { return stale_.contains(number); }
    // A lost frame names the page, whether or not a later frame wrote it again.
    bool namedByLostFrame(PageNumber number) const { return namedByLost_.contains(number); }
    // The place in the log of its last commit that counts, 0 for none. A lost frame after it is the
    // log's last transaction's, lost whole: no page is read newer than that commit left it.
    std::uint64_t lastCommit() const { return lastCommit_; }
    // A lost frame with a commit that counts after it names the page, and no frame that counts
    // after it does: the page may be older than pages that commit wrote.
    bool staleBeforeLastCommit(PageNumber number) const { return staleBeforeLastCommit_.contains(number); }

private:
    // How the log's frames are laid out and checked: as its header says where its own checksum
    // holds, else as the frames that check from the checksum it stores were written.
    struct LogHeader {
        bool sound = false;
        bool bigEndian = false;
        std::uint32_t pageSize = 0;
        std::uint8_t salts[8] = {};
        std::uint32_t first = 0;
        std::uint32_t second = 0;
    };

    void readHeader();
    LogHeader readLogHeader();
    // Settles the page size and the reserved bytes: the header's, unless the pages read better
    // under others.
    void chooseLayout(const LogHeader& log);
    static std::uint32_t gapAtEnd(const std::uint8_t* data, std::uint32_t size);
    void readLog(const LogHeader& log);
    void readAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) const;

    std::string path_;
    std::stop_token stop_;
    int fd_ = -1;
    int logFd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::uint64_t logSize_ = 0;
    std::uint32_t pageSize_ = 4096;
    std::uint32_t reserved_ = 0;
    PageNumber pageCount_ = 0;
    bool headerSound_ = false;
    // The header's own page size and reserved bytes, where it reads as a database's.
    std::uint32_t headerPageSize_ = 0;
    std::uint32_t headerReserved_ = 0;
    PageNumber freelistTrunk_ = 0;
    std::uint32_t freelistCount_ = 0;
    PageNumber lockBytePage_ = 0;
    // A frame that counts.
    struct Frame {
        // Where its content starts in the log.
        std::uint64_t offset;
        std::uint64_t order;
    };
    // Each page the log holds for a committed transaction: its latest frame that counts.
    std::unordered_map<PageNumber, Frame> logged_;
    std::vector<LostFrame> lost_;
    std::unordered_set<PageNumber> stale_;
    std::unordered_set<PageNumber> staleBeforeLastCommit_;
    std::uint64_t lastCommit_ = 0;
    std::unordered_set<PageNumber> namedByLost_;
    mutable std::uint64_t pagesRead_ = 0;
};

} // namespace quillet
