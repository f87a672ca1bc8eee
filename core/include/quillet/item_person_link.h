#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quillet {

// A person as an item carries it.
struct ItemPersonLink {
    std::string id{}; // the PERSON's identifier, not the link row's
    std::string name{};
    std::string role{}; // "pic", "mentioned" or "waiting_on"
    std::string phone{};
    std::string org{};

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const ItemPersonLink& a, const ItemPersonLink& b);
};

} // namespace quillet

template <> struct std::hash<quillet::ItemPersonLink> {
    std::size_t operator()(const quillet::ItemPersonLink& v) const;
};
