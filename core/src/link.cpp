/*
 * Parses, builds and decodes links on top of uriparser. Parsing first escapes characters a URI may
 * not hold, lets the library split the result, then copies out the parts in decoded form. Building
 * goes the other way, escaping query names and values so that they survive a later parse.
 */
#include "quillet/link.h"

#include "quillet/text.h"

#include <uriparser/Uri.h>

namespace quillet {
namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a digit that passed isHex(); anything else gives a meaningless number.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Takes an unsigned byte so that the shift yields a valid table index for non-ASCII input too:
// 0xC3 becomes "%C3".
void appendEscape(std::string& out, unsigned char c) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0xF];
}

// Percent-encodes what a URI may not hold so that a link written by a person still reads:
// spaces, controls, non-ASCII bytes, the unsafe ASCII characters, a "%" that starts no escape,
// a second "#", and square brackets outside the authority (where they enclose IPv6 hosts).
std::string encodeInvalidCharacters(std::string_view text) {
    std::size_t authorityStart = std::string_view::npos;
    std::size_t authorityEnd = std::string_view::npos;
    if (const auto colon = text.find(':');
        colon != std::string_view::npos && text.substr(colon + 1, 2) == "//") {
        authorityStart = colon + 3;
        authorityEnd = text.find_first_of("/?#", authorityStart);
        if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
    }
    std::string out;
    out.reserve(text.size());
    bool seenFragment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool inAuthority = i >= authorityStart && i < authorityEnd;
        bool encode = c <= 0x20 || c >= 0x7F;
        switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            encode = true;
            break;
        case '[':
        case ']':
            encode = !inAuthority;
            break;
        case '%':
            // Both hex digits must lie inside the text: "%41" is left alone, while "100%" becomes
            // "100%25".
            encode = !(i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]));
            break;
        case '#':
            // The first "#" starts the fragment and stays, so "a#b#c" becomes "a#b%23c".
            encode = seenFragment;
            seenFragment = true;
            break;
        default:
            break;
        }
        if (encode) {
            appendEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The view points into the text that was parsed, so that text must outlive it and stay unchanged.
// A part the URI lacks has null ends and gives an empty view.
std::string_view rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) return {};
    return {range.first, static_cast<std::size_t>(range.afterLast - range.first)};
}

// Text that cannot be decoded, such as "%FF", which is not valid UTF-8, is kept in its escaped
// form instead of failing the whole link.
std::string decodedOrRaw(std::string_view text) {
    auto decoded = Link::percentDecode(text);
    return decoded ? std::move(*decoded) : std::string(text);
}

// Splits before decoding, so an escaped "%26" or "%3D" stays inside its name or value. "a=1&b&c="
// gives a with "1", b without a value and c with an empty one. Only the first "=" of a piece
// separates, and an empty piece still produces an item with an empty name.
std::vector<LinkQueryItem> queryItemsOf(std::string_view query) {
    std::vector<LinkQueryItem> items;
    if (query.empty()) return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = query.find('&', start);
        const std::string_view piece =
            query.substr(start, amp == std::string_view::npos ? query.npos : amp - start);
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            items.push_back({decodedOrRaw(piece), std::nullopt});
        } else {
            items.push_back({decodedOrRaw(piece.substr(0, eq)), decodedOrRaw(piece.substr(eq + 1))});
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return items;
}

// Releases what the parser allocated on each way out of parse(). Don't copy it, since two holders
// would free the same members.
struct UriHolder {
    UriUriA uri{};
    ~UriHolder() { uriFreeUriMembersA(&uri); }
};

} // namespace

std::optional<Link> Link::parse(std::string_view input) {
    if (input.empty()) return std::nullopt;
    Link link;
    // The parsed ranges point into this string, so it must not change until the parts below have
    // been copied out.
    link.text = encodeInvalidCharacters(input);
    UriHolder holder;
    const char* errorPos = nullptr;
    if (uriParseSingleUriExA(&holder.uri, link.text.data(), link.text.data() + link.text.size(), &errorPos) !=
        URI_SUCCESS)
        return std::nullopt;
    const UriUriA& uri = holder.uri;
    link.scheme = std::string(rangeText(uri.scheme));
    const bool hasAuthority = uri.hostText.first != nullptr;
    link.host = decodedOrRaw(rangeText(uri.hostText));

    std::string rawPath;
    if (uri.pathHead != nullptr) {
        if (hasAuthority || uri.absolutePath) rawPath += '/';
        for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
            if (segment != uri.pathHead) rawPath += '/';
            rawPath += rangeText(segment->text);
        }
    } else if (uri.absolutePath) {
        rawPath = "/";
    }
    // Decoding comes after joining, so an escaped "%2F" can no longer be told from a separator in
    // the result.
    link.path = decodedOrRaw(rawPath);
    link.queryItems = queryItemsOf(rangeText(uri.query));
    return link;
}

// Escapes "&", "=", "+", "#" and "%" along with spaces and non-ASCII bytes, so "a&b=c" becomes
// "a%26b%3Dc" and cannot split the query.
std::string Link::percentEncodeQueryPart(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("-._~!$'()*,;:@/?").find(ch) != std::string_view::npos;
        if (keep) {
            out += ch;
        } else {
            appendEscape(out, c);
        }
    }
    return out;
}

// Scheme and host are inserted unescaped, so they must already be valid. An item without a value
// is written as a bare name, an empty value as "name=", which parsing keeps apart.
std::string Link::build(std::string_view scheme, std::string_view host,
                        const std::vector<LinkQueryItem>& queryItems) {
    std::string out(scheme);
    out += "://";
    out += host;
    for (std::size_t i = 0; i < queryItems.size(); ++i) {
        out += i == 0 ? '?' : '&';
        out += percentEncodeQueryPart(queryItems[i].name);
        if (queryItems[i].value) {
            out += '=';
            out += percentEncodeQueryPart(*queryItems[i].value);
        }
    }
    return out;
}

// Fails on a cut-off or malformed escape. A "+" stays a plus and is not read as a space.
std::optional<std::string> Link::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // Checked on the whole result, because one character may span several escapes: "%C3%A9" is
    // valid only as a pair.
    if (!text::isValidUtf8(out)) return std::nullopt;
    return out;
}

} // namespace quillet
