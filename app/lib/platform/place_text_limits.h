#pragma once

#include <QString>

namespace quillet::app {

// A place server or a paste may send any amount; the picker shows, and a location token keeps,
// only what a person can read: the first suggestions the search asks for, and names and
// addresses of a sane length.
inline constexpr int maximumPlaceSuggestions = 10;
inline constexpr qsizetype maximumPlaceTextLength = 200;

// `text` cut to `maximumPlaceTextLength` UTF-16 units, never inside a character.
QString cutPlaceText(const QString& text);

} // namespace quillet::app
