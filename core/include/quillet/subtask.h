#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quillet {

// A subtask of an item (table `subtasks`).
struct Subtask {
    std::string id{};
    std::string itemId{};
    std::string title{};
    bool isDone = false;
    std::int64_t sortOrder = 0;

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const Subtask& a, const Subtask& b);
};

} // namespace quillet

template <> struct std::hash<quillet::Subtask> { std::size_t operator()(const quillet::Subtask& v) const; };
