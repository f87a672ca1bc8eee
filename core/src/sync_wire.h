#pragma once

// Reading and writing the Host PC's wire format: percent-encoding of identifiers and header
// values, file hashes, and lenient reading of JSON replies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillet::wire {

// The idle time-out of a request: every request carries a 60-second interval, and a shorter
// session time-out wins.
double idleTimeoutFor(double sessionTimeout);

// Every UTF-8 byte outside the URL-path set (ASCII letters, digits and - . _ ~ ! $ & ' ( ) * + , / : = @)
// as "%XX" with upper-case hex digits.
std::string percentEncodePath(std::string_view text);

// One identifier as one path segment: as above, but "/" is encoded too.
std::string percentEncodePathSegment(std::string_view text);
// "." and "..": segments a server resolves against the path, encoded or not.
bool isDotSegment(std::string_view segment);

// The largest JSON reply read (a page of changes is a few MB at most).
inline constexpr std::size_t maxJSONReplyBytes = 64u << 20;
// The largest attachment downloaded.
inline constexpr std::size_t maxAttachmentBytes = 1024u << 20;
// Replies nested deeper than this are malformed; nothing downstream then recurses deeper.
inline constexpr std::size_t maxJSONDepth = 256;

// Whether a JSON text nests arrays and objects more than `maxDepth` levels deep (one linear
// pass; strings are skipped).
bool nestsDeeperThan(std::string_view json, std::size_t maxDepth);

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

// SHA-256 of bytes that arrive piece by piece.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void update(std::string_view bytes);
    // The digest as 64 lower-case hex digits; call once, after the last update.
    std::string hex();

private:
    void* context_;
};

// A reply body as a JSON object; empty, malformed, too deeply nested or non-object bodies give
// an empty object.
nlohmann::json objectFromBody(std::string_view body);

// The integer at `key` of an object: any JSON number, fractions cut off (clamped to 64 bits);
// `fallback` when the key is missing or holds anything else.
std::int64_t integerAt(const nlohmann::json& object, std::string_view key, std::int64_t fallback);
// The string at `key`, or `fallback` when missing or not a string.
std::string stringAt(const nlohmann::json& object, std::string_view key, std::string_view fallback);
// The elements of the array at `key` when every one of them is an object; empty otherwise.
std::vector<nlohmann::json> objectsAt(const nlohmann::json& object, std::string_view key);
// Whether `key` holds exactly the boolean true.
bool isTrueAt(const nlohmann::json& object, std::string_view key);

} // namespace quillet::wire
