#include "database_file_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "btree_page.h"
#include "byte_order.h"
#include "quillet/database_error.h"
#include "quillet/database_recovery.h"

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
// How many restarts an older log's frames may lie behind this log's: each adds one to the first salt.
constexpr std::uint32_t restartsBehind = 65536;
// Blocks of the file sampled to tell which page size and reserved space its pages read under.
constexpr std::uint64_t sampledBlocks = 64;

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

DatabaseFilePages::DatabaseFilePages(const std::string& path, std::stop_token stop)
    : path_(path), stop_(std::move(stop)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw QuilletDatabaseError::openFailed(path + ": " + std::strerror(errno));
    try {
        struct stat status{};
        if (::fstat(fd_, &status) != 0) failRead(path);
        fileSize_ = static_cast<std::uint64_t>(status.st_size);
        readHeader();
        const LogHeader log = readLogHeader();
        chooseLayout(log);
        readLog(log);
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
    if (!headerSound_) return;
    headerPageSize_ = size;
    headerReserved_ = header[20];
    freelistTrunk_ = bigEndian32(header + 32);
    freelistCount_ = bigEndian32(header + 36);
}

DatabaseFilePages::LogHeader DatabaseFilePages::readLogHeader() {
    LogHeader log;
    logFd_ = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (logFd_ < 0) return log;
    struct stat status{};
    if (::fstat(logFd_, &status) != 0) failRead(path_ + "-wal");
    logSize_ = static_cast<std::uint64_t>(status.st_size);
    if (logSize_ < logHeaderSize) return log;
    std::uint8_t header[logHeaderSize] = {};
    readAt(logFd_, 0, header, logHeaderSize);
    // The first frame's checksum runs on from the one the header stores.
    log.first = bigEndian32(header + 24);
    log.second = bigEndian32(header + 28);
    std::memcpy(log.salts, header + 16, 8);
    const std::uint32_t magic = bigEndian32(header);
    const bool magicSound = (magic & 0xfffffffe) == 0x377f0682;
    const std::uint32_t named = bigEndian32(header + 8);
    std::vector<std::uint8_t> frame, next;
    const auto checks = [&](bool bigEndian, const std::vector<std::uint8_t>& data, std::uint32_t first,
                            std::uint32_t second) {
        logChecksum(bigEndian, data.data(), 8, first, second);
        logChecksum(bigEndian, data.data() + frameHeaderSize, data.size() - frameHeaderSize, first, second);
        return first == bigEndian32(data.data() + 16) && second == bigEndian32(data.data() + 20);
    };
    // A header whose own checksum holds is as it was written, its version whatever it says.
    if (magicSound && isPageSize(named)) {
        std::uint32_t first = 0, second = 0;
        logChecksum(magic & 1, header, 24, first, second);
        if (first == log.first && second == log.second) {
            log.bigEndian = magic & 1;
            log.pageSize = named;
            log.sound = true;
            return log;
        }
        // The checksum it stores took the damage, and the rest is as written: the first frame
        // checks from the checksum of the rest. A log of one frame has no second to tell it by.
        frame.resize(frameHeaderSize + named);
        if (logSize_ >= logHeaderSize + frame.size()) {
            readAt(logFd_, logHeaderSize, frame.data(), frame.size());
            if (checks(magic & 1, frame, first, second)) {
                log.first = first;
                log.second = second;
                log.bigEndian = magic & 1;
                log.pageSize = named;
                log.sound = true;
                return log;
            }
        }
    }
    // A damaged header: the frames tell the byte order and page size they were written under, as
    // the first frame checks from the checksum the header stores under them alone; or, where that
    // checksum or the first frame took the damage, the second from the first.
    std::vector<std::uint32_t> sizes;
    if (isPageSize(named)) sizes.push_back(named);
    for (std::uint32_t size = smallestPage; size <= largestPage; size <<= 1)
        if (size != named) sizes.push_back(size);
    for (const bool fromSecond : {false, true}) {
        for (const bool bigEndian : {magicSound ? bool(magic & 1) : false, magicSound ? !(magic & 1) : true}) {
            for (const std::uint32_t size : sizes) {
                const std::uint64_t frameSize = frameHeaderSize + size;
                if (logSize_ < logHeaderSize + (fromSecond ? 2 : 1) * frameSize) continue;
                frame.resize(frameSize);
                readAt(logFd_, logHeaderSize, frame.data(), frame.size());
                if (!fromSecond) {
                    if (!checks(bigEndian, frame, log.first, log.second)) continue;
                    // The first frame of the log's own: its salts are the log's.
                    std::memcpy(log.salts, frame.data() + 8, 8);
                } else {
                    next.resize(frameSize);
                    readAt(logFd_, logHeaderSize + frameSize, next.data(), next.size());
                    if (!checks(bigEndian, next, bigEndian32(frame.data() + 16), bigEndian32(frame.data() + 20)))
                        continue;
                    // Salts a byte or two off the header's are the header's damaged; others are an
                    // older log's, whose frames a restart has not yet written over, and stay none
                    // of this one's.
                    int off = 0;
                    for (std::size_t i = 0; i < 8; ++i)
                        off += next[8 + i] != log.salts[i];
                    if (off <= 2) std::memcpy(log.salts, next.data() + 8, 8);
                }
                log.bigEndian = bigEndian;
                log.pageSize = size;
                log.sound = true;
                return log;
            }
        }
    }
    return log;
}

// The reserved bytes at the end of a page that its cells leave unused: a page's first cell is written
// against the end of its usable bytes, so the gap after the last cell's end is the reserved space
// where the page holds no long cell (whose share on the page depends on the usable size) and lost
// none of its cells since. 0 when the page tells nothing.
std::uint32_t DatabaseFilePages::gapAtEnd(const std::uint8_t* data, std::uint32_t size) {
    const auto page = BTreePage::parse(data, size, size, false);
    // An interior table page's cells hold no payload to place them by.
    if (!page || page->cellCount() == 0 || page->type() == BTreePage::Type::tableInterior) return 0;
    std::uint32_t end = 0;
    for (int c = 0; c < page->cellCount(); ++c) {
        const auto cell = page->cell(c);
        if (!cell || cell->payload.overflow != 0) return 0;
        const auto at = static_cast<std::uint32_t>(cell->payload.local - data);
        end = std::max(end, at + cell->payload.localSize);
    }
    const std::uint32_t gap = size - end;
    return gap < 256 && gap < size - 480 ? gap : 0;
}

void DatabaseFilePages::chooseLayout(const LogHeader& log) {
    struct Layout {
        std::uint32_t size;
        std::uint32_t reserved;
        // Which to take among layouts the pages read equally well under: the log's size (its
        // checksums hold), then the header's own values, then reserved space the pages' cells leave.
        int preference;
        std::uint64_t pages = 0;
    };
    // Blocks spread through the file, each read under every layout: under the file's own, its pages
    // start where each slot starts and their cells lie within the slot's usable bytes.
    const std::uint64_t blockCount = std::max<std::uint64_t>(1, (fileSize_ + largestPage - 1) / largestPage);
    std::vector<std::uint8_t> block(largestPage);
    const auto eachBlock = [&](const auto& use) {
        for (std::uint64_t i = 0; i < sampledBlocks && i < blockCount; ++i) {
            const std::uint64_t at = (blockCount * i / sampledBlocks) * largestPage;
            readAt(fd_, at, block.data(), block.size());
            use(at);
        }
    };

    std::vector<Layout> layouts;
    if (log.sound) layouts.push_back({log.pageSize, headerSound_ && headerPageSize_ == log.pageSize ? headerReserved_ : 0, 4});
    if (headerSound_) layouts.push_back({headerPageSize_, headerReserved_, 3});
    if (headerSound_ && headerReserved_ != 0) layouts.push_back({headerPageSize_, 0, 2});
    // Other tools reserve bytes at each page's end: for each size, the commonest few gaps the pages'
    // cells leave there are voted on too.
    std::vector<std::vector<std::uint32_t>> gaps;
    for (std::uint32_t size = smallestPage; size <= largestPage; size <<= 1)
        gaps.emplace_back(256, 0);
    eachBlock([&](std::uint64_t at) {
        std::size_t s = 0;
        for (std::uint32_t size = smallestPage; size <= largestPage; size <<= 1, ++s)
            for (std::uint32_t slot = 0; slot < largestPage && at + slot + size <= fileSize_; slot += size)
                ++gaps[s][gapAtEnd(block.data() + slot, size)];
    });
    std::size_t s = 0;
    for (std::uint32_t size = smallestPage; size <= largestPage; size <<= 1, ++s) {
        layouts.push_back({size, 0, 0});
        gaps[s][0] = 0;
        for (int taken = 0; taken < 3; ++taken) {
            const auto most = std::max_element(gaps[s].begin(), gaps[s].end());
            if (*most == 0) break;
            layouts.push_back({size, static_cast<std::uint32_t>(most - gaps[s].begin()), 1});
            *most = 0;
        }
    }

    eachBlock([&](std::uint64_t at) {
        for (Layout& layout : layouts) {
            for (std::uint32_t slot = 0; slot < largestPage && at + slot + layout.size <= fileSize_; slot += layout.size) {
                const auto page = BTreePage::parse(block.data() + slot, layout.size, layout.size - layout.reserved,
                                                   at + slot == 0);
                if (!page || page->cellCount() == 0) continue;
                bool whole = true;
                for (int c = 0; c < page->cellCount() && whole; ++c)
                    whole = page->cell(c).has_value();
                if (whole) ++layout.pages;
            }
        }
    });
    const auto best = std::max_element(layouts.begin(), layouts.end(), [](const Layout& a, const Layout& b) {
        if (a.pages != b.pages) return a.pages < b.pages;
        if (a.preference != b.preference) return a.preference < b.preference;
        return a.size < b.size;
    });
    if (best->pages == 0 && best->preference < 2) {
        // No page reads as a database's under any size, and neither the header nor the log names one.
        pageCount_ = 0;
        return;
    }
    pageSize_ = best->size;
    reserved_ = best->reserved;
    // The file's own size, whatever its header counts: a count beyond it is damage (SQLite too then
    // takes the file's size), and pages past a smaller one still hold rows.
    pageCount_ = static_cast<PageNumber>(std::min<std::uint64_t>(fileSize_ / pageSize_, 0xffffffffu));
}

void DatabaseFilePages::readLog(const LogHeader& log) {
    if (!log.sound || log.pageSize != pageSize_) return;
    const std::uint32_t size = log.pageSize;
    std::uint32_t first = log.first, second = log.second;
    std::vector<std::uint8_t> frame(frameHeaderSize + size);
    // The frames that count since the last commit, and those that failed since the last commit that
    // counts: both wait for a commit after them.
    std::unordered_map<PageNumber, Frame> pending;
    std::vector<LostFrame> failed;
    // Of those failed, the ones written since the log last restarted: the transaction they were part
    // of may have committed, its commit frame the damaged one.
    std::vector<LostFrame> failedSinceRestart;
    // The frame before was written since the log last restarted (the log's header counts as one).
    bool afterCurrent = true;
    std::optional<PageNumber> committedCount;
    std::uint64_t order = 0;
    // Whether a frame that fails was written since the restart, by what its salts still show: this
    // log's (or a byte away from them, or zeroed), or an older log's, a few restarts behind; other
    // bytes are this log's damaged where they follow a frame of its own.
    const auto sinceRestart = [&](const std::uint8_t* salts, bool summed) {
        int off = 0;
        bool zeroed = true;
        for (std::size_t i = 0; i < 8; ++i) {
            off += salts[i] != log.salts[i];
            zeroed = zeroed && salts[i] == 0;
        }
        const std::uint32_t behind = bigEndian32(log.salts) - bigEndian32(salts);
        const bool older = behind > 0 && behind <= restartsBehind;
        return off <= 1 || zeroed || (afterCurrent && (summed || !older));
    };
    std::uint64_t at = logHeaderSize;
    for (; at + frame.size() <= logSize_; at += frame.size()) {
        if (++order % 256 == 0 && stop_.stop_requested()) throw DatabaseRecovery::Stopped();
        readAt(logFd_, at, frame.data(), frame.size());
        const PageNumber page = bigEndian32(frame.data());
        std::uint32_t a = first, b = second;
        logChecksum(log.bigEndian, frame.data(), 8, a, b);
        logChecksum(log.bigEndian, frame.data() + frameHeaderSize, size, a, b);
        // The next frame's checksum runs on from the one this frame stores, whether or not this one's
        // content bears it out: one damaged frame breaks no other. Frames a log restarted over
        // left behind carry other salts, and never count.
        first = bigEndian32(frame.data() + 16);
        second = bigEndian32(frame.data() + 20);
        const bool salted = std::memcmp(frame.data() + 8, log.salts, 8) == 0;
        const bool summed = a == first && b == second;
        if (page == 0 || !salted || !summed) {
            failed.push_back({order, page, at + frameHeaderSize});
            afterCurrent = sinceRestart(frame.data() + 8, summed);
            if (afterCurrent) failedSinceRestart.push_back(failed.back());
            continue;
        }
        afterCurrent = true;
        pending[page] = {at + frameHeaderSize, order};
        if (const std::uint32_t committedSize = bigEndian32(frame.data() + 4); committedSize > 0) {
            for (const auto& [number, written] : pending)
                logged_[number] = written;
            pending.clear();
            lost_.insert(lost_.end(), failed.begin(), failed.end());
            failed.clear();
            failedSinceRestart.clear();
            committedCount = committedSize;
            lastCommit_ = order;
        }
    }
    // A log that ends inside a frame of its own was cut short while it was written, or after: that
    // frame may have been its last commit's. Its page is known where its header's first bytes are.
    if (const std::uint64_t held = logSize_ - std::min(at, logSize_); held > 0) {
        readAt(logFd_, at, frame.data(), frame.size());
        if (held < 16 ? afterCurrent : sinceRestart(frame.data() + 8, false))
            failedSinceRestart.push_back({++order, held >= 4 ? bigEndian32(frame.data()) : 0, at + frameHeaderSize});
    }
    // The log's last transaction with no sound commit after it: its own commit may be the frame the
    // damage took or the log's end cut, so every page it wrote may be newer than the file holds.
    // Its frames that check out count as lost too, and none of them is read as the page.
    if (!failedSinceRestart.empty() || !pending.empty()) {
        // Every frame of it checks and none commits: its commit frame never reached the log (cut
        // short before it, or its slot holding an older log's frame), and may have written any page.
        if (failedSinceRestart.empty()) failedSinceRestart.push_back({++order, 0, logSize_});
        for (const auto& [number, written] : pending)
            failedSinceRestart.push_back({written.order, number, written.offset});
        std::sort(failedSinceRestart.begin(), failedSinceRestart.end(),
                  [](const LostFrame& x, const LostFrame& y) { return x.order < y.order; });
        lost_.insert(lost_.end(), failedSinceRestart.begin(), failedSinceRestart.end());
    }
    for (const LostFrame& lost : lost_)
        namedByLost_.insert(lost.page);
    if (committedCount) {
        // A commit grows the file only by pages it wrote to the log, one after another past the
        // file's end (a lost frame's among them, also one whose page number its damage changed): a
        // size or a page beyond them is damage, and sizes nothing.
        auto unplaced = std::count_if(lost_.begin(), lost_.end(),
                                      [&](const LostFrame& lost) { return lost.page == 0 || lost.page > *committedCount; });
        PageNumber held = pageCount_;
        while (held < *committedCount) {
            if (!logged_.contains(held + 1) && !namedByLost_.contains(held + 1)) {
                if (unplaced == 0) break;
                --unplaced;
            }
            ++held;
        }
        pageCount_ = std::min(*committedCount, held);
    }
    // Pages a commit cut the file below are gone.
    std::erase_if(logged_, [&](const auto& entry) { return entry.first > pageCount_; });
    std::erase_if(namedByLost_, [&](PageNumber page) { return page == 0 || page > pageCount_; });
    for (const LostFrame& lost : lost_)
        if (namedByLost_.contains(lost.page) && versionOf(lost.page) < lost.order) {
            stale_.insert(lost.page);
            if (lost.order < lastCommit_) staleBeforeLastCommit_.insert(lost.page);
        }
    // The free list as the log's own first page names it; one that may be older than the last
    // commit is known from the trees alone.
    if (const auto logged = logged_.find(1); logged != logged_.end() && !stale(1)) {
        std::uint8_t current[headerSize] = {};
        readAt(logFd_, logged->second.offset, current, headerSize);
        if (std::memcmp(current, "SQLite format 3", 16) == 0) {
            headerSound_ = true;
            freelistTrunk_ = bigEndian32(current + 32);
            freelistCount_ = bigEndian32(current + 36);
        }
    }
}

std::uint64_t DatabaseFilePages::versionOf(PageNumber number) const {
    const auto logged = logged_.find(number);
    return logged == logged_.end() ? 0 : logged->second.order;
}

void DatabaseFilePages::readLost(const LostFrame& frame, std::uint8_t* out) const {
    readAt(logFd_, frame.offset, out, pageSize_);
}

bool DatabaseFilePages::read(PageNumber number, std::uint8_t* out) const {
    if (number == 0 || number > pageCount_) return false;
    ++pagesRead_;
    if (const auto logged = logged_.find(number); logged != logged_.end()) {
        readAt(logFd_, logged->second.offset, out, pageSize_);
        return true;
    }
    const std::uint64_t offset = std::uint64_t(number - 1) * pageSize_;
    readAt(fd_, offset, out, pageSize_);
    return offset + pageSize_ <= fileSize_;
}

void DatabaseFilePages::readRun(PageNumber first, PageNumber count, std::uint8_t* out) const {
    pagesRead_ += count;
    readAt(fd_, std::uint64_t(first - 1) * pageSize_, out, std::size_t(count) * pageSize_);
    if (logged_.empty()) return;
    for (PageNumber i = 0; i < count; ++i)
        if (const auto logged = logged_.find(first + i); logged != logged_.end())
            readAt(logFd_, logged->second.offset, out + std::size_t(i) * pageSize_, pageSize_);
}

} // namespace quillet
