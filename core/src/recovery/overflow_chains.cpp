#include "overflow_chains.h"

#include <algorithm>
#include <limits>

#include "byte_order.h"
#include "database_file_pages.h"
#include "quillet/database_recovery.h"

namespace quillet {

namespace {

constexpr std::uint32_t held = std::numeric_limits<std::uint32_t>::max();
// What is set aside for a payload before its chain is read.
constexpr std::uint64_t longestReserve = std::uint64_t(1) << 20;

} // namespace

OverflowChains::OverflowChains(const DatabaseFilePages& pages, std::stop_token stop)
    : pages_(pages), stop_(std::move(stop)) {}

void OverflowChains::broke(std::uint32_t reach) {
    for (std::size_t i = 0; i < path_.size(); ++i) {
        std::uint32_t& known = known_[path_[i]];
        if (known == held) continue;
        const std::uint64_t fromHere = std::uint64_t(path_.size() - i) + reach;
        known = static_cast<std::uint32_t>(std::min<std::uint64_t>(fromHere + 1, held - 1));
    }
}

bool OverflowChains::read(const BTreePage::Payload& payload, std::string& out, std::vector<std::uint32_t>& chain) {
    out.assign(reinterpret_cast<const char*>(payload.local), payload.localSize);
    std::uint64_t remaining = payload.size - payload.localSize;
    if (remaining == 0) return true;
    const std::uint32_t each = pages_.usableSize() - 4;
    const auto pagesFor = [&](std::uint64_t bytes) { return (bytes + each - 1) / each; };
    // More than the file's pages hold: a damaged size.
    if (pagesFor(remaining) > pages_.pageCount()) return false;
    if (known_.empty()) {
        known_.assign(std::size_t(pages_.pageCount()) + 1, 0);
        visited_.assign(std::size_t(pages_.pageCount()) + 1, 0);
    }
    if (++chainNumber_ == 0) {
        std::fill(visited_.begin(), visited_.end(), 0);
        chainNumber_ = 1;
    }
    path_.clear();
    std::vector<std::uint8_t> page(pages_.pageSize());
    // Bounded: the size is not yet borne out by the chain.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(payload.size, longestReserve)));
    for (std::uint32_t next = payload.overflow; remaining > 0;) {
        if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
        if (next < 2 || next > pages_.pageCount() || next == pages_.lockBytePage()) {
            broke(0);
            return false;
        }
        const std::uint32_t known = known_[next];
        // Another chain's page, or one from which every chain breaks sooner than this one needs.
        if (known == held || (known > 0 && pagesFor(remaining) > known - 1)) {
            broke(known == held ? 0 : known - 1);
            return false;
        }
        if (visited_[next] == chainNumber_) {
            broke(0);
            return false;
        }
        visited_[next] = chainNumber_;
        // An overflow page starts with the next one's number, whose first byte is 0 in any file of
        // fewer than 2^24 pages; a b-tree page starts with its type.
        if (!pages_.read(next, page.data()) || (page[0] != 0 && pages_.pageCount() < (1u << 24))) {
            broke(0);
            return false;
        }
        path_.push_back(next);
        const std::uint64_t take = std::min<std::uint64_t>(remaining, each);
        out.append(reinterpret_cast<const char*>(page.data() + 4), static_cast<std::size_t>(take));
        remaining -= take;
        next = byteOrder::bigEndian32(page.data());
    }
    for (const std::uint32_t number : path_) {
        known_[number] = held;
        chain.push_back(number);
    }
    return true;
}

} // namespace quillet
