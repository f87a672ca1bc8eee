#include "database_file_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "byte_order.h"
#include "btree_page.h"
#include "quillet/database_error.h"

namespace quillet {

namespace {

using byteOrder::bigEndian16;
using byteOrder::bigEndian32;
using byteOrder::littleEndian32;

constexpr std::uint32_t smallestPage = 512;
constexpr std::uint32_t largestPage = 65536;
constexpr std::uint64_t lockByteOffset = 1073741824;
constexpr std::size_t headerSize = 100;
constexpr std::size_t logHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;

bool isPageSize(std::uint32_t size) {
    return size >= smallestPage && size <= largestPage && (size & (size - 1)) == 0;
}

// The write-ahead log's running checksum over `size` bytes (a multiple of 8), its words read in
// the byte order the log's magic number names.
void logChecksum(bool bigEndian, const std::uint8_t* data, std::size_t size, std::uint32_t& first,
                 std::uint32_t& second) {
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const std::uint32_t a = bigEndian ? bigEndian32(data + at) : littleEndian32(data + at);
        const std::uint32_t b = bigEndian ? bigEndian32(data + at + 4) : littleEndian32(data + at + 4);
        first += a + second;
        second += b + first;
    }
}

[[noreturn]] void failRead(const std::string& path) {
    throw QuilletDatabaseError::executeFailed(path + ": " + std::strerror(errno));
}

} // namespace

DatabaseFilePages::DatabaseFilePages(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw QuilletDatabaseError::openFailed(path + ": " + std::strerror(errno));
    struct stat status{};
    if (::fstat(fd_, &status) != 0) {
        ::close(fd_);
        failRead(path);
    }
    fileSize_ = static_cast<std::uint64_t>(status.st_size);
    try {
        readHeader();
        readLog(path + "-wal");
    } catch (...) {
        if (logFd_ >= 0) ::close(logFd_);
        ::close(fd_);
        throw;
    }
    if (pageCount_ > 0 && std::uint64_t(pageCount_) * pageSize_ > lockByteOffset)
        lockBytePage_ = static_cast<PageNumber>(lockByteOffset / pageSize_ + 1);
}

DatabaseFilePages::~DatabaseFilePages() {
    if (logFd_ >= 0) ::close(logFd_);
    ::close(fd_);
}

void DatabaseFilePages::readAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            failRead(path_);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    std::memset(out + done, 0, size - done);
}

void DatabaseFilePages::readHeader() {
    std::uint8_t header[headerSize] = {};
    readAt(fd_, 0, header, headerSize);
    std::uint32_t size = bigEndian16(header + 16);
    if (size == 1) size = largestPage;
    headerSound_ = std::memcmp(header, "SQLite format 3", 16) == 0 && isPageSize(size) &&
                   header[20] < size - 480;
    if (headerSound_) {
        pageSize_ = size;
        reserved_ = header[20];
        freelistTrunk_ = bigEndian32(header + 32);
        freelistCount_ = bigEndian32(header + 36);
        const std::uint32_t counted = bigEndian32(header + 28);
        // The size in the header holds only when written by the same change as its counter.
        const bool countHolds = counted > 0 && bigEndian32(header + 24) == bigEndian32(header + 92);
        pageCount_ = countHolds ? counted : static_cast<PageNumber>(fileSize_ / pageSize_);
    } else {
        pageSize_ = guessPageSize();
        pageCount_ = pageSize_ ? static_cast<PageNumber>(fileSize_ / pageSize_) : 0;
        if (!pageSize_) pageSize_ = 4096;
    }
}

std::uint32_t DatabaseFilePages::guessPageSize() const {
    // Blocks spread through the file, each read under every page size: under the file's own, its
    // pages start where each slot starts and their cells lie within the slot.
    constexpr int blocks = 64;
    const std::uint64_t blockCount = std::max<std::uint64_t>(1, (fileSize_ + largestPage - 1) / largestPage);
    std::vector<std::uint8_t> block(largestPage);
    std::uint32_t best = 0;
    std::uint64_t bestCount = 0;
    std::vector<std::uint64_t> counts(17, 0);
    for (int i = 0; i < blocks && std::uint64_t(i) < blockCount; ++i) {
        const std::uint64_t at = (blockCount * std::uint64_t(i) / blocks) * largestPage;
        readAt(fd_, at, block.data(), block.size());
        for (std::uint32_t size = smallestPage, bit = 9; size <= largestPage; size <<= 1, ++bit) {
            for (std::uint32_t slot = 0; slot < largestPage && at + slot + size <= fileSize_; slot += size) {
                const auto page = BTreePage::parse(block.data() + slot, size, size, at + slot == 0);
                if (!page || page->cellCount() == 0) continue;
                bool whole = true;
                for (int c = 0; c < page->cellCount() && whole; ++c)
                    whole = page->cell(c).has_value();
                if (whole) ++counts[bit];
            }
        }
    }
    for (std::uint32_t size = smallestPage, bit = 9; size <= largestPage; size <<= 1, ++bit)
        if (counts[bit] > 0 && counts[bit] >= bestCount) {
            best = size;
            bestCount = counts[bit];
        }
    return best;
}

