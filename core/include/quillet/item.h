#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

#include "quillet/attachment.h"
#include "quillet/enums.h"
#include "quillet/goal_summary.h"
#include "quillet/item_location.h"
#include "quillet/item_person_link.h"
#include "quillet/subtask.h"

namespace quillet {

// A task or note with everything the screens show about it (table `items` plus its links).
// Build with designated initializers; the optional fields may be left out.
struct Item {
    std::string id{};
    ItemKind kind = ItemKind::task;
    std::string title{};
    std::string rawText{}; // the line as captured
    std::string bodyMd{};  // canvas markup
    ItemStatus status = ItemStatus::todo;
    ItemPriority priority = ItemPriority::normal;
    std::optional<std::string> targetDate{}; // "yyyy-MM-dd"
    std::optional<std::string> targetTime{}; // "HH:mm"
    std::optional<std::string> categoryId{};
    std::optional<std::string> categoryName{}; // only while the category is live
    bool isPinned = false;
    std::optional<std::string> completedAt{};
    std::string workspaceRel{}; // set only by records pulled from the server
    std::string createdAt{};
    std::string updatedAt{};
    std::int64_t serverSeq = 0;
    std::vector<GoalSummary> goals{};
    std::vector<ItemPersonLink> people{};
    std::vector<Subtask> subtasks{};
    std::vector<Attachment> attachments{};
    std::vector<ItemLocation> locations{};
    std::vector<std::string> links{};

    std::int64_t subtasksDone() const;
    std::int64_t subtasksTotal() const { return static_cast<std::int64_t>(subtasks.size()); }
    std::int64_t attachmentCount() const { return static_cast<std::int64_t>(attachments.size()); }

    // The day the item belongs to: the first 10 characters of a non-empty `targetDate`, else the
    // local day of `createdAt` in `timeZone` (the device's zone now), else `createdAt` cut to 10
    // characters ("" when it is empty).
    std::string effectiveDateISO(const icu::TimeZone& timeZone) const;

    // Field by field; texts under canonical equivalence, lists element by element in order.
    friend bool operator==(const Item& a, const Item& b);
};

} // namespace quillet

template <> struct std::hash<quillet::Item> { std::size_t operator()(const quillet::Item& v) const; };
