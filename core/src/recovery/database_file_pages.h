#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillet {

// The pages of a SQLite database file as its last committed transaction left them: the file's own
// pages, with those its write-ahead log holds for a committed transaction in their place, read the
// way SQLite itself reads the log (a frame counts only up to the last commit whose salts and
// checksums hold). The file and its log are read through descriptors opened read-only, so nothing
// is ever written beside them. Where the file's header is damaged, its page size is found from
// the log or from which page size the file's pages read as b-tree pages under.
class DatabaseFilePages {
public:
    using PageNumber = std::uint32_t;

    // Throws QuilletDatabaseError when the file cannot be opened or read.
    explicit DatabaseFilePages(const std::string& path);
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

private:
    void readHeader();
    void readLog(const std::string& logPath);
    // The page size the pages read best as b-tree pages under; 0 when none does.
    std::uint32_t guessPageSize() const;
    void readAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) const;

    std::string path_;
    int fd_ = -1;
    int logFd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::uint32_t pageSize_ = 4096;
    std::uint32_t reserved_ = 0;
    PageNumber pageCount_ = 0;
    bool headerSound_ = false;
    PageNumber freelistTrunk_ = 0;
    std::uint32_t freelistCount_ = 0;
    PageNumber lockBytePage_ = 0;
    // Each page the log holds for a committed transaction: where in the log its latest frame's
    // content starts.
    std::unordered_map<PageNumber, std::uint64_t> logged_;
};

} // namespace quillet
