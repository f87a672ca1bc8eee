#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quillet {

// One command of the editor's slash popup. Identified by `id`.
struct SlashCommandItem {
    std::string id;
    std::string label;
    std::string description;
    std::string colorHex;
    // True for commands that set a property of the item (priority, state, pin, kind, archive),
    // false for those that insert content.
    bool isMetaTag = false;

    // Texts compare under canonical equivalence.
    friend bool operator==(const SlashCommandItem& a, const SlashCommandItem& b);
};

} // namespace quillet

template <> struct std::hash<quillet::SlashCommandItem> {
    std::size_t operator()(const quillet::SlashCommandItem& item) const;
};
