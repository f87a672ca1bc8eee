#pragma once

#include <array>

namespace quillet::app {

// One goal colour as the goal editor draws its swatch: a gradient of three stops, the dot in its
// middle and the swatch's accessible name.
struct CinemaPalette {
    const char* top;
    const char* glow;
    const char* bot;
    const char* acc;
    const char* name;
};

// Indexed by a goal's palette index. The dot of index 3 differs from the goal colour the
// repository stores for it; the goal colour is the stored one everywhere else.
inline constexpr std::array<CinemaPalette, 8> cinemaPalettes{{
    {"#0E2A24", "#1B4D3E", "#050A0A", "#34D399", "Emerald"},
    {"#1B2432", "#334155", "#07090D", "#94A3B8", "Silver Slate"},
    {"#2C1D11", "#6D4C29", "#0A0705", "#FBBF24", "Golden Amber"},
    {"#122242", "#1E3A78", "#050812", "#4285F4", "Gemini Blue"},
    {"#2A121F", "#581C3C", "#090508", "#F472B6", "Crimson"},
    {"#1A1635", "#312E81", "#07060F", "#818CF8", "Cosmos Indigo"},
    {"#14281D", "#1E4631", "#060B08", "#4ADE80", "Bio Green"},
    {"#27191C", "#4C1D24", "#090607", "#FB7185", "Noir Rose"},
}};

} // namespace quillet::app
