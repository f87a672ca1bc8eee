#pragma once

#include <QString>
#include <optional>
#include <vector>
#include <quillet/clock.h>
#include <quillet/parse_context.h>
#include <quillet/records.h>

namespace quillet::app {

// Values the store derives from its fields, as pure functions.
struct DerivedValues {
    DerivedValues() = delete;

    // Mode exactly "client" and a host that is not blank (whitespace and newlines trimmed).
    static bool isSyncConfigured(const QString& syncMode, const QString& hostURL);
    // The first loaded goal with that id; none without an id or when no loaded goal has it.
    static const Goal* activeGoal(const std::vector<Goal>& goals, const std::optional<std::string>& activeGoalId);
    // The goal's title, else "Search" for a query not blank after trimming spaces and tabs (not
    // newlines), else the filter's word.
    static QString headerSubTitle(const Goal* activeGoal, const QString& searchQuery, PillFilter filter);
    // What the capture parser gets: the lists, the open goal, today in the device's zone now and
    // the fixed day-part times.
    static ParseContext parseContext(const std::vector<Goal>& goals, const std::vector<Person>& people,
                                     const std::vector<Category>& categories,
                                     const std::optional<std::string>& activeGoalId, const Clock& clock);
};

} // namespace quillet::app
