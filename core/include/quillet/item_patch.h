#pragma once

// A partial update of an item: every field starts "left alone", so a caller names only what it
// changes, e.g. ItemPatch{.status = ItemStatus::done} or
// ItemPatch{.targetDate = PatchField<std::string>::null()}.

#include <optional>
#include <string>
#include <vector>

#include "quillet/enums.h"
#include "quillet/patch_field.h"

namespace quillet {

struct ItemPatch {
    std::optional<ItemKind> kind{};
    std::optional<std::string> title{};
    std::optional<std::string> bodyMd{};
    // Also decides completed_at unless completedAt is given.
    std::optional<ItemStatus> status{};
    std::optional<ItemPriority> priority{};
    PatchField<std::string> targetDate{};
    PatchField<std::string> targetTime{};
    std::optional<bool> isPinned{};
    std::optional<std::string> createdAt{};
    PatchField<std::string> completedAt{};
    // The item's complete set of goal links; an empty list removes them all.
    std::optional<std::vector<std::string>> goalIds{};
    // The item's complete set of people links by person id; an empty list removes them all.
    std::optional<std::vector<std::string>> peopleIds{};

    friend bool operator==(const ItemPatch&, const ItemPatch&) = default;
};

} // namespace quillet
