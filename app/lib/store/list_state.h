#pragma once

#include <optional>
#include <string>
#include <quillet/enums.h>

namespace quillet::app {

// Which items the main list shows.
struct ListState {
    PillFilter activeFilter = PillFilter::today;
    std::optional<std::string> activeGoalId;
    GoalSubFilter goalSubFilter = GoalSubFilter::all;
    std::string searchQuery; // passed to the query untrimmed
    bool showDone = false;   // nothing sets it

    friend bool operator==(const ListState&, const ListState&) = default;
};

} // namespace quillet::app
