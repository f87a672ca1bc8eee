#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quillet/sql_value.h"

namespace quillet {

// The column names of one statement run, with a name-to-position index built once and shared by
// every row of that run. Of two columns with the same name the later one is found.
class SQLColumns {
public:
    explicit SQLColumns(std::vector<std::string> names);

    const std::vector<std::string>& names() const { return names_; }
    // Position of the column called `name`, or absent.
    std::optional<std::size_t> position(const std::string& name) const;
    // Number of distinct names.
    std::size_t distinctCount() const { return index_.size(); }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> index_;
};

// One result row: column name to value. Column order is not kept; of two columns with the same
// name the later one wins.
struct SQLRow {
    // The row's cells behind its statement's shared column index; reads like a map by name.
    class Values {
    public:
        Values() = default;
        Values(std::initializer_list<std::pair<const std::string, SQLValue>> entries);
        Values(std::shared_ptr<const SQLColumns> columns, std::vector<SQLValue> cells);

        // Absent (nullptr) for a missing column.
        const SQLValue* find(const std::string& column) const;
        // Throws std::out_of_range for a missing column.
        const SQLValue& at(const std::string& column) const;
        bool contains(const std::string& column) const { return find(column) != nullptr; }
        // Number of distinct column names.
        std::size_t size() const { return columns_ ? columns_->distinctCount() : 0; }

        // Walks the (name, value) pairs, one per distinct name, in column order.
        class const_iterator {
        public:
            using value_type = std::pair<const std::string&, const SQLValue&>;
            struct Arrow {
                value_type pair;
                const value_type* operator->() const { return &pair; }
            };

            const_iterator(const Values* values, std::size_t position);
            value_type operator*() const;
            Arrow operator->() const { return Arrow{**this}; }
            const_iterator& operator++();
            bool operator==(const const_iterator& other) const { return position_ == other.position_; }

        private:
            void skipShadowed();
            const Values* values_;
            std::size_t position_;
        };
        const_iterator begin() const { return const_iterator(this, 0); }
        const_iterator end() const { return const_iterator(this, cells_.size()); }

        friend bool operator==(const Values& a, const Values& b);
        friend bool operator==(const Values& a, const std::unordered_map<std::string, SQLValue>& b);

    private:
        std::shared_ptr<const SQLColumns> columns_;
        std::vector<SQLValue> cells_;
    };

    Values values;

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
