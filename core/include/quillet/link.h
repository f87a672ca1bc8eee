#pragma once

// Reading and building links (absolute URIs). Characters a URI may not hold (spaces, non-ASCII,
// a stray "%") are percent-encoded before reading, so a link typed by a person still reads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct LinkQueryItem {
    std::string name;
    std::optional<std::string> value; // absent for an item without "="
    friend bool operator==(const LinkQueryItem&, const LinkQueryItem&) = default;
};

struct Link {
    std::string text;   // the whole link, as read (with invalid characters percent-encoded)
    std::string scheme; // as written
    std::string host;   // percent-decoded; "" when the link has none
    std::string path;   // percent-decoded
    std::vector<LinkQueryItem> queryItems; // names and values percent-decoded; "+" stays "+"

    // Absent when the text is no URI.
    static std::optional<Link> parse(std::string_view text);

    // "scheme://host?name=value&..." with names and values percent-encoded for a query
    // (a space becomes "%20"; "&", "=", "+" and "#" are encoded too).
    static std::string build(std::string_view scheme, std::string_view host,
                             const std::vector<LinkQueryItem>& queryItems);

    // Absent on a malformed escape or when the decoded bytes are not UTF-8.
    static std::optional<std::string> percentDecode(std::string_view text);
    static std::string percentEncodeQueryPart(std::string_view text);
};

} // namespace quillet
