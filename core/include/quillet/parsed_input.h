#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillet/enums.h"
#include "quillet/goal_match.h"

namespace quillet {

// What the capture parser makes of one typed line. A default-built value is the parser's preset
// for a blank line.
struct ParsedInput {
    std::string rawText{}; // the line, trimmed of whitespace and newlines
    std::string title{};
    ItemKind kind = ItemKind::note;
    bool kindExplicit = false; // a leading kind prefix decided `kind`
    ItemStatus status = ItemStatus::todo;
    ItemPriority priority = ItemPriority::normal;
    std::optional<std::string> targetDate{}; // "yyyy-MM-dd"
    std::optional<std::string> targetTime{}; // "HH:mm"
    std::vector<GoalMatch> goals{};          // context goal first, then detected ones
    std::vector<std::string> people{};       // names in the order found
    std::optional<std::string> category{};   // lower-cased name

    // All eleven fields in order; texts under canonical equivalence.
    friend bool operator==(const ParsedInput& a, const ParsedInput& b);
};

} // namespace quillet
