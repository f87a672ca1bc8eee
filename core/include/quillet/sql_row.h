#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quillet/sql_value.h"

namespace quillet {

// One result row: column name to value. Column order is not kept; of two columns with the same
// name the later one wins.
struct SQLRow {
    std::unordered_map<std::string, SQLValue> values;

    // Integers as decimal text, doubles in their shortest round-trip form ("2.5", "3.0");
    // absent for null or a missing column.
    std::optional<std::string> string(const std::string& column) const;
    std::string stringOrEmpty(const std::string& column) const;
    // Doubles truncate toward zero (absent when not finite or out of range); texts must be a
    // strict decimal integer ("+7", "-0", "007"; not " 7", "7.0", "").
    std::optional<std::int64_t> int_(const std::string& column) const;
    std::int64_t intOrZero(const std::string& column) const;
    // True when int_ is present and not 0.
    bool bool_(const std::string& column) const;

    friend bool operator==(const SQLRow&, const SQLRow&) = default;
};

// A strict decimal integer: optional sign, one or more ASCII digits, within the 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

} // namespace quillet
