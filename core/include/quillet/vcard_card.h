#pragma once

#include <string>
#include <vector>

namespace quillet {

// One telephone property of a card: its value with escapes resolved and spaces collapsed, and
// its TYPE values upper-cased in the order written ("TEL;TYPE=cell,voice" and the bare
// "TEL;CELL;VOICE" of vCard 2.1 both give CELL, VOICE).
struct VCardTel {
    std::string value;
    std::vector<std::string> types;

    friend bool operator==(const VCardTel&, const VCardTel&) = default;
};

// The fields of one vCard that an address book shows. Single-valued fields keep the first
// non-empty occurrence; every text is decoded and trimmed.
struct VCardCard {
    std::string uid;
    bool hasN = false; // an N property was present
    std::string familyName;
    std::string givenName;
    std::string middleName; // N's additional names
    std::string namePrefix;
    std::string nameSuffix;
    std::string formattedName; // FN
    std::string nickname;      // the first of NICKNAME's comma-separated names
    std::string organization;  // ORG's first unit (the company, without departments)
    std::vector<VCardTel> tels;

    friend bool operator==(const VCardCard&, const VCardCard&) = default;
};

} // namespace quillet
