#pragma once

// A field of a partial update that can be left alone, set to a value, or set to empty (stored as
// NULL). std::optional alone cannot tell "leave it" from "clear it".

#include <optional>
#include <type_traits>
#include <utility>

namespace quillet {

template <class T> class PatchField {
public:
    // Left alone.
    PatchField() = default;
    // Set to `value`.
    template <class U = T>
    requires std::is_constructible_v<T, U&&> &&
        (!std::is_same_v<std::remove_cvref_t<U>, PatchField>)PatchField(U&& value)
        : present_(true), value_(std::forward<U>(value)) {}

    // Set to empty.
    static PatchField null() {
        PatchField field;
        field.present_ = true;
        return field;
    }
    // Set to `value` when it holds one, else to empty.
    static PatchField valueOrNull(std::optional<T> value) {
        PatchField field;
        field.present_ = true;
        field.value_ = std::move(value);
        return field;
    }

    // Whether the update touches the field at all.
    bool isPresent() const { return present_; }
    bool isNull() const { return present_ && !value_; }
    // The new value; absent when the field is left alone or set to empty.
    const std::optional<T>& value() const { return value_; }

    friend bool operator==(const PatchField&, const PatchField&) = default;

private:
    bool present_ = false;
    std::optional<T> value_;
};

} // namespace quillet
