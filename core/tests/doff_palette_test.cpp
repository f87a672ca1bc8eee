/*
 * Pins the colours of tag words, the list of slash commands and the accent colours, along with
 * equality and hashing of SlashCommandItem. The first two are tied together: a command that is a
 * meta tag must have the colour that tagColorHex gives for its id, so changing one side alone
 * fails.
 */
#include "quillet/doff_palette.h"

#include <unordered_set>

#include <gtest/gtest.h>

using quillet::QuilletDoffPalette;
using quillet::SlashCommandItem;

TEST(QuilletDoffPalette, TagColours) {
    // Case is ignored but spaces are not: " done" and "donee" get the fallback #7C808E, the same
    // colour archive has.
    struct Case {
        const char* word;
        const char* colour;
    } cases[] =
        {
            {"Penting", "#B89C68"},    {"PENTING", "#B89C68"}, {"important", "#B89C68"},
            {"tunggu", "#B89C68"},     {"WAITING", "#B89C68"}, {"urgent", "#B87878"},
            {"Done", "#6E9E82"},       {"selesai", "#6E9E82"}, {"todo", "#7894B8"},
            {"Pin", "#7894B8"},        {"task", "#7894B8"},    {"Note", "#968EB0"},
            {"catatan", "#968EB0"},    {"archive", "#7C808E"}, {"", "#7C808E"},
            {"important ", "#7C808E"}, {" done", "#7C808E"},   {"donee", "#7C808E"},
            {"TAS\u212A", "#7894B8"}, // KELVIN SIGN lower-cases to "k"
        };
    for (const auto& c : cases) {
        EXPECT_EQ(QuilletDoffPalette::tagColorHex(c.word), c.colour) << c.word;
    }
}

TEST(QuilletDoffPalette, SlashCommands) {
    const auto& commands = QuilletDoffPalette::slashCommands();
    // Stops the test on a wrong size, because the fixed indexes below would otherwise read out of
    // range.
    ASSERT_EQ(commands.size(), 19u);
    std::unordered_set<std::string> ids;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& c = commands[i];
        // The nine meta tags come first, at 0 to 8.
        EXPECT_EQ(c.isMetaTag, i < 9) << c.id;
        ids.insert(c.id);
        // Each meta tag is drawn in the colour its tag word has in the body.
        if (c.isMetaTag) {
            EXPECT_EQ(c.colorHex, QuilletDoffPalette::tagColorHex(c.id)) << c.id;
        }
    }
    // Equal to the command count, so no id occurs twice.
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_EQ(commands.front(),
              (SlashCommandItem{"important", "Important", "High priority", "#B89C68", true}));
    EXPECT_EQ(commands[15],
              (SlashCommandItem{"file", "Attach File", "Files, Photos, or Camera", "#7D9EC2", false}));
    EXPECT_EQ(commands[11].description, "Insert \xE2\x80\xA2 bullet");
    EXPECT_EQ(commands[12].description, "Insert \xE2\x98\x90 checkbox");
    EXPECT_EQ(commands.back().id, "tidy");
}

TEST(QuilletDoffPalette, AccentsWrapModuloEight) {
    // The caller does the wrapping: 9 % 8 is 1. The entries are C strings, so their text is
    // compared rather than their addresses.
    EXPECT_STREQ(QuilletDoffPalette::cinemaAccents[9 % 8], "#94A3B8");
    EXPECT_STREQ(QuilletDoffPalette::cinemaAccents[0], "#34D399");
    EXPECT_STREQ(QuilletDoffPalette::cinemaAccents[7], "#FB7185");
}

TEST(SlashCommandItem, EqualityAndHashUnderCanonicalEquivalence) {
    const SlashCommandItem composed{"caf\u00E9", "Caf\u00E9", "d", "#7C808E", false};
    const SlashCommandItem decomposed{"cafe\u0301", "Cafe\u0301", "d", "#7C808E", false};
    EXPECT_EQ(composed, decomposed);
    // Equal items must hash alike, or an unordered container would keep both spellings.
    EXPECT_EQ(std::hash<SlashCommandItem>{}(composed), std::hash<SlashCommandItem>{}(decomposed));
    auto flipped = composed;
    flipped.isMetaTag = true;
    EXPECT_FALSE(composed == flipped);
}
