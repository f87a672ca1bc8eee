/*
 * Reads loosely typed JSON as text or 64-bit integers without throwing on a mismatched type; the
 * keyed overloads look up a member and hand it to the single-value ones.
 */
#include "json_values.h"

#include <cmath>
#include <limits>

namespace quillet {

std::string jsonText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string jsonText(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it == object.end() ? std::string() : jsonText(*it);
}

std::optional<std::int64_t> jsonNumber(const nlohmann::json& value) {
    using Limits = std::numeric_limits<std::int64_t>;
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Tested before the signed case because is_number_integer() is also true for unsigned values,
    // and a large one would wrap negative.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(Limits::max()) ? Limits::max() : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double d = std::trunc(value.get<double>());
        // NaN fails both range tests below, and casting it to an integer would be undefined.
        if (std::isnan(d)) return 0;
        // As a double this literal rounds to 2^63, the first value too large to cast.
        if (d >= 9223372036854775807.0) return Limits::max();
        if (d <= -9223372036854775808.0) return Limits::min();
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> jsonNumber(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    return it == object.end() ? std::nullopt : jsonNumber(*it);
}

} // namespace quillet
