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

} // namespace quillet
