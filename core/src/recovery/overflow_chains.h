#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "btree_page.h"

namespace quillet {

class DatabaseFilePages;

// Follows the chains of overflow pages that hold the rest of long cells, for one read of a file.
// In a sound file each overflow page belongs to one chain, so a page a chain read whole holds is
// no other chain's, and what a broken chain was found to reach is remembered: however many cells
// of a damaged or crafted file name the same pages, each page is read about once. A stop asked for
// ends the reading between any two pages.
class OverflowChains {
public:
    OverflowChains(const DatabaseFilePages& pages, std::stop_token stop);

    // The whole payload into `out`, following its chain, whose pages are added to `chain` and held;
    // false when the chain leaves the file, comes back to a page of its own, ends early or goes on
    // past the payload's end, runs into a page that is no overflow page or into one another chain
    // holds (but for the first page of a chain that is this one's tail: it then takes that chain's
    // pages, see tookFrom()), or begins on the first page of a chain read whole before (see
    // contested()). Throws DatabaseRecovery::Stopped on a stop.
    bool read(const BTreePage::Payload& payload, std::string& out, std::vector<std::uint32_t>& chain);
    // Lets go of the pages of a chain read whole whose record then did not read: they are left to
    // the row whose chain they are.
    void release(const std::vector<std::uint32_t>& chain);
    // The first page of the chain the last whole read took over, 0 for none. A true chain's first
    // page is named by a cell only: a chain read earlier that starts on a page this one reached as
    // a later page, and ends where it does, was a damaged cell's, and gives its pages up.
    std::uint32_t tookFrom() const { return tookFrom_; }
    // The first page of a chain read whole before, as long as the last read needed, on which that read
    // began: two cells claim the chain, and one of them is damaged. 0 for none.
    std::uint32_t contested() const { return contested_; }
    // The whole payload into `out` and the pages of its chain into `chain`, following the chain from
    // its first page as far as the payload needs, whoever holds its pages, and holding none: for
    // weighing the claims on a contested chain. False where the chain does not read that far.
    bool follow(const BTreePage::Payload& payload, std::string& out, std::vector<std::uint32_t>& chain);

private:
    // Lets go of the pages of the chain just followed, noting that each reaches `reach` pages past
    // its last.
    void broke(std::uint32_t reach);

    const DatabaseFilePages& pages_;
    std::stop_token stop_;
    // Per page: a chain read whole holds it, or the chain being followed went through it. A bit a
    // page, made at the first chain.
    std::vector<bool> held_;
    // The pages broken chains went through: how many pages a chain entering one can read before it
    // breaks.
    std::unordered_map<std::uint32_t, std::uint32_t> reach_;
    // The pages of chains that went on past their payload: how many pages a chain entering one must
    // need, at the least, to end where its chain does.
    std::unordered_map<std::uint32_t, std::uint32_t> longer_;
    // The first pages of the chains read whole, and how many pages each has.
    std::unordered_map<std::uint32_t, std::uint32_t> firsts_;
    std::uint32_t tookFrom_ = 0;
    std::uint32_t contested_ = 0;
    // The pages of the chain being followed.
    std::vector<std::uint32_t> path_;
    // One page's bytes.
    std::vector<std::uint8_t> page_;
};

} // namespace quillet
