/*
 * Writes a log line to standard error and ends it with a newline.
 */
#include "quillet/log_sink.h"

#include <iostream>

namespace quillet {

void logToStandardError(std::string_view line) {
    std::cerr << line << '\n';
}

} // namespace quillet
