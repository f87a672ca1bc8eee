#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace quillet {

// What Return does at the end of a list line.
class SmartEnterAction {
public:
    // Insert this text (always starting with a line feed) instead of a plain line break.
    struct InsertPrefix {
        std::string text;
        bool operator==(const InsertPrefix&) const = default;
    };
    // The line was an empty list item: remove that many UTF-16 units instead of breaking the line.
    struct ClearEmptyPrefix {
        std::int64_t utf16Length = 0;
        bool operator==(const ClearEmptyPrefix&) const = default;
    };
    // Return behaves normally.
    struct None {
        bool operator==(const None&) const = default;
    };
    using Value = std::variant<InsertPrefix, ClearEmptyPrefix, None>;

    static SmartEnterAction insertPrefix(std::string text) {
        return SmartEnterAction(InsertPrefix{std::move(text)});
    }
    static SmartEnterAction clearEmptyPrefix(std::int64_t utf16Length) {
        return SmartEnterAction(ClearEmptyPrefix{utf16Length});
    }
    static SmartEnterAction none() { return SmartEnterAction(None{}); }

    const Value& value() const { return value_; }

    bool operator==(const SmartEnterAction&) const = default;

private:
    explicit SmartEnterAction(Value v) : value_(std::move(v)) {}
    Value value_;
};

} // namespace quillet
