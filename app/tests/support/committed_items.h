#pragma once

#include <cstddef>

namespace quillet::app {
class AppStore;
}

namespace quillet::app::testing {

// The live items another connection finds in the store's database: only what is committed, where
// the store's own connection also sees the transaction it has open.
std::size_t committedLiveItems(const AppStore& store);

} // namespace quillet::app::testing
