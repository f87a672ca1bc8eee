#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillet {

// A goal with the counters the goal list fills in (table `goals`).
struct Goal {
    std::string id{};
    std::string title{};
    std::string descriptionMd{}; // Markdown
    std::int64_t paletteIdx = 0;
    std::string colorHex{};
    std::vector<std::string> keywords{}; // words that make the capture parser detect the goal
    std::string status{};                // "active", "paused" or "archived"
    std::int64_t sortOrder = 0;
    std::int64_t openTasks = 0;
    std::int64_t waitingTasks = 0;
    std::int64_t doneTasks = 0;
    std::int64_t noteCount = 0;

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const Goal& a, const Goal& b);
};

} // namespace quillet

template <> struct std::hash<quillet::Goal> { std::size_t operator()(const quillet::Goal& v) const; };
