/*
 * Works out which values of an item need a chip because the body has no token for them. One pass
 * over the body's tokens collects tag commands, goal ids and person ids; the item's fields and
 * links are then checked against these sets in display order. Each chip carries the action for it
 * and, for goals and people, the id to act on.
 */
#include "editor/canvas_header_chip.h"

#include "store/conversions.h"
#include "theme/theme.h"

#include <set>
#include <string>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

// The header chip list model hands these names to QML as its action role, so renaming one also
// changes what QML has to compare with. A value outside the enum gives an empty string.
QString chipActionText(CanvasHeaderChip::Action action) {
    switch (action) {
    case CanvasHeaderChip::Action::clearPriority: return QStringLiteral("clearPriority");
    case CanvasHeaderChip::Action::clearStatus: return QStringLiteral("clearStatus");
    case CanvasHeaderChip::Action::unpin: return QStringLiteral("unpin");
    case CanvasHeaderChip::Action::unlinkGoal: return QStringLiteral("unlinkGoal");
    case CanvasHeaderChip::Action::person: return QStringLiteral("person");
    }
    return {};
}

std::vector<CanvasHeaderChip> canvasHeaderChips(const Item& item, std::string_view body) {
    std::set<std::string> tags, goals, people;
    for (const CanvasToken& token : QuilletCanvasFormatter::extractTokens(body)) {
        if (const auto* tag = std::get_if<CanvasToken::Tag>(&token.value))
            tags.insert(QString::fromStdString(tag->command).toLower().toStdString());
        else if (const auto* goal = std::get_if<CanvasToken::Goal>(&token.value))
            goals.insert(goal->goalId);
        else if (const auto* person = std::get_if<CanvasToken::Person>(&token.value))
            people.insert(person->personId);
    }
    // True when none of the words is among the body's tags. Each list holds the spellings of one
    // value, so either "important" or "penting" hides the "#important" chip.
    const auto lacks = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (tags.contains(word)) return false;
        return true;
    };
    const ThemePalette& palette = themePalette();
    using A = CanvasHeaderChip::Action;
    std::vector<CanvasHeaderChip> chips;

    // An urgent item whose body has the tag goes on to the second test and fails it on the
    // priority, so there is at most one priority chip. The status chain below works the same way.
    if (item.priority == ItemPriority::urgent && lacks({"urgent"}))
        chips.push_back({A::clearPriority, QStringLiteral("#urgent"), palette.qlDoffRose, false, {}});
    else if (item.priority == ItemPriority::high && lacks({"important", "penting"}))
        chips.push_back({A::clearPriority, QStringLiteral("#important"), palette.qlDoffSand, false, {}});

    if (item.status == ItemStatus::waiting && lacks({"waiting", "tunggu"}))
        chips.push_back({A::clearStatus, QStringLiteral("#waiting"), palette.qlDoffSand, false, {}});
    else if (item.status == ItemStatus::done && lacks({"selesai", "done"}))
        chips.push_back({A::clearStatus, QStringLiteral("#done"), palette.qlDoffSage, false, {}});
    else if (item.status == ItemStatus::archived && lacks({"archive", "arsip"}))
        chips.push_back({A::clearStatus, QStringLiteral("#archive"), palette.qlDoffGrey, false, {}});

    if (item.isPinned && lacks({"pin"})) chips.push_back({A::unpin, QStringLiteral("#pin"), palette.qlDoffSlate, false, {}});

    // Goals and people are matched by id, not by title or name, so a token still hides the chip
    // after a rename.
    for (const GoalSummary& goal : item.goals)
        if (!goals.contains(goal.id))
            chips.push_back({A::unlinkGoal, QStringLiteral("#") + qs(goal.title), palette.qlDoffSlate, false, qs(goal.id)});
    for (const ItemPersonLink& person : item.people)
        if (!people.contains(person.id))
            chips.push_back({A::person, QStringLiteral("@") + qs(person.name), palette.qlDoffMauve, true, qs(person.id)});
    return chips;
}

} // namespace quillet::app
