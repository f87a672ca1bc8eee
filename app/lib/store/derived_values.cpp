/*
 * Works out small values from the store's fields without keeping any state: whether sync is set
 * up, which goal is open, the header's words and the capture parser's input.
 */
#include "store/derived_values.h"

#include <quillet/ids.h>
#include <quillet/text.h>

namespace quillet::app {

bool DerivedValues::isSyncConfigured(const QString& syncMode, const QString& hostURL) {
    return syncMode == QLatin1String("client") && !text::trimmedView(hostURL.toStdString()).empty();
}

const Goal* DerivedValues::activeGoal(const std::vector<Goal>& goals, const std::optional<std::string>& activeGoalId) {
    // The result points into `goals`, so it holds only until that vector changes.
    if (!activeGoalId) return nullptr;
    for (const Goal& goal : goals)
        if (goal.id == *activeGoalId) return &goal;
    return nullptr;
}

QString DerivedValues::headerSubTitle(const Goal* activeGoal, const QString& searchQuery, PillFilter filter) {
    // An open goal wins over a search, and a search over the filter.
    if (activeGoal) return QString::fromStdString(activeGoal->title);
    if (!text::trimWhitespace(searchQuery.toStdString()).empty()) return QStringLiteral("Search");
    // Without a default case the compiler can warn when a new filter has no word. The empty text
    // below is for a value outside the enum.
    switch (filter) {
    case PillFilter::today: return QStringLiteral("Today");
    case PillFilter::all: return QStringLiteral("All");
    case PillFilter::task: return QStringLiteral("Tasks");
    case PillFilter::note: return QStringLiteral("Notes");
    case PillFilter::waiting: return QStringLiteral("Waiting");
    case PillFilter::done: return QStringLiteral("Done");
    case PillFilter::archived: return QStringLiteral("Archive");
    }
    return {};
}

ParseContext DerivedValues::parseContext(const std::vector<Goal>& goals, const std::vector<Person>& people,
                                         const std::vector<Category>& categories,
                                         const std::optional<std::string>& activeGoalId, const Clock& clock) {
    // The clock is read at this call, so a context kept past midnight still carries the old day.
    return ParseContext{
        .goals = goals,
        .people = people,
        .categories = categories,
        .contextGoalId = activeGoalId,
        .todayISO = QuilletIDs::localTodayISO(clock.now(), *clock.timeZone()),
        .timeDefaults = {{"pagi", "09:00"}, {"siang", "13:00"}, {"sore", "16:00"}, {"malam", "20:00"}},
    };
}

} // namespace quillet::app
