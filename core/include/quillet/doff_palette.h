#pragma once

// The muted colours of tags and commands, the goal accents and the editor's slash commands.
// Colours are "#" plus six upper-case hexadecimal digits.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/slash_command_item.h"

namespace quillet {

struct QuilletDoffPalette {
    QuilletDoffPalette() = delete;

    static constexpr const char* link = "#7D9EC2";
    static constexpr const char* sand = "#B89C68";
    static constexpr const char* rose = "#B87878";
    static constexpr const char* sage = "#6E9E82";
    static constexpr const char* slate = "#7894B8";
    static constexpr const char* mauve = "#968EB0";
    static constexpr const char* grey = "#7C808E";

    // Goal accent colours by palette index; a goal's colour is the accent at its index modulo 8.
    static constexpr std::array<const char*, 8> cinemaAccents{"#34D399", "#94A3B8", "#FBBF24", "#38BDF8",
                                                              "#F472B6", "#818CF8", "#4ADE80", "#FB7185"};

    // The 19 commands of the slash popup: the nine meta tags first, then the ten content commands.
    static const std::vector<SlashCommandItem>& slashCommands();

    // The colour of a tag word: its Unicode lower-case form is looked up whole (no trimming) among
    // the meta-tag words and their Indonesian forms; any other word is grey.
    static std::string tagColorHex(std::string_view word);
};

} // namespace quillet
