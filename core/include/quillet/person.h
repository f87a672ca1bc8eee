#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillet {

// A person (table `people`).
struct Person {
    std::string id{};
    std::string name{};
    std::vector<std::string> aliases{}; // other names the capture parser recognises
    std::string note{};
    std::string phone{}; // stored digit form, "" when none
    std::string org{};
    std::string appleContactId{}; // address-book contact, "" when none

    // Field by field; texts under canonical equivalence, lists element by element.
    friend bool operator==(const Person& a, const Person& b);
};

} // namespace quillet

template <> struct std::hash<quillet::Person> { std::size_t operator()(const quillet::Person& v) const; };
