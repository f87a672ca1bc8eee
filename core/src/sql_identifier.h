#pragma once

#include <string>

namespace quillet {

// A table or column name as SQL text, for names read from a file's own schema.
inline std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// `text` with its ASCII letters upper-cased, as SQL compares keywords and names: nothing else
// changes, whatever the process's locale.
inline std::string sqlUppercased(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace quillet
