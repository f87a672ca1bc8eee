#include "overflow_chains.h"

#include <algorithm>

#include "byte_order.h"
#include "database_file_pages.h"
#include "quillet/database_recovery.h"

namespace quillet {

namespace {

// What is set aside for a payload before its chain is read.
constexpr std::uint64_t longestReserve = std::uint64_t(1) << 20;

} // namespace

OverflowChains::OverflowChains(const DatabaseFilePages& pages, std::stop_token stop)
    : pages_(pages), stop_(std::move(stop)) {}

void OverflowChains::broke(std::uint32_t reach) {
    for (std::size_t i = 0; i < path_.size(); ++i) {
        held_[path_[i]] = false;
        const std::uint64_t fromHere = std::uint64_t(path_.size() - i) + reach;
        reach_[path_[i]] = static_cast<std::uint32_t>(std::min<std::uint64_t>(fromHere, pages_.pageCount()));
    }
}

bool OverflowChains::read(const BTreePage::Payload& payload, std::string& out, std::vector<std::uint32_t>& chain) {
    tookFrom_ = 0;
    contested_ = 0;
    out.assign(reinterpret_cast<const char*>(payload.local), payload.localSize);
    std::uint64_t remaining = payload.size - payload.localSize;
    if (remaining == 0) return true;
    const std::uint32_t each = pages_.usableSize() - 4;
    const auto pagesFor = [&](std::uint64_t bytes) { return (bytes + each - 1) / each; };
    // More than the file's pages hold: a damaged size.
    if (pagesFor(remaining) > pages_.pageCount()) return false;
    if (held_.empty()) {
        held_.assign(std::size_t(pages_.pageCount()) + 1, false);
        page_.resize(pages_.pageSize());
    }
    path_.clear();
    // Bounded: the size is not yet borne out by the chain.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(payload.size, longestReserve)));
    std::uint32_t next = payload.overflow;
    // The pages left of a chain read earlier that this one goes on through.
    std::uint64_t through = 0;
    std::size_t takenAt = 0;
    // Breaks the chain; the pages of the one it went through stay that one's.
    const auto lose = [&](std::uint32_t reach) {
        const std::size_t theirs = tookFrom_ != 0 ? takenAt : path_.size();
        broke(reach);
        for (std::size_t i = theirs; i < path_.size(); ++i)
            held_[path_[i]] = true;
        tookFrom_ = 0;
        return false;
    };
    // The first page of a chain another cell read whole, as long as this one needs: which of the two
    // is damaged, the pages alone do not tell.
    if (next >= 2 && next <= pages_.pageCount() && held_[next]) {
        if (const auto first = firsts_.find(next); first != firsts_.end() && first->second == pagesFor(remaining)) {
            contested_ = next;
            return false;
        }
    }
    while (remaining > 0) {
        if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
        if (next >= 2 && next <= pages_.pageCount() && held_[next] && through == 0 && !path_.empty()) {
            // Reached as a later page, the first page of a chain that needs as many pages as this
            // one still does: that chain is this one's tail, entered by a damaged pointer.
            if (const auto first = firsts_.find(next);
                first != firsts_.end() && first->second == pagesFor(remaining)) {
                tookFrom_ = next;
                through = first->second;
                takenAt = path_.size();
            }
        }
        // Held: another chain's page, or one of this chain's own, which then loops.
        if (next < 2 || next > pages_.pageCount() || next == pages_.lockBytePage() ||
            (held_[next] && through == 0))
            return lose(0);
        // A page from which every chain breaks sooner than this one needs.
        if (const auto known = reach_.find(next);
            known != reach_.end() && pagesFor(remaining) > known->second)
            return lose(known->second);
        // A page from which the chain goes on further than this one needs.
        if (const auto known = longer_.find(next);
            known != longer_.end() && pagesFor(remaining) < known->second)
            return lose(0);
        // An overflow page starts with the next one's number, whose first byte is 0 in any file of
        // fewer than 2^24 pages; a b-tree page starts with its type.
        if (!pages_.read(next, page_.data()) || (page_[0] != 0 && pages_.pageCount() < (1u << 24)))
            return lose(0);
        held_[next] = true;
        path_.push_back(next);
        if (through > 0) --through;
        const std::uint64_t take = std::min<std::uint64_t>(remaining, each);
        out.append(reinterpret_cast<const char*>(page_.data() + 4), static_cast<std::size_t>(take));
        remaining -= take;
        next = byteOrder::bigEndian32(page_.data());
    }
    // A chain ends where its payload does: one that goes on past it is another row's, entered
    // part way, and is left whole to that row.
    if (next != 0) {
        for (std::size_t i = 0; i < (tookFrom_ != 0 ? takenAt : path_.size()); ++i) {
            held_[path_[i]] = false;
            std::uint32_t& fewest = longer_[path_[i]];
            fewest = std::max(fewest, static_cast<std::uint32_t>(path_.size() - i + 1));
        }
        tookFrom_ = 0;
        return false;
    }
    if (tookFrom_ != 0) firsts_.erase(tookFrom_);
    firsts_[path_.front()] = static_cast<std::uint32_t>(path_.size());
    chain.insert(chain.end(), path_.begin(), path_.end());
    return true;
}

bool OverflowChains::follow(const BTreePage::Payload& payload, std::string& out, std::vector<std::uint32_t>& chain) {
    out.assign(reinterpret_cast<const char*>(payload.local), payload.localSize);
    std::uint64_t remaining = payload.size - payload.localSize;
    const std::uint32_t each = pages_.usableSize() - 4;
    if ((remaining + each - 1) / each > pages_.pageCount()) return false;
    page_.resize(pages_.pageSize());
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(payload.size, longestReserve)));
    for (std::uint32_t next = payload.overflow; remaining > 0;) {
        if (stop_.stop_requested()) throw DatabaseRecovery::Stopped();
        // No further than the payload needs: a chain that comes back to itself ends there.
        if (next < 2 || next > pages_.pageCount() || next == pages_.lockBytePage() || !pages_.read(next, page_.data()) ||
            (page_[0] != 0 && pages_.pageCount() < (1u << 24)))
            return false;
        chain.push_back(next);
        const std::uint64_t take = std::min<std::uint64_t>(remaining, each);
        out.append(reinterpret_cast<const char*>(page_.data() + 4), static_cast<std::size_t>(take));
        remaining -= take;
        next = byteOrder::bigEndian32(page_.data());
    }
    return true;
}

void OverflowChains::release(const std::vector<std::uint32_t>& chain) {
    if (!chain.empty()) firsts_.erase(chain.front());
    for (const std::uint32_t page : chain)
        if (page < held_.size()) held_[page] = false;
}

} // namespace quillet
