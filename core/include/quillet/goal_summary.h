#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillet {

// A goal as an item carries it.
struct GoalSummary {
    std::string id{}; // the goal's identifier
    std::string title{};
    std::int64_t paletteIdx = 0; // index into the goal accents
    std::string colorHex{};      // stored colour, "#RRGGBB"

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const GoalSummary& a, const GoalSummary& b);
};

} // namespace quillet

template <> struct std::hash<quillet::GoalSummary> {
    std::size_t operator()(const quillet::GoalSummary& v) const;
};
