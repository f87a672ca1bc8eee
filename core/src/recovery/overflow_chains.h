#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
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

    // The whole payload into `out`, following its chain, whose pages are added to `chain`; false
    // when the chain leaves the file, comes back to a page of its own, ends early, runs into a page
    // that is no overflow page or into one another chain holds. Throws DatabaseRecovery::Stopped on
    // a stop.
    bool read(const BTreePage::Payload& payload, std::string& out, std::vector<std::uint32_t>& chain);

private:
    // Marks the pages of the chain just followed: each reaches `reach` pages past the last.
    void broke(std::uint32_t reach);

    const DatabaseFilePages& pages_;
    std::stop_token stop_;
    // Per page, once a chain reached it: `held` when a chain read whole holds it, else one more
    // than the pages a chain entering it can read before it breaks; 0 when no chain reached it.
    std::vector<std::uint32_t> known_;
    // Per page, the chain that last read it, to tell a chain that comes back to itself.
    std::vector<std::uint32_t> visited_;
    std::uint32_t chainNumber_ = 0;
    // The pages of the chain being followed.
    std::vector<std::uint32_t> path_;
};

} // namespace quillet
