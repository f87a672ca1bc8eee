#pragma once

#include <QString>
#include <utility>

namespace quillet::app {

// QString::toLower with a fast path for ASCII text, which most names and numbers are: the lists
// lower-case thousands of texts each time they are filled, and the full Unicode mapping costs
// most of that.
inline QString lowerForSearch(QString text) {
    char16_t* begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* const end = begin + text.size();
    for (char16_t* c = begin; c != end; ++c) {
        if (*c >= 0x80) return std::move(text).toLower();
        if (*c >= u'A' && *c <= u'Z') *c = char16_t(*c + (u'a' - u'A'));
    }
    return text;
}

} // namespace quillet::app