void DatabaseFilePages::readLog(const std::string& logPath) {
    logFd_ = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (logFd_ < 0) return;
    struct stat status{};
    if (::fstat(logFd_, &status) != 0) failRead(logPath);
    const auto logSize = static_cast<std::uint64_t>(status.st_size);
    std::uint8_t header[logHeaderSize] = {};
    if (logSize < logHeaderSize) return;
    readAt(logFd_, 0, header, logHeaderSize);
    const std::uint32_t magic = bigEndian32(header);
    if ((magic & 0xfffffffe) != 0x377f0682 || bigEndian32(header + 4) != 3007000) return;
    const bool bigEndian = magic & 1;
    const std::uint32_t size = bigEndian32(header + 8);
    if (!isPageSize(size)) return;
    std::uint32_t first = 0, second = 0;
    logChecksum(bigEndian, header, 24, first, second);
    if (first != bigEndian32(header + 24) || second != bigEndian32(header + 28)) return;
    if (!headerSound_) {
        pageSize_ = size;
        pageCount_ = static_cast<PageNumber>(fileSize_ / pageSize_);
    }
    if (size != pageSize_) return;

    std::vector<std::uint8_t> frame(frameHeaderSize + size);
    std::unordered_map<PageNumber, std::uint64_t> pending;
    for (std::uint64_t at = logHeaderSize; at + frame.size() <= logSize; at += frame.size()) {
        readAt(logFd_, at, frame.data(), frame.size());
        const PageNumber page = bigEndian32(frame.data());
        if (page == 0 || std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
        logChecksum(bigEndian, frame.data(), 8, first, second);
        logChecksum(bigEndian, frame.data() + frameHeaderSize, size, first, second);
        if (first != bigEndian32(frame.data() + 16) || second != bigEndian32(frame.data() + 20)) break;
        pending[page] = at + frameHeaderSize;
        if (const std::uint32_t committedSize = bigEndian32(frame.data() + 4); committedSize > 0) {
            for (const auto& [number, offset] : pending)
                logged_[number] = offset;
            pending.clear();
            pageCount_ = committedSize;
        }
    }
    // Pages a commit cut the file below are gone.
    std::erase_if(logged_, [&](const auto& entry) { return entry.first > pageCount_; });
    // The free list as the log's own first page names it.
    if (const auto logged = logged_.find(1); logged != logged_.end()) {
        std::uint8_t current[headerSize] = {};
        readAt(logFd_, logged->second, current, headerSize);
        if (std::memcmp(current, "SQLite format 3", 16) == 0) {
            headerSound_ = true;
            reserved_ = current[20] < pageSize_ - 480 ? current[20] : 0;
            freelistTrunk_ = bigEndian32(current + 32);
            freelistCount_ = bigEndian32(current + 36);
        }
    }
}

bool DatabaseFilePages::read(PageNumber number, std::uint8_t* out) const {
    if (number == 0 || number > pageCount_) return false;
    if (const auto logged = logged_.find(number); logged != logged_.end()) {
        readAt(logFd_, logged->second, out, pageSize_);
        return true;
    }
    const std::uint64_t offset = std::uint64_t(number - 1) * pageSize_;
    readAt(fd_, offset, out, pageSize_);
    return offset + pageSize_ <= fileSize_;
}

void DatabaseFilePages::readRun(PageNumber first, PageNumber count, std::uint8_t* out) const {
    readAt(fd_, std::uint64_t(first - 1) * pageSize_, out, std::size_t(count) * pageSize_);
    if (logged_.empty()) return;
    for (PageNumber i = 0; i < count; ++i)
        if (const auto logged = logged_.find(first + i); logged != logged_.end())
            readAt(logFd_, logged->second, out + std::size_t(i) * pageSize_, pageSize_);
}

} // namespace quillet
