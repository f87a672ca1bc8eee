#pragma once

// The capture parser: turns one line typed into the composer into a ParsedInput (kind, status,
// priority, day, time, goals, people, category and a cleaned title). It keeps no state; its word
// tables and patterns are constants built once, so parse may run on any thread.

#include <string_view>

#include "quillet/clock.h"
#include "quillet/parse_records.h"

namespace quillet {

class DeterministicLocalParser {
public:
    // `clock` is read only when a context's today is unusable.
    explicit DeterministicLocalParser(Clock clock = Clock::system());

    // The parsed item of one line as typed (surrounding whitespace allowed). Never fails; the same
    // line, context and clock give the same result on any thread.
    ParsedInput parse(std::string_view line, const ParseContext& context) const;

private:
    Clock clock_;
};

} // namespace quillet
