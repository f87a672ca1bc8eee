#pragma once

// The closed enumerations of the data model. Each case has a fixed lower-case text value (stored in
// the database, sent to the server, passed as a query parameter) and builds back from exactly that
// text.
//
//   rawValue(ItemStatus::done)                    -> "done"
//   fromRawValue<ItemStatus>("done")              -> ItemStatus::done (absent for "Done", " done")
//   allCases<PillFilter>()                        -> today, all, task, note, waiting, done, archived

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillet {

enum class ItemKind { task, note };
enum class ItemStatus { todo, waiting, done, archived };
enum class ItemPriority { normal, high, urgent };
// The filter row of the home list.
enum class PillFilter { today, all, task, note, waiting, done, archived };
// The filter row inside a goal's view.
enum class GoalSubFilter { all, task, note, waiting, done };

template <typename E> struct EnumCases;

template <> struct EnumCases<ItemKind> {
    static constexpr std::array<std::pair<ItemKind, std::string_view>, 2> values{{
        {ItemKind::task, "task"},
        {ItemKind::note, "note"},
    }};
};
template <> struct EnumCases<ItemStatus> {
    static constexpr std::array<std::pair<ItemStatus, std::string_view>, 4> values{{
        {ItemStatus::todo, "todo"},
        {ItemStatus::waiting, "waiting"},
        {ItemStatus::done, "done"},
        {ItemStatus::archived, "archived"},
    }};
};
template <> struct EnumCases<ItemPriority> {
    static constexpr std::array<std::pair<ItemPriority, std::string_view>, 3> values{{
        {ItemPriority::normal, "normal"},
        {ItemPriority::high, "high"},
        {ItemPriority::urgent, "urgent"},
    }};
};
template <> struct EnumCases<PillFilter> {
    static constexpr std::array<std::pair<PillFilter, std::string_view>, 7> values{{
        {PillFilter::today, "today"},
        {PillFilter::all, "all"},
        {PillFilter::task, "task"},
        {PillFilter::note, "note"},
        {PillFilter::waiting, "waiting"},
        {PillFilter::done, "done"},
        {PillFilter::archived, "archived"},
    }};
};
template <> struct EnumCases<GoalSubFilter> {
    static constexpr std::array<std::pair<GoalSubFilter, std::string_view>, 5> values{{
        {GoalSubFilter::all, "all"},
        {GoalSubFilter::task, "task"},
        {GoalSubFilter::note, "note"},
        {GoalSubFilter::waiting, "waiting"},
        {GoalSubFilter::done, "done"},
    }};
};

// Every case once, in declared order.
template <typename E> constexpr auto allCases() {
    constexpr auto& values = EnumCases<E>::values;
    std::array<E, values.size()> out{};
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i].first;
    return out;
}

// The case whose text value equals the whole text (exact, case-sensitive), else absent.
template <typename E> constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& [value, raw] : EnumCases<E>::values)
        if (raw == text) return value;
    return std::nullopt;
}

template <typename E> constexpr std::string_view rawValueView(E value) {
    for (const auto& [v, raw] : EnumCases<E>::values)
        if (v == value) return raw;
    return {};
}

inline std::string rawValue(ItemKind v) {
    return std::string(rawValueView(v));
}
inline std::string rawValue(ItemStatus v) {
    return std::string(rawValueView(v));
}
inline std::string rawValue(ItemPriority v) {
    return std::string(rawValueView(v));
}
inline std::string rawValue(PillFilter v) {
    return std::string(rawValueView(v));
}
inline std::string rawValue(GoalSubFilter v) {
    return std::string(rawValueView(v));
}

// Writes the text value (readable test failures and logs).
std::ostream& operator<<(std::ostream& out, ItemKind v);
std::ostream& operator<<(std::ostream& out, ItemStatus v);
std::ostream& operator<<(std::ostream& out, ItemPriority v);
std::ostream& operator<<(std::ostream& out, PillFilter v);
std::ostream& operator<<(std::ostream& out, GoalSubFilter v);

} // namespace quillet
