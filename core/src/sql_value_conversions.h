#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillet/sql_value.h"

namespace quillet {

// How every row reader turns a cell into the types the repository maps: integers as decimal
// text, doubles in their shortest round-trip form ("2.5", "3.0"), absent for null.
std::optional<std::string> sqlValueText(const SQLValue& value);
// Doubles truncate toward zero (absent when not finite or out of range); texts must be a strict
// decimal integer.
std::optional<std::int64_t> sqlValueInteger(const SQLValue& value);

} // namespace quillet
