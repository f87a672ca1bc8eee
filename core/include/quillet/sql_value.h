#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace quillet {

// One bound parameter or column value: a 64-bit integer, a double, a UTF-8 text or null.
// There is deliberately no blob alternative.
class SQLValue {
public:
    using Storage = std::variant<std::int64_t, double, std::string, std::monostate>;

    SQLValue() : storage_(std::monostate{}) {}
    SQLValue(std::nullptr_t) : storage_(std::monostate{}) {}
    // Any integer but bool (a stray pointer must not turn into an integer).
    template <std::integral T>
    requires(!std::same_as<T, bool>) SQLValue(T value) : storage_(static_cast<std::int64_t>(value)) {}
    SQLValue(double value) : storage_(value) {}
    SQLValue(std::string value) : storage_(std::move(value)) {}
    SQLValue(std::string_view value) : storage_(std::string(value)) {}
    SQLValue(const char* value) : storage_(std::string(value)) {}

    static SQLValue int_(std::int64_t value) { return SQLValue(value); }
    static SQLValue double_(double value) { return SQLValue(value); }
    static SQLValue text(std::string value) { return SQLValue(std::move(value)); }
    static SQLValue null() { return SQLValue(); }

    // An untyped JSON value (as pulled from the server): null stays null, a string is text,
    // a boolean is 0/1, an integral number in the 64-bit range is an integer, any other number a
    // double, and an array or object its compact JSON text.
    static SQLValue from(const nlohmann::json& value);

    bool isInt() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isDouble() const { return std::holds_alternative<double>(storage_); }
    bool isText() const { return std::holds_alternative<std::string>(storage_); }
    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }

    // Preconditions: the matching is...() holds.
    std::int64_t intValue() const { return std::get<std::int64_t>(storage_); }
    double doubleValue() const { return std::get<double>(storage_); }
    const std::string& textValue() const { return std::get<std::string>(storage_); }

    const Storage& storage() const { return storage_; }

    friend bool operator==(const SQLValue&, const SQLValue&) = default;

private:
    Storage storage_;
};

std::ostream& operator<<(std::ostream& out, const SQLValue& value);

} // namespace quillet
