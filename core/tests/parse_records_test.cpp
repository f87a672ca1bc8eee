/*
 * Checks when parsed records count as equal and what an untouched ParsedInput holds. Equality
 * looks at the source of a goal match and the order of people, but not at how an accented letter
 * is composed.
 */
#include "quillet/parse_records.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(ParseRecords, GoalMatchEquality) {
    const GoalMatch context{"g1", "Caf\u00E9", 2, "#FBBF24", "context"};
    const GoalMatch detected{"g1", "Caf\u00E9", 2, "#FBBF24", "detected"};
    const GoalMatch decomposed{"g1", "Cafe\u0301", 2, "#FBBF24", "context"};
    EXPECT_FALSE(context == detected);
    EXPECT_TRUE(context == decomposed);
    // Equal values must have equal hashes, or an unordered container would miss one of them. The é
    // here is one code point in the first and e plus a combining accent in the other.
    EXPECT_EQ(std::hash<GoalMatch>{}(context), std::hash<GoalMatch>{}(decomposed));
}

TEST(ParseRecords, ParsedInputEquality) {
    const ParsedInput base{
        .rawText = "rapat Budi Ani besok",
        .title = "rapat",
        .kind = ItemKind::task,
        .people = {"Budi", "Ani"},
    };
    ParsedInput swapped = base;
    swapped.people = {"Ani", "Budi"};
    EXPECT_FALSE(base == swapped);

    ParsedInput emptyDate = base;
    // An empty date is a value, and so differs from no date at all.
    emptyDate.targetDate = "";
    EXPECT_FALSE(base == emptyDate);

    ParsedInput withGoal = base;
    withGoal.goals = {{"g1", "A", 0, "#34D399", "detected"}};
    EXPECT_FALSE(base == withGoal);

    ParsedInput same = base;
    EXPECT_TRUE(base == same);
    same.title = "rapat";
    same.category = std::nullopt;
    EXPECT_TRUE(base == same);
}

TEST(ParseRecords, DefaultParsedInputIsTheBlankPreset) {
    const ParsedInput preset;
    EXPECT_EQ(preset.kind, ItemKind::note);
    EXPECT_FALSE(preset.kindExplicit);
    EXPECT_EQ(preset.status, ItemStatus::todo);
    EXPECT_EQ(preset.priority, ItemPriority::normal);
    EXPECT_TRUE(preset.rawText.empty() && preset.title.empty());
    EXPECT_FALSE(preset.targetDate || preset.targetTime || preset.category);
    EXPECT_TRUE(preset.goals.empty() && preset.people.empty());
}
