#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quillet {

// A place named in an item's texts by a location token. No identity.
struct ItemLocation {
    std::string label{};  // the place's name as written in the token
    std::string target{}; // coordinates, an address or a link

    // The link that opens the place in the maps app: QuilletCanvasFormatter::appleMapsURL of
    // `label` and `target`. Defined with the map operations of the canvas formatter.
    std::optional<std::string> appleMapsURL() const;

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const ItemLocation& a, const ItemLocation& b);
};

} // namespace quillet

template <> struct std::hash<quillet::ItemLocation> {
    std::size_t operator()(const quillet::ItemLocation& v) const;
};
