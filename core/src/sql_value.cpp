/*
 * Turns JSON values into the null, integer, double or text of a SQL cell, and prints such cells to
 * a stream. Whole numbers become integers wherever they fit 64 signed bits, so 3 and 3.0 give the
 * same cell.
 */
#include "quillet/sql_value.h"

#include <cmath>
#include <ostream>

#include <nlohmann/json.hpp>

namespace quillet {

namespace {

// 2^63 as a double; the signed 64-bit range is [-2^63, 2^63).
constexpr double twoTo63 = 9223372036854775808.0;

} // namespace

SQLValue SQLValue::from(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return SQLValue();
    case nlohmann::json::value_t::string:
        return SQLValue(value.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return SQLValue(std::int64_t{value.get<bool>() ? 1 : 0});
    case nlohmann::json::value_t::number_integer:
        return SQLValue(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // 9223372036854775808 is one too large for the signed type and becomes a double, rather
        // than wrapping to a negative integer.
        if (number <= static_cast<std::uint64_t>(INT64_MAX))
            return SQLValue(static_cast<std::int64_t>(number));
        return SQLValue(static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_float: {
        const double number = value.get<double>();
        // The upper bound is strict because 2^63 itself does not fit; 2.5, and whole numbers out
        // of range, stay doubles.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -twoTo63 && number < twoTo63)
            return SQLValue(static_cast<std::int64_t>(number));
        return SQLValue(number);
    }
    default:
        // Arrays and objects are kept as their compact JSON text.
        return SQLValue(value.dump());
    }
}

std::ostream& operator<<(std::ostream& out, const SQLValue& value) {
    if (value.isInt()) return out << value.intValue();
    if (value.isDouble()) return out << value.doubleValue();
    if (value.isText()) return out << '"' << value.textValue() << '"';
    return out << "NULL";
}

} // namespace quillet
