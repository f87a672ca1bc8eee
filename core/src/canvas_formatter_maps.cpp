/*
 * Turns pasted coordinates and map links into a label with a target, turns such a pair back into a
 * maps link, and collects locations and web links from texts. A paste is tried as coordinates
 * first and then sorted by host, with Google links handled by a helper of their own. Coordinates
 * pass through one range check wherever they come from. A target is a "latitude,longitude" pair
 * when one is found and otherwise the sanitized link. Apart from the patterns, compiled once on
 * first use, calls share no state.
 */
#include "quillet/canvas_formatter.h"

#include "quillet/item_location.h"
#include "quillet/link.h"
#include "quillet/text.h"

#include "canvas_token_reader.h"
#include "icu_regex.h"
#include "icu_string.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <unordered_set>

namespace quillet {

using icu_regex::compileFixed;
using icu_regex::Matcher;
using icu_string::fromUtf8;

namespace {

// The whole text must be the pair; whole numbers and spaces around the comma are allowed.
const icu::RegexPattern& coordRegex() {
    static const auto pattern = compileFixed(R"re(^\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*$)re");
    return *pattern;
}

// Finds a pair anywhere after an "@", but asks for decimals in both numbers and no spaces:
// "@-6.2,106.8,17z" gives -6.2 and 106.8, while "@6,106" gives nothing.
const icu::RegexPattern& gmapsAtCoordsRegex() {
    static const auto pattern = compileFixed(R"re(@(-?\d+\.\d+),(-?\d+\.\d+))re");
    return *pattern;
}

// The name ends at the next "/", "@", "?" or "#", so "/maps/place/Monas/@-6.17,106.82" gives
// "Monas".
const icu::RegexPattern& gmapsPlaceRegex() {
    static const auto pattern = compileFixed(R"re(/maps/place/([^/@?#]+))re", UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

const icu::RegexPattern& urlRegex() {
    // A ")" is taken and cut later unless it closes a "(" of the link itself.
    static const auto pattern = compileFixed(R"re(https?://[^\s<>"'\]]+)re");
    return *pattern;
}

// The order in these lists is a priority: qVal tries the keys from left to right. They must be
// lower case, since the names from the link are lowered before the comparison.
constexpr std::array<std::string_view, 3> labelKeys{"q", "name", "address"};
constexpr std::array<std::string_view, 2> coordinateKeys{"ll", "sll"};
constexpr std::array<std::string_view, 2> searchKeys{"q", "query"};

constexpr std::string_view appleMapsHost = "maps.apple.com";
constexpr std::string_view googleMapsAppShortHost = "maps.app.goo.gl";
constexpr std::string_view googleShortHost = "goo.gl";
constexpr std::string_view googleMapsHost = "maps.google.com";
constexpr std::string_view googleMapsCountryHost = "maps.google.";
constexpr std::string_view googleMainHost = "google.com";
// Ends in a dot because it is tested as a prefix, which also takes country domains such as
// "google.co.id"; parseMapsPaste asks for a "/maps" path besides.
constexpr std::string_view googleDomainLabel = "google.";

// Prefix test on user-perceived characters: "https://" followed by a combining mark is no match.
bool beginsWith(std::string_view text, std::string_view prefix) {
    return text::graphemePrefix(text, text::graphemeCount(prefix)) == prefix;
}

// Decimal number in the C locale's form, whatever the user's locale; the whole text must convert.
std::optional<double> toDouble(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Returns the first non-empty value in order of the keys, not in order of the query. For a key
// only its first item counts; when that one is empty the next key is tried: with labelKeys,
// "q=&name=Cafe" gives "Cafe".
std::optional<std::string> qVal(std::span<const std::string_view> keys,
                                const std::vector<LinkQueryItem>& items) {
    for (const auto key : keys) {
        for (const auto& item : items) {
            if (text::lowercased(item.name) != key) continue;
            if (item.value && !item.value->empty()) return item.value;
            break;
        }
    }
    return std::nullopt;
}

// A query value read as a label: "+" is a space, then escapes are decoded when they are well formed.
std::string decodeLabelValue(std::string value) {
    for (char& c : value) {
        if (c == '+') c = ' ';
    }
    // Decoding has to follow the replacement of "+", so that an escaped plus survives: "A+B%2BC"
    // gives "A B+C". When an escape is malformed the undecoded value is returned, with its plus
    // signs already turned into spaces.
    auto decoded = Link::percentDecode(value);
    return decoded ? std::move(*decoded) : value;
}

std::string orDefault(std::string text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}

std::optional<std::string> firstAtCoordinates(std::string_view text) {
    Matcher m(gmapsAtCoordsRegex(), fromUtf8(text));
    // Only the first pair is looked at; if it is out of range, a later one is not tried.
    if (!m.find()) return std::nullopt;
    return QuilletCanvasFormatter::parseValidCoords(m.group(1) + "," + m.group(2));
}

std::optional<std::string> placeName(std::string_view path) {
    Matcher m(gmapsPlaceRegex(), fromUtf8(path));
    if (!m.find()) return std::nullopt;
    // The name is returned still percent-encoded when the path is; the caller decodes it.
    return m.group(1);
}

// "maps.google." followed by a country domain ("co.id", "de", "com.au").
bool isGoogleMapsCountryHost(std::string_view host) {
    if (!host.starts_with(googleMapsCountryHost)) return false;
    const std::string_view rest = host.substr(googleMapsCountryHost.size());
    const std::size_t dot = rest.find('.');
    // Splitting at the first dot limits the domain to two labels: "co.id" gives "co" and "id", but
    // "a.b.id" gives "b.id" as the last part, which is not two letters long. For "de" the first
    // part is empty and passes the letters test. "com" fails here and is matched as googleMapsHost
    // instead.
    const std::string_view last = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
    const std::string_view first = dot == std::string_view::npos ? std::string_view() : rest.substr(0, dot);
    auto letters = [](std::string_view label) {
        return std::all_of(label.begin(), label.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    };
    return last.size() == 2 && letters(last) && letters(first) && first.size() <= 3;
}

// The path of a link as written, before percent-decoding: "AC%2FDC" is one segment.
std::string_view rawPath(std::string_view link) {
    const std::size_t scheme = link.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = link.substr(scheme + 3);
    // With no path, query or fragment the search returns npos, and substr throws on a start past
    // the end, so the start is held at the size and the path becomes empty. A link whose host is
    // directly followed by "?" also gives an empty path.
    rest = rest.substr(std::min(rest.size(), rest.find_first_of("/?#")));
    return rest.substr(0, rest.find_first_of("?#"));
}

// A found link without the ")" that closes a bracket opened before it, and without trailing
// sentence or quote punctuation.
std::string trimmedLink(std::string link) {
    int depth = 0;
    for (std::size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '(') ++depth;
        // The count drops only at a ")", and a ")" met at zero closes a bracket from the
        // surrounding sentence. In "a_(b))" the first ")" takes the depth from 1 to 0 and the
        // second is cut off, leaving "a_(b)".
        if (link[i] == ')' && depth-- == 0) {
            link.resize(i);
            break;
        }
    }
    static constexpr std::string_view trailing[] = {
        ".", ",", ";", ":", "!", "?", "\u3002", "\u3001", "\u00BB", "\u201D", "\u2019", "\u2026"};
    // Repeats until a pass cuts nothing, because removing one mark can uncover another listed
    // earlier: "a?!…" loses "…" in the first pass, then "!" and "?" in the second. The size test
    // keeps a link from being emptied.
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::string_view mark : trailing) {
            if (link.size() > mark.size() && std::string_view(link).ends_with(mark)) {
                link.resize(link.size() - mark.size());
                cut = true;
            }
        }
    }
    return link;
}

// Picks the label from the place name in the path, then from a search value, and otherwise uses
// the default. The target is the "@" pair of the link if it has a valid one, else the sanitized
// link.
ItemLocation googleMapsLocation(const std::string& t, const Link& link) {
    const std::optional<std::string> coords = firstAtCoordinates(t);
    const std::string whole = QuilletCanvasFormatter::sanitizeLocPart(t);
    // Uses the path as written, because a decoded "%2F" would end the place name too early:
    // "AC%2FDC" would give only "AC".
    if (auto place = placeName(rawPath(link.text))) {
        std::string label = QuilletCanvasFormatter::sanitizeLocPart(decodeLabelValue(std::move(*place)));
        return ItemLocation{orDefault(std::move(label), "Lokasi Maps"), coords.value_or(whole)};
    }
    if (auto search = qVal(searchKeys, link.queryItems)) {
        const std::string value = decodeLabelValue(std::move(*search));
        std::string label = QuilletCanvasFormatter::sanitizeLocPart(value);
        // A search value that is itself a coordinate pair becomes the target and wins over an "@"
        // pair elsewhere in the link.
        if (auto searchCoords = QuilletCanvasFormatter::parseValidCoords(value))
            return ItemLocation{std::move(label), std::move(*searchCoords)};
        return ItemLocation{orDefault(std::move(label), "Lokasi Maps"), coords.value_or(whole)};
    }
    return ItemLocation{"Lokasi Maps", coords.value_or(whole)};
}

} // namespace

std::optional<std::string> ItemLocation::appleMapsURL() const {
    return QuilletCanvasFormatter::appleMapsURL(label, target);
}

std::optional<std::string> QuilletCanvasFormatter::parseValidCoords(std::string_view text) {
    Matcher m(coordRegex(), fromUtf8(text));
    if (!m.find()) return std::nullopt;
    const std::string latitude = m.group(1);
    const std::string longitude = m.group(2);
    const auto lat = toDouble(latitude);
    const auto lon = toDouble(longitude);
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
    return latitude + "," + longitude;
}

// Recognizes a paste that is a location and nothing more; nullopt means that the text is not one.
std::optional<ItemLocation> QuilletCanvasFormatter::parseMapsPaste(std::string_view text) {
    const std::string t = text::trimWhitespaceAndNewlines(text);
    if (t.empty() || t.find('\n') != std::string::npos) return std::nullopt;
    // The label keeps the pair as pasted and the target gets the normalized form: "-6.2, 106.8" is
    // shown with its space and stored as "-6.2,106.8".
    if (auto coords = parseValidCoords(t)) return ItemLocation{t, std::move(*coords)};

    // The lowered copy serves only the scheme test; the link itself keeps its case, since paths
    // and short codes can depend on it.
    const std::string lower = text::lowercased(t);
    if (!beginsWith(lower, "http://") && !beginsWith(lower, "https://")) return std::nullopt;
    // A space means that the link is followed by other words, so the text is not a link alone.
    if (t.find(' ') != std::string::npos) return std::nullopt;
    const std::optional<Link> link = Link::parse(t);
    if (!link || link->host.empty()) return std::nullopt;

    std::string host = text::lowercased(link->host);
    if (beginsWith(host, "www.")) host = text::graphemeDropPrefix(host, 4);
    const bool mapsPath = beginsWith(link->path, "/maps");

    if (host == appleMapsHost) {
        std::string label = sanitizeLocPart(decodeLabelValue(qVal(labelKeys, link->queryItems).value_or("")));
        std::optional<std::string> coords;
        // When the pair is missing or out of range, coords stays empty and the link becomes the
        // target.
        if (auto ll = qVal(coordinateKeys, link->queryItems)) coords = parseValidCoords(*ll);
        return ItemLocation{orDefault(std::move(label), "Lokasi Apple Maps"),
                            coords ? std::move(*coords) : sanitizeLocPart(t)};
    }
    // The default label is used because a short link does not spell out its place. goo.gl also
    // shortens links to other things, hence the test for a "/maps" path.
    if (host == googleMapsAppShortHost || (host == googleShortHost && mapsPath))
        return ItemLocation{"Lokasi Maps", sanitizeLocPart(t)};
    if (host == googleMapsHost || isGoogleMapsCountryHost(host) ||
        ((host == googleMainHost || beginsWith(host, googleDomainLabel)) && mapsPath))
        return googleMapsLocation(t, *link);
    return std::nullopt;
}

// A target that is already a web or maps link is used as it is and the label ignored. A coordinate
// pair goes into "ll" with the label as "q", or the pair again when there is no label. Any other
// target becomes the search text, and the label stands in only when the target is empty. With both
// empty there is no URL.
std::optional<std::string> QuilletCanvasFormatter::appleMapsURL(std::string_view label,
                                                                std::string_view target) {
    const std::string t = text::trimWhitespaceAndNewlines(target);
    const std::string l = text::trimWhitespaceAndNewlines(label);
    const std::string lower = text::lowercased(t);
    if (beginsWith(lower, "http://") || beginsWith(lower, "https://") || beginsWith(lower, "maps://")) {
        auto link = Link::parse(t);
        if (!link) return std::nullopt;
        return std::move(link->text);
    }
    std::vector<LinkQueryItem> items;
    if (auto coords = parseValidCoords(t)) {
        items.push_back({"ll", *coords});
        items.push_back({"q", l.empty() ? *coords : l});
    } else if (!t.empty() || !l.empty()) {
        items.push_back({"q", t.empty() ? l : t});
    } else {
        return std::nullopt;
    }
    return Link::build("maps", "", items);
}

std::string QuilletCanvasFormatter::stripLocTokens(std::string_view text) {
    if (text.empty()) return {};
    std::string repaired;
    const std::string_view valid = CanvasTokenReader::validText(text, repaired);
    CanvasTokenReader reader(valid, CanvasTokenReader::locations);
    CanvasTokenReader::Match match;
    std::string out;
    std::size_t cursor = 0;
    while (reader.next(match)) {
        // The space in place of a token keeps the text on its two sides from joining into one word
        // or link.
        out.append(valid.substr(cursor, match.start - cursor)).append(" ");
        cursor = match.end;
    }
    out.append(valid.substr(cursor));
    return out;
}

// Lists the locations in order of first appearance, without repeats across the given texts; the
// first spelling of a location is kept.
std::vector<ItemLocation> QuilletCanvasFormatter::extractLocations(const std::vector<std::string>& texts) {
    std::vector<ItemLocation> result;
    std::unordered_set<std::string, text::CanonicalHash, text::CanonicalEqual> seen;
    for (const auto& t : texts) {
        // Every token begins "[["; most texts have none.
        if (t.find("[[") == std::string::npos) continue;
        std::string repaired;
        CanvasTokenReader reader(CanvasTokenReader::validText(t, repaired), CanvasTokenReader::locations);
        CanvasTokenReader::Match match;
        while (reader.next(match)) {
            // std::get throws if the token is of another kind, so this relies on the reader being
            // limited to locations.
            const auto& location = std::get<CanvasToken::Location>(match.token.value);
            std::string label = sanitizeLocPart(location.label);
            // A location needs a label to be listed; an empty target is accepted.
            if (label.empty()) continue;
            std::string target = sanitizeLocPart(location.target);
            // The key ignores case, and its bar keeps "ab" with "c" apart from "a" with "bc". It
            // has to be built before label and target are moved from below.
            if (!seen.insert(text::lowercased(label) + "|" + text::lowercased(target)).second) continue;
            result.push_back(ItemLocation{std::move(label), std::move(target)});
        }
    }
    return result;
}

// Lists the web links in order of first appearance. Repeats are found by exact comparison, so two
// links that differ only in case both stay.
std::vector<std::string> QuilletCanvasFormatter::extractURLs(const std::vector<std::string>& texts) {
    constexpr std::string_view sentencePunctuation = ".,;:!?";
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const auto& t : texts) {
        // Every link holds "://"; most texts have none and need no regex run. Cutting out tokens
        // leaves a space, so it can remove a "://" but never make one.
        if (t.find("://") == std::string::npos) continue;
        // Location tokens are cut out first, so that a link serving as a token's target is not
        // listed as a link of the text.
        const std::string stripped = stripLocTokens(t);
        if (stripped.find("://") == std::string::npos) continue;
        Matcher m(urlRegex(), fromUtf8(stripped));
        while (m.find()) {
            std::string link = trimmedLink(m.group(0));
            const std::size_t first = link.find_first_not_of(sentencePunctuation);
            if (first == std::string::npos) continue;
            link = link.substr(first, link.find_last_not_of(sentencePunctuation) - first + 1);
            // The set takes its own copy, so the link can still be moved into the result.
            if (seen.insert(link).second) result.push_back(std::move(link));
        }
    }
    return result;
}

} // namespace quillet
