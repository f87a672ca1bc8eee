/*
 * Turns loosely typed phone texts into one digit string, builds display text and links from it,
 * and reduces a person's name and aliases to distinct lower-case entries. Phone input passes
 * through dialledPart, which drops extensions, and then normalizePhoneWA, which keeps the numbers
 * and settles the country prefix. formatPhoneDisplay groups that result, while the three link
 * builders go through linkNumber, which makes the digits ASCII before the prefix is judged. An
 * empty result from normalizePhoneWA means no usable number: the links become nullopt and the
 * display falls back to the trimmed input.
 */
#include "quillet/canvas_formatter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <uriparser/Uri.h>

namespace quillet {

namespace {

constexpr std::string_view kWhatsappWebHost = "wa.me";

// Judges a grapheme cluster by its first code point, so a digit followed by combining marks still
// counts. The numeric type is wider than 0-9: Arabic-Indic digits and "½" pass too. Malformed
// UTF-8 makes U8_NEXT give a negative value, which is no number.
bool startsWithNumber(std::string_view cluster) {
    if (cluster.empty()) return false;
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(cluster.data()), i, static_cast<int32_t>(cluster.size()), c);
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Whether the first clusters of `clusters` are exactly `prefix`, one ASCII character each.
bool beginsWith(const std::vector<std::string>& clusters, std::string_view prefix) {
    if (clusters.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The whole cluster has to equal the character, so a "0" carrying a combining mark does
        // not match, nor does a zero of another script.
        if (clusters[i] != std::string_view(&prefix[i], 1)) return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& clusters, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < clusters.size(); ++i)
        out += clusters[i];
    return out;
}

// The link text when it is a well-formed URI; what cannot be parsed is no link.
std::optional<std::string> parsedLink(std::string link) {
    UriUriA uri;
    const char* errorPos = nullptr;
    const bool ok = uriParseSingleUriA(&uri, link.c_str(), &errorPos) == URI_SUCCESS;
    // Only the verdict is used. A successful parse holds memory that must be released here, and
    // the link text itself is returned unchanged.
    if (ok) uriFreeUriMembersA(&uri);
    if (!ok) return std::nullopt;
    return link;
}

bool isNumber(UChar32 c) {
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The dialled part of a phone text: an extension after the number ("ext. 12", "x12", "#12",
// ";12", ",12") is cut off, and a trunk "(0)" written after the country code ("+62 (0) 812") is
// dropped, so neither ends up among the digits.
std::string dialledPart(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    std::string out;
    bool sawNumber = false;
    for (int32_t i = 0; i < n;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(p, i, n, c);
        // The cuts apply only once a number has been seen, so a leading "x" or "Ext" does not
        // empty the text and "(0)812" keeps its zero. "+62 (0) 812 x5" leaves "+62  812 ".
        if (sawNumber) {
            if (c == ';' || c == ',' || c == '#' || c == 'x' || c == 'X') break;
            if ((c == 'e' || c == 'E') &&
                text::lowercased(text.substr(static_cast<std::size_t>(start), 3)) == "ext")
                break;
            if (text.substr(static_cast<std::size_t>(start), 3) == "(0)") {
                i = start + 3;
                continue;
            }
        }
        sawNumber = sawNumber || isNumber(c);
        out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

// The number of a link: digits of any script become ASCII, so that a number written in
// Arabic-Indic or full-width digits reaches the same link as its ASCII form.
std::string linkNumber(std::string_view phone) {
    const auto* p = reinterpret_cast<const uint8_t*>(phone.data());
    const auto n = static_cast<int32_t>(phone.size());
    std::string ascii;
    ascii.reserve(phone.size());
    for (int32_t i = 0; i < n;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(p, i, n, c);
        // Only decimal digits have a single value from 0 to 9 to map. Other numeric characters
        // such as "½" stay as they are, still count as numbers in normalizePhoneWA, and make
        // parsedLink refuse the link.
        if (c >= 0x80 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            ascii += static_cast<char>('0' + u_charDigitValue(c));
        } else if (c == 0xFF0B) { // full-width plus
            ascii += '+';
        } else {
            ascii.append(phone.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return QuilletCanvasFormatter::normalizePhoneWA(ascii);
}

} // namespace

// Built on the first call and shared from then on. Entries must be lower case, because
// cleanPersonAliases looks words up after lowercasing them.
const QuilletCanvasFormatter::WordSet& QuilletCanvasFormatter::genericSkipAliases() {
    static const WordSet words{"pak",   "bu",     "ibu",   "mas",  "mba",  "mbak",  "bang",
                               "kak",   "om",     "tante", "dr",   "prof", "admin", "cs",
                               "sales", "kantor", "rumah", "toko", "kurir"};
    return words;
}

// Returns digits with no "+", or "" when the text holds no number or too few or too many digits.
// "0812-3456-7890" becomes "6281234567890", and "0062 812 3456 7890" gives the same. Digits keep
// their script here, so a caller that needs ASCII has to convert first, as linkNumber does.
std::string QuilletCanvasFormatter::normalizePhoneWA(std::string_view phone) {
    const std::string trimmed = dialledPart(text::trimWhitespaceAndNewlines(phone));
    if (trimmed.empty()) return "";
    const std::vector<std::string> characters = text::graphemes(trimmed);
    const bool international = beginsWith(characters, "+");

    std::string digits;
    for (const std::string& cluster : characters) {
        if (startsWithNumber(cluster)) digits += cluster;
    }
    if (digits.empty()) return "";

    if (!international) {
        // Clusters are recounted on the joined text: that is the text whose length is judged.
        const std::vector<std::string> clusters = text::graphemes(digits);
        // "00" has to be tested before "0", which it also begins with; otherwise an international
        // prefix would be taken for a trunk zero and get "62" in front.
        if (beginsWith(clusters, "00") && clusters.size() >= 5) {
            digits = joined(clusters, 2, clusters.size());
        } else if (beginsWith(clusters, "0")) {
            digits = "62" + joined(clusters, 1, clusters.size());
        }
    }
    // The length is judged after the prefix change, both limits included: "08123" becomes
    // "628123", six digits, and is refused.
    const std::size_t count = text::graphemeCount(digits);
    return count >= 7 && count <= 15 ? digits : "";
}

// Groups a "62" number as 3, 4 and the rest: "6281234567890" shows as "+62 812-3456-7890". At
// least ten clusters are required so that the last group is never empty. Other numbers get only
// the "+".
std::string QuilletCanvasFormatter::formatPhoneDisplay(std::string_view phone) {
    const std::string n = normalizePhoneWA(phone);
    if (n.empty()) return text::trimWhitespaceAndNewlines(phone);
    const std::vector<std::string> clusters = text::graphemes(n);
    if (beginsWith(clusters, "62") && clusters.size() >= 10) {
        return "+62 " + joined(clusters, 2, 5) + "-" + joined(clusters, 5, 9) + "-" +
               joined(clusters, 9, clusters.size());
    }
    return "+" + n;
}

std::optional<std::string> QuilletCanvasFormatter::whatsappURL(std::string_view phone) {
    const std::string n = linkNumber(phone);
    if (n.empty()) return std::nullopt;
    return parsedLink("whatsapp://send?phone=" + n);
}

std::optional<std::string> QuilletCanvasFormatter::whatsappWebURL(std::string_view phone) {
    const std::string n = linkNumber(phone);
    if (n.empty()) return std::nullopt;
    return parsedLink("https://" + std::string(kWhatsappWebHost) + "/" + n);
}

std::optional<std::string> QuilletCanvasFormatter::telURL(std::string_view phone) {
    const std::string n = linkNumber(phone);
    if (n.empty()) return std::nullopt;
    return parsedLink("tel://+" + n);
}

// The name goes first, so it leads the result when it qualifies. Name "Budi" with aliases " BUDI
// ", "Pak", "B" and "Bud" gives "budi", "bud": a repeat, a generic word and a single character
// drop out.
std::vector<std::string> QuilletCanvasFormatter::cleanPersonAliases(std::string_view name,
                                                                    const std::vector<std::string>& aliases) {
    const WordSet& skip = genericSkipAliases();
    std::vector<std::string> candidates;
    candidates.reserve(aliases.size() + 1);
    const std::string cleanName = text::lowercased(text::trimWhitespaceAndNewlines(name));
    if (text::graphemeCount(cleanName) >= 2 && !skip.contains(cleanName)) candidates.push_back(cleanName);
    candidates.insert(candidates.end(), aliases.begin(), aliases.end());

    std::vector<std::string> result;
    WordSet seen;
    for (const std::string& candidate : candidates) {
        std::string alias = text::lowercased(text::trimWhitespaceAndNewlines(candidate));
        if (text::graphemeCount(alias) < 2 || skip.contains(alias)) continue;
        // The set takes its own copy of the alias, which has to happen before the string is moved
        // into the result.
        if (!seen.insert(alias).second) continue;
        result.push_back(std::move(alias));
    }
    return result;
}

} // namespace quillet
