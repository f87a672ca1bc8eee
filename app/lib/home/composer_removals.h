#pragma once

#include <set>
#include <string>

namespace quillet::app {

// What the user took out of the coming capture by tapping chips.
struct ComposerRemovals {
    std::set<std::string> goals;  // goal ids
    std::set<std::string> people; // names as shown and lower-cased
    bool category = false;
    bool date = false; // date and time together
    bool status = false;
    bool priority = false;

    friend bool operator==(const ComposerRemovals&, const ComposerRemovals&) = default;
};

} // namespace quillet::app
