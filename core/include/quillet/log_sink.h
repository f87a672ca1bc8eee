#pragma once

// Where the core's console lines go (a pulled record the database refused, for one). The app can
// route them into its own logging; by default they go to standard error.

#include <functional>
#include <string_view>

namespace quillet {

// Takes one line, without its line break.
using LogSink = std::function<void(std::string_view line)>;

// The default sink: the line and a line break on standard error.
void logToStandardError(std::string_view line);

} // namespace quillet
