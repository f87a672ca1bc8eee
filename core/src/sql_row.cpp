/*
 * Gives query rows access by column name: the cells sit in a vector, and a column list held by
 * shared pointer maps each name to a position in it. The typed getters look a cell up by name and
 * hand it to the conversion functions, so a missing column and a null cell both come out absent.
 * Where a name repeats, lookup, iteration and comparison agree on its last column.
 */
#include "quillet/sql_row.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "sql_value_conversions.h"

namespace quillet {

namespace {

// 2^63 is exact as a double while the largest 64-bit integer is not, so range checks use a strict
// less-than against this value.
constexpr double twoTo63 = 9223372036854775808.0;

// Shortest text that reads back as the same double, always with a decimal point or exponent so
// that 3.0 does not read like an integer.
std::string doubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating NUL, so the text has to end at result.ptr.
    std::string text(buffer, result.ptr);
    // 3.0 is written as "3" and becomes "3.0"; "2.5" and "1e+20" stay as they are, and infinities
    // and NaN get no suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

const SQLValue* find(const SQLRow& row, const std::string& column) {
    return row.values.find(column);
}

} // namespace

SQLColumns::SQLColumns(std::vector<std::string> names) : names_(std::move(names)) {
    index_.reserve(names_.size());
    // A later column overwrites the position of an earlier one with the same name: for id, name,
    // id the index holds id at 2 and name at 1.
    for (std::size_t i = 0; i < names_.size(); ++i)
        index_.insert_or_assign(names_[i], i);
}

std::optional<std::size_t> SQLColumns::position(const std::string& name) const {
    const auto it = index_.find(name);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

SQLRow::Values::Values(std::initializer_list<std::pair<const std::string, SQLValue>> entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    cells_.reserve(entries.size());
    for (const auto& [name, value] : entries) {
        names.push_back(name);
        cells_.push_back(value);
    }
    columns_ = std::make_shared<const SQLColumns>(std::move(names));
}

SQLRow::Values::Values(std::shared_ptr<const SQLColumns> columns, std::vector<SQLValue> cells)
    : columns_(std::move(columns)), cells_(std::move(cells)) {}

// The pointer refers into this row's own cells, so it must not outlive them. A column beyond the
// cells held counts as missing.
const SQLValue* SQLRow::Values::find(const std::string& column) const {
    if (!columns_) return nullptr;
    const auto position = columns_->position(column);
    if (!position || *position >= cells_.size()) return nullptr;
    return &cells_[*position];
}

const SQLValue& SQLRow::Values::at(const std::string& column) const {
    const SQLValue* value = find(column);
    if (!value) throw std::out_of_range("no column " + column);
    return *value;
}

// The first column may itself be shadowed, so the iterator moves to a visible one before its first
// use, as it does after each increment.
SQLRow::Values::const_iterator::const_iterator(const Values* values, std::size_t position)
    : values_(values), position_(position) {
    skipShadowed();
}

SQLRow::Values::const_iterator::value_type SQLRow::Values::const_iterator::operator*() const {
    return {values_->columns_->names()[position_], values_->cells_[position_]};
}

SQLRow::Values::const_iterator& SQLRow::Values::const_iterator::operator++() {
    ++position_;
    skipShadowed();
    return *this;
}

void SQLRow::Values::const_iterator::skipShadowed() {
    // A column whose name a later column repeats is not part of the row.
    while (position_ < values_->cells_.size() &&
           values_->columns_->position(values_->columns_->names()[position_]) != position_)
        ++position_;
}

bool operator==(const SQLRow::Values& a, const std::unordered_map<std::string, SQLValue>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [name, value] : b) {
        const SQLValue* mine = a.find(name);
        if (!mine || !(*mine == value)) return false;
    }
    return true;
}

bool operator==(const SQLRow::Values& a, const SQLRow::Values& b) {
    // Equal as maps from name to value, whatever the column order.
    if (a.size() != b.size()) return false;
    // The sizes already match; this also keeps the loop from dereferencing a missing column list.
    if (!a.columns_) return true;
    for (const std::string& name : a.columns_->names()) {
        const SQLValue* other = b.find(name);
        if (!other || !(*a.find(name) == *other)) return false;
    }
    return true;
}

// Takes an optional sign and then ASCII digits only: "+7" and "007" give 7, while an empty text, a
// lone "-", " 7" and "1.5" give nothing.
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
        // Tests before multiplying, since signed overflow is undefined. At value
        // -922337203685477580 a digit 8 passes and reaches the minimum exactly; a digit 9 moves
        // the limit to -922337203685477579 and is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The minimum has no positive counterpart: "-9223372036854775808" is accepted above, the same
    // digits without the minus are not.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

std::optional<std::string> sqlValueText(const SQLValue& value) {
    if (value.isNull()) return std::nullopt;
    if (value.isInt()) return std::to_string(value.intValue());
    if (value.isDouble()) return doubleText(value.doubleValue());
    return value.textValue();
}

std::optional<std::int64_t> sqlValueInteger(const SQLValue& value) {
    if (value.isNull()) return std::nullopt;
    if (value.isInt()) return value.intValue();
    if (value.isDouble()) {
        // 2.7 gives 2 and -2.7 gives -2. The range test must come before the cast, which is
        // undefined for a double that does not fit.
        const double truncated = std::trunc(value.doubleValue());
        if (!std::isfinite(truncated) || truncated < -twoTo63 || truncated >= twoTo63) return std::nullopt;
        return static_cast<std::int64_t>(truncated);
    }
    return parseDecimalInteger(value.textValue());
}

std::optional<std::string> SQLRow::string(const std::string& column) const {
    const SQLValue* value = find(*this, column);
    if (!value) return std::nullopt;
    return sqlValueText(*value);
}

std::string SQLRow::stringOrEmpty(const std::string& column) const {
    return string(column).value_or("");
}

std::optional<std::int64_t> SQLRow::int_(const std::string& column) const {
    const SQLValue* value = find(*this, column);
    if (!value) return std::nullopt;
    return sqlValueInteger(*value);
}

// A stored 0 and an absent value look the same here; int_ tells them apart.
std::int64_t SQLRow::intOrZero(const std::string& column) const {
    return int_(column).value_or(0);
}

// Follows the integer reading: the text "1" is true, but "true" is no integer and reads as false,
// as does 0.5, which truncates to 0.
bool SQLRow::bool_(const std::string& column) const {
    const auto value = int_(column);
    return value && *value != 0;
}

} // namespace quillet
