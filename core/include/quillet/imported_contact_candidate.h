#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quillet {

// A person proposed for import from a contact file; identified by `id`.
struct ImportedContactCandidate {
    // "import:" followed by the merge key: "p:" + normalised phone, or "n:" + lower-cased name.
    std::string id;
    // Display name; the formatted phone when the file gives no name.
    std::string name;
    // Normalised phone, "" when the contact has none.
    std::string phone;
    // The phone as the file wrote it (trimmed), or the formatted phone, or "".
    std::string rawPhone;
    std::string org;
    std::string nickname;

    bool operator==(const ImportedContactCandidate&) const = default;
};

} // namespace quillet

template <> struct std::hash<quillet::ImportedContactCandidate> {
    std::size_t operator()(const quillet::ImportedContactCandidate& c) const noexcept {
        std::size_t h = 0;
        for (const std::string* field : {&c.id, &c.name, &c.phone, &c.rawPhone, &c.org, &c.nickname})
            h = h * 1000003U ^ std::hash<std::string>{}(*field);
        return h;
    }
};
