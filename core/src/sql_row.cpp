#include "quillet/sql_row.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quillet {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;

// Shortest text that reads back as the same double, always with a decimal point or exponent so
// that 3.0 does not read like an integer.
std::string doubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

const SQLValue* find(const SQLRow& row, const std::string& column) {
    const auto it = row.values.find(column);
    return it == row.values.end() ? nullptr : &it->second;
}

} // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Accumulate negatively so that the minimum value fits.
    std::int64_t value = 0;
    for (const char c : digits) {
        const int digit = c - '0';
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

std::optional<std::string> SQLRow::string(const std::string& column) const {
    const SQLValue* value = find(*this, column);
    if (!value || value->isNull()) return std::nullopt;
    if (value->isInt()) return std::to_string(value->intValue());
    if (value->isDouble()) return doubleText(value->doubleValue());
    return value->textValue();
}

std::string SQLRow::stringOrEmpty(const std::string& column) const {
    return string(column).value_or("");
}

std::optional<std::int64_t> SQLRow::int_(const std::string& column) const {
    const SQLValue* value = find(*this, column);
    if (!value || value->isNull()) return std::nullopt;
    if (value->isInt()) return value->intValue();
    if (value->isDouble()) {
        const double truncated = std::trunc(value->doubleValue());
        if (!std::isfinite(truncated) || truncated < -twoTo63 || truncated >= twoTo63) return std::nullopt;
        return static_cast<std::int64_t>(truncated);
    }
    return parseDecimalInteger(value->textValue());
}

std::int64_t SQLRow::intOrZero(const std::string& column) const {
    return int_(column).value_or(0);
}

bool SQLRow::bool_(const std::string& column) const {
    const auto value = int_(column);
    return value && *value != 0;
}

} // namespace quillet
