// Small text helpers of the contact readers.

#include "contact_importer_internal.h"
#include "quillet/text.h"

namespace quillet::contact_import {

// An empty text gives one empty piece, and "a;;b" split at ";" gives a, an empty piece and b. The
// separator must not be empty, or begin would never advance and the loop would not end.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = s.find(sep, begin);
        if (at == std::string_view::npos) {
            pieces.emplace_back(s.substr(begin));
            return pieces;
        }
        pieces.emplace_back(s.substr(begin, at - begin));
        begin = at + sep.size();
    }
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string collapseSpaces(std::string_view input) {
    const std::u16string u = text::toUtf16(input);
    std::u16string out;
    bool pendingSpace = false;
    for (char16_t c : u) {
        if (text::isWhitespaceOrNewline(c)) {
            // Only notes the space; it is written before the next visible character, so runs at
            // either end vanish: " a  b " becomes "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(u' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return text::toUtf8(out);
}

std::string firstNonEmpty(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        std::string trimmed = text::trimWhitespaceAndNewlines(t);
        if (!trimmed.empty()) return trimmed;
    }
    return "";
}

// The result points into entries and is valid only while that vector lives unchanged.
const PhoneEntry* bestPhone(const std::vector<PhoneEntry>& entries) {
    const PhoneEntry* best = nullptr;
    for (const PhoneEntry& e : entries)
        if (!best || e.score > best->score) best = &e;
    return best;
}

} // namespace quillet::contact_import
