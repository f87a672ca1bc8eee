#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillet {

// One goal the capture parser found for a line. Identified by `id`.
struct GoalMatch {
    std::string id{};
    std::string title{};
    std::int64_t paletteIdx = 0;
    std::string colorHex{};
    std::string source{}; // "context" or "detected"

    // All five fields; texts under canonical equivalence.
    friend bool operator==(const GoalMatch& a, const GoalMatch& b);
};

} // namespace quillet

template <> struct std::hash<quillet::GoalMatch> {
    std::size_t operator()(const quillet::GoalMatch& v) const;
};
