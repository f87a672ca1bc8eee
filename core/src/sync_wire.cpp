/*
 * Converts between raw bytes and the forms the sync code exchanges: percent-encoded path text,
 * SHA-256 hex digests and JSON replies. objectFromBody reduces a reply body to an object, and the
 * typed lookups then read single keys through valueAt. A malformed reply therefore shows up as
 * fallbacks or empty results, while a failing digest throws.
 */
#include "sync_wire.h"

#include <algorithm>
#include <stdexcept>

#include <openssl/evp.h>

#include "json_values.h"

namespace quillet::wire {

namespace {

bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view allowed = "-._~!$&'()*+,/:=@";
    return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// The pointer refers into the object itself, so it must not outlive it. Null covers both a missing
// key and a value that is no object.
const nlohmann::json* valueAt(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

double idleTimeoutFor(double sessionTimeout) {
    constexpr double requestInterval = 60;
    return sessionTimeout > 0 ? std::min(sessionTimeout, requestInterval) : requestInterval;
}

std::string percentEncodePath(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, a byte such as 0xC3 is negative, and shifting it would index
        // outside the hex table. Unsigned, it gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (isPathCharacter(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string percentEncodePathSegment(std::string_view text) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = text.find('/', from);
        // percentEncodePath leaves "/" as it is, so the text is cut at each slash and "%2F" put
        // between the pieces: "a/b" becomes "a%2Fb". Without a further slash, npos takes the rest.
        out += percentEncodePath(text.substr(from, slash == std::string_view::npos ? slash : slash - from));
        if (slash == std::string_view::npos) return out;
        out += "%2F";
        from = slash + 1;
    }
}

bool isDotSegment(std::string_view segment) {
    return segment == "." || segment == "..";
}

bool nestsDeeperThan(std::string_view json, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[" passes and the third "[" returns true at once.
            if (++depth > maxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256Stream stream;
    stream.update(bytes);
    return stream.hex();
}

// The header holds the context as void* and so needs no OpenSSL include; each use casts it back.
Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed.");
}

Sha256Stream::~Sha256Stream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Sha256Stream::update(std::string_view bytes) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 failed.");
}

std::string Sha256Stream::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Finalising ends the digest, so the context takes no more updates afterwards.
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed.");
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x0A becomes "0a" and every byte gives two digits.
        out.push_back(hexDigits[digest[i] >> 4]);
        out.push_back(hexDigits[digest[i] & 0x0F]);
    }
    return out;
}

nlohmann::json objectFromBody(std::string_view body) {
    // Every later step (copies, serialising a record to text) walks the value level by level.
    if (nestsDeeperThan(body, maxJSONDepth)) return nlohmann::json::object();
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // turns into an empty object.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
    return parsed;
}

std::int64_t integerAt(const nlohmann::json& object, std::string_view key, std::int64_t fallback) {
    const auto* value = valueAt(object, key);
    // Replies count only numbers as numbers; a boolean takes the fallback like any other type.
    if (!value || !value->is_number()) return fallback;
    return jsonNumber(*value).value_or(fallback);
}

std::string stringAt(const nlohmann::json& object, std::string_view key, std::string_view fallback) {
    const auto* value = valueAt(object, key);
    if (value && value->is_string()) return value->get<std::string>();
    return std::string(fallback);
}

std::vector<nlohmann::json> objectsAt(const nlohmann::json& object, std::string_view key) {
    const auto* value = valueAt(object, key);
    if (!value || !value->is_array()) return {};
    // One element of another type empties the whole list, so callers never work on part of an
    // array. In syncOnce, an "accepted" list emptied this way ends the push loop.
    for (const auto& element : *value)
        if (!element.is_object()) return {};
    return std::vector<nlohmann::json>(value->begin(), value->end());
}

bool isTrueAt(const nlohmann::json& object, std::string_view key) {
    const auto* value = valueAt(object, key);
    // The type is tested first because get<bool>() throws on other types; 1 and "true" count as
    // false.
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace quillet::wire
