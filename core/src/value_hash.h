/*
 * Folds the fields of a record into one hash, and compares texts by the matching rule. A caller
 * chains add, text and value calls on a ValueHasher and reads result at the end; the order of
 * calls affects the outcome, so equal records must feed their fields in the same order.
 */
#pragma once

// Hashing helpers for the value records: texts hash in their canonical (NFC) form so that the hash
// agrees with equality under canonical equivalence.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quillet/text.h"

namespace quillet::detail {

class ValueHasher {
public:
    ValueHasher& add(std::size_t h) {
        seed_ ^= h + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
        return *this;
    }
    ValueHasher& text(const std::string& s) { return add(text::canonicalHash(s)); }
    ValueHasher& text(const std::optional<std::string>& s) {
        // The flag goes in first, so that an absent text and an empty one feed different input.
        add(s.has_value());
        return s ? text(*s) : *this;
    }
    ValueHasher& texts(const std::vector<std::string>& list) {
        // The length marks where a list ends, so neighbouring lists do not run together.
        add(list.size());
        for (const auto& s : list)
            text(s);
        return *this;
    }
    // Uses std::hash directly: a string passed here is hashed by its bytes, not canonically.
    template <typename T> ValueHasher& value(const T& v) { return add(std::hash<T>{}(v)); }
    template <typename T> ValueHasher& values(const std::vector<T>& list) {
        add(list.size());
        for (const auto& v : list)
            value(v);
        return *this;
    }
    std::size_t result() const { return seed_; }

private:
    std::size_t seed_ = 0;
};

inline bool sameText(const std::string& a, const std::string& b) {
    return text::canonicallyEqual(a, b);
}

inline bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both are present or both absent by now, so checking a is enough.
    return !a || text::canonicallyEqual(*a, *b);
}

inline bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!text::canonicallyEqual(a[i], b[i])) return false;
    return true;
}

} // namespace quillet::detail
