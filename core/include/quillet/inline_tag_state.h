#pragma once

// The item fields implied by the tag, goal and person tokens of a body.

#include "quillet/enums.h"

#include <optional>
#include <string>
#include <vector>

namespace quillet {

struct InlineTagState {
    std::optional<ItemStatus> status{};     // set by the last status word
    std::optional<ItemPriority> priority{}; // set by the last priority word
    std::optional<ItemKind> kind{};         // set by the last kind word
    bool isPinned = false;                  // any "pin" tag
    std::vector<std::string> goalIds{};     // first-seen order, no repeats
    std::vector<std::string> personIds{};   // first-seen order, no repeats

    // Lists compare element by element, in order; texts by canonical equivalence.
    friend bool operator==(const InlineTagState& a, const InlineTagState& b);
};

} // namespace quillet
