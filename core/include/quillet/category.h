#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillet {

// A category (table `categories`).
struct Category {
    std::string id{};
    std::string name{};
    std::string colorHex{};
    std::vector<std::string> keywords{}; // words that make the capture parser pick the category

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const Category& a, const Category& b);
};

} // namespace quillet

template <> struct std::hash<quillet::Category> { std::size_t operator()(const quillet::Category& v) const; };
