#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillet/category.h"
#include "quillet/goal.h"
#include "quillet/person.h"

namespace quillet {

// What the caller tells the capture parser about the user's data and about today.
struct ParseContext {
    std::vector<Goal> goals{};                  // in the caller's order
    std::vector<Person> people{};               // in the caller's order
    std::vector<Category> categories{};         // in the caller's order
    std::optional<std::string> contextGoalId{}; // the goal the user is looking at
    std::string todayISO{};                     // "yyyy-MM-dd" in the device's zone
    // Day-part word to "HH:mm": "pagi", "siang", "sore", "malam".
    std::map<std::string, std::string> timeDefaults{};
};

} // namespace quillet
