#include "quillet/canvas_formatter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <uriparser/Uri.h>

namespace quillet {

namespace {

constexpr std::string_view kWhatsappWebHost = "wa.me";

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
    if (ok) uriFreeUriMembersA(&uri);
    if (!ok) return std::nullopt;
    return link;
}

} // namespace

const QuilletCanvasFormatter::WordSet& QuilletCanvasFormatter::genericSkipAliases() {
    static const WordSet words{"pak",   "bu",     "ibu",   "mas",  "mba",  "mbak",  "bang",
                               "kak",   "om",     "tante", "dr",   "prof", "admin", "cs",
                               "sales", "kantor", "rumah", "toko", "kurir"};
    return words;
}

std::string QuilletCanvasFormatter::normalizePhoneWA(std::string_view phone) {
    const std::string trimmed = text::trimWhitespaceAndNewlines(phone);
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
        if (beginsWith(clusters, "00") && clusters.size() >= 5) {
            digits = joined(clusters, 2, clusters.size());
        } else if (beginsWith(clusters, "0")) {
            digits = "62" + joined(clusters, 1, clusters.size());
        }
    }
    const std::size_t count = text::graphemeCount(digits);
    return count >= 7 && count <= 15 ? digits : "";
}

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
    const std::string n = normalizePhoneWA(phone);
    if (n.empty()) return std::nullopt;
    return parsedLink("whatsapp://send?phone=" + n);
}

std::optional<std::string> QuilletCanvasFormatter::whatsappWebURL(std::string_view phone) {
    const std::string n = normalizePhoneWA(phone);
    if (n.empty()) return std::nullopt;
    return parsedLink("https://" + std::string(kWhatsappWebHost) + "/" + n);
}

std::optional<std::string> QuilletCanvasFormatter::telURL(std::string_view phone) {
    const std::string n = normalizePhoneWA(phone);
    if (n.empty()) return std::nullopt;
    return parsedLink("tel://+" + n);
}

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
        if (!seen.insert(alias).second) continue;
        result.push_back(std::move(alias));
    }
    return result;
}

} // namespace quillet
