#pragma once

#include "home/composer_chip.h"
#include "home/composer_removals.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <quillet/enums.h>
#include <quillet/parsed_input.h>

namespace quillet::app {

// The composer's decisions as pure functions of one parse and the composer's state, shared by the
// live chips and the capture so both always agree.
struct ComposerRules {
    ComposerRules() = delete;

    // The parsed goals without the removed ones, in the parser's order.
    static std::vector<GoalMatch> goals(const ParsedInput& parsed, const ComposerRemovals& removals);
    // Parsed names, then picked names; removed ones and later case-insensitive repeats left out.
    // The first spelling wins.
    static std::vector<std::string> peopleNames(const ParsedInput& parsed, const std::vector<std::string>& picked,
                                                const ComposerRemovals& removals);
    // The status a capture stores: the waiting toggle wins over the parser, a removed chip gives todo.
    static ItemStatus status(const ParsedInput& parsed, const ComposerRemovals& removals, bool quickWaiting);
    // A kind prefix decides, then a touched toggle, then the toggle for a blank field, then the parse.
    static ItemKind effectiveKind(const ParsedInput& parsed, std::string_view text, bool userToggledKind,
                                  ItemKind kindToggle);
    // Goals, people, date, status, priority, category, in that order.
    static std::vector<ComposerChip> chips(const ParsedInput& parsed, const ComposerRemovals& removals,
                                           const std::vector<std::string>& picked, bool quickWaiting);
    // The date label, then the time, joined by " · " when both are there.
    static QString dateChipText(const std::optional<std::string>& date, const std::optional<std::string>& time);
    // The text once the "@" word at [location, location + length) (UTF-16) is taken out: the rest
    // before and after, each trimmed of spaces and tabs, joined by one space and followed by one,
    // or "" when nothing is left. Absent for a range outside the text.
    static std::optional<QString> textWithoutMention(const QString& text, qint64 location, qint64 length);
    // The field is one line: every line break (CR LF counting as one) becomes one blank.
    static QString singleLine(const QString& text);
};

} // namespace quillet::app
