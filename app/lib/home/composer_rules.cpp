/*
 * Turns one parse, with the chip removals, picked names and toggles, into what the composer shows
 * and stores. goals() and peopleNames() filter the parse and chips() builds its first rows from
 * them, so a goal or name left out there has no chip either. status() and chips() each apply the
 * waiting toggle and the removed status in their own code, so a change to that rule belongs in
 * both. textWithoutMention() and singleLine() work on the raw text instead of a parse.
 */
#include "home/composer_rules.h"

#include "store/conversions.h"
#include "theme/color_from_hex.h"
#include "theme/theme.h"

#include <unordered_set>
#include <quillet/ids.h>
#include <quillet/text.h>

namespace quillet::app {

std::vector<GoalMatch> ComposerRules::goals(const ParsedInput& parsed, const ComposerRemovals& removals) {
    std::vector<GoalMatch> out;
    for (const GoalMatch& goal : parsed.goals)
        if (!removals.goals.contains(goal.id)) out.push_back(goal);
    return out;
}

std::vector<std::string> ComposerRules::peopleNames(const ParsedInput& parsed, const std::vector<std::string>& picked,
                                                    const ComposerRemovals& removals) {
    std::vector<std::string> out;
    std::unordered_set<std::string> taken;
    const auto consider = [&](const std::string& name) {
        std::string lower = text::lowercased(name);
        // Tested before the insert below, which moves `lower` away; a removed name is also not
        // recorded as taken.
        if (removals.people.contains(name) || removals.people.contains(lower)) return;
        if (!taken.insert(std::move(lower)).second) return;
        out.push_back(name);
    };
    for (const std::string& name : parsed.people) consider(name);
    // Parsed "Anna" with picked "anna" and "Ben" gives "Anna", "Ben": the picked "anna"
    // lower-cases to a key `taken` already holds.
    for (const std::string& name : picked) consider(name);
    return out;
}

ItemStatus ComposerRules::status(const ParsedInput& parsed, const ComposerRemovals& removals, bool quickWaiting) {
    // Either override bypasses the parse. With both set the toggle decides, so a removed status
    // chip still gives waiting while the toggle is on.
    if (removals.status || quickWaiting) return quickWaiting ? ItemStatus::waiting : ItemStatus::todo;
    return parsed.status;
}

ItemKind ComposerRules::effectiveKind(const ParsedInput& parsed, std::string_view text, bool userToggledKind,
                                      ItemKind kindToggle) {
    if (parsed.kindExplicit) return parsed.kind;
    if (userToggledKind) return kindToggle;
    // Spaces and tabs only: newlines count as typed here.
    if (text::trimWhitespace(text).empty()) return kindToggle;
    return parsed.kind;
}

QString ComposerRules::dateChipText(const std::optional<std::string>& date, const std::optional<std::string>& time) {
    QStringList parts;
    if (date) parts << qs(QuilletIDs::formatENDate(*date));
    if (time) parts << qs(*time);
    return parts.join(QStringLiteral(" · "));
}

std::vector<ComposerChip> ComposerRules::chips(const ParsedInput& parsed, const ComposerRemovals& removals,
                                               const std::vector<std::string>& picked, bool quickWaiting) {
    using Kind = ComposerChip::Kind;
    const ThemePalette& palette = themePalette();
    std::vector<ComposerChip> out;
    for (const GoalMatch& goal : goals(parsed, removals))
        out.push_back({Kind::goal, qs(goal.title), colorFromHex(qs(goal.colorHex)), qs(goal.id)});
    for (const std::string& name : peopleNames(parsed, picked, removals))
        out.push_back({Kind::person, QStringLiteral("@") + qs(name), palette.qlDoffMauve, qs(name)});
    if (!removals.date && (parsed.targetDate || parsed.targetTime))
        out.push_back({Kind::date, dateChipText(parsed.targetDate, parsed.targetTime), palette.qlDoffLink, {}});
    // The toggle stands outside the removal test, so its chip shows even after the parsed status
    // was removed. A line parsed as done with the toggle on reads "Waiting", the same answer
    // status() gives.
    if (quickWaiting || (!removals.status && parsed.status != ItemStatus::todo)) {
        const bool waiting = quickWaiting || parsed.status == ItemStatus::waiting;
        out.push_back({Kind::status, waiting ? QStringLiteral("Waiting") : QStringLiteral("Done"),
                       waiting ? palette.qlDoffSand : palette.qlDoffSage, {}});
    }
    if (!removals.priority && parsed.priority != ItemPriority::normal) {
        const bool urgent = parsed.priority == ItemPriority::urgent;
        out.push_back({Kind::priority, urgent ? QStringLiteral("Urgent") : QStringLiteral("Important"),
                       urgent ? palette.qlDoffRose : palette.qlDoffSand, {}});
    }
    if (!removals.category && parsed.category)
        out.push_back({Kind::category, QStringLiteral("#") + qs(*parsed.category), palette.qlDoffMauve, {}});
    return out;
}

std::optional<QString> ComposerRules::textWithoutMention(const QString& text, qint64 location, qint64 length) {
    // Absent means a bad range, while an empty string means the mention was all there was, so
    // callers can tell the two apart.
    if (location < 0 || length < 0 || location + length > text.size()) return std::nullopt;
    QStringList kept;
    // For "call @an now" with location 5 and length 3 the parts are "call " and " now", which end
    // up as "call now " with the cursor's blank at the end.
    for (const QString& part : {text.left(location), text.mid(location + length)}) {
        const std::string trimmed = text::trimWhitespace(part.toStdString());
        if (!trimmed.empty()) kept << qs(trimmed);
    }
    if (kept.isEmpty()) return QString();
    return kept.join(QLatin1Char(' ')) + QLatin1Char(' ');
}

QString ComposerRules::singleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // Only the CR of a CR LF pair is skipped; its LF then gives the one blank. "a\r\nb"
        // becomes "a b", while "a\n\nb" keeps two blanks.
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) continue;
        const bool lineBreak = ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar(0x2028) ||
                               ch == QChar(0x2029) || ch == QChar(0x0B) || ch == QChar(0x0C) || ch == QChar(0x85);
        out += lineBreak ? QChar(QLatin1Char(' ')) : ch;
    }
    return out;
}

} // namespace quillet::app
