#pragma once

// Reading untyped JSON values (from the Host PC) by the core's rules: a value read as text
// counts only when it is a JSON string; a value read as a number is any JSON number truncated
// toward zero to 64 bits, with true and false as 1 and 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillet {

// The text of a JSON string; "" for anything else (absent, null, number, ...).
std::string jsonText(const nlohmann::json& value);
// The member `key` of an object read as text; "" when `object` is no object or lacks it.
std::string jsonText(const nlohmann::json& object, std::string_view key);

// Any JSON number truncated toward zero (saturating at the 64-bit limits; NaN gives 0), true
// and false as 1 and 0; absent for texts (even of digits), null, arrays, objects.
std::optional<std::int64_t> jsonNumber(const nlohmann::json& value);
std::optional<std::int64_t> jsonNumber(const nlohmann::json& object, std::string_view key);

} // namespace quillet
