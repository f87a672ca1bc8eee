// The line level of vCard reading: unfolding, property lines and value decoding, shared by the
// importer and the card reader.

#include "contact_importer_internal.h"
#include "quillet/text.h"

namespace quillet::contact_import {
namespace {

// The parameters are already upper case, so the charset comes back in upper case too. The first
// one named wins, and an empty string means none is named.
std::string charsetParameter(std::string_view paramsUpper) {
    for (const std::string& p : split(paramsUpper, ";"))
        if (startsWith(p, "CHARSET=")) return text::trimWhitespace(std::string_view(p).substr(8));
    return "";
}

// Looks anywhere in the parameters, so both `ENCODING=QUOTED-PRINTABLE` and the bare
// `QUOTED-PRINTABLE` match.
bool isQuotedPrintable(std::string_view paramsUpper) {
    return contains(paramsUpper, "QUOTED-PRINTABLE");
}

} // namespace

std::vector<std::string> unfoldVCardLines(std::string_view text) {
    std::vector<std::string> result;
    for (std::string& line : split(normalizeLineEnds(text), "\n")) {
        // A folded line loses exactly one leading blank, so `NOTE:ab` followed by ` cd` gives
        // `NOTE:abcd`.
        if (!result.empty() && (startsWith(line, " ") || startsWith(line, "\t"))) {
            result.back() += line.substr(1);
            continue;
        }
        if (!result.empty()) {
            std::string& last = result.back();
            const std::size_t colon = last.find(':');
            // A trailing `=` is a soft break only where the part before the colon names the
            // encoding; a base64 value may end in `=` as padding.
            if (endsWith(last, "=") && colon != std::string::npos &&
                contains(text::uppercased(std::string_view(last).substr(0, colon)), "QUOTED-PRINTABLE")) {
                last.pop_back();
                last += line;
                continue;
            }
        }
        result.push_back(std::move(line));
    }
    return result;
}

// Quoted-printable goes first, so backslash escapes that appear only after decoding are undone
// too. Pass false as `decodeQP` for text from structuredValue, or a literal `=41` in it would be
// decoded a second time.
std::string decodeVCardValue(std::string_view value, std::string_view paramsUpper, bool decodeQP) {
    std::string v(value);
    if (decodeQP && isQuotedPrintable(paramsUpper))
        v = decodeQuotedPrintable(v, charsetParameter(paramsUpper));
    v = replaceAll(std::move(v), "\\n", " ");
    v = replaceAll(std::move(v), "\\N", " ");
    v = replaceAll(std::move(v), "\\,", ",");
    v = replaceAll(std::move(v), "\\;", ";");
    v = replaceAll(std::move(v), "\\\\", "\\");
    return collapseSpaces(v);
}

// Leaves the backslash escapes in, so that `\;` inside a component can still be told from a
// separating `;`.
std::string structuredValue(std::string_view rawValue, std::string_view paramsUpper) {
    if (!isQuotedPrintable(paramsUpper)) return std::string(rawValue);
    return decodeQuotedPrintable(rawValue, charsetParameter(paramsUpper));
}

// Looks for the dot only before the first colon, so `ITEM1.TEL:1.2` gives `TEL:1.2`. The result is
// a view into the argument's text.
std::string_view withoutGroup(std::string_view upper) {
    const std::size_t colon = upper.find(':');
    if (colon == std::string_view::npos) return upper;
    const std::size_t dot = upper.substr(0, colon).rfind('.');
    return dot == std::string_view::npos ? upper : upper.substr(dot + 1);
}

// For `item1.TEL;type=cell;:1` the name is `TEL`, `params` holds `type=cell` and `paramsUpper` is
// `TYPE=CELL`. Without a colon, or with nothing but semicolons before it, there is no property.
std::optional<VCardProperty> splitVCardProperty(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string_view head = std::string_view(line).substr(0, colon);

    std::vector<std::string> pieces;
    for (const std::string& p : split(head, ";"))
        if (!p.empty()) pieces.push_back(text::trimWhitespace(p));
    if (pieces.empty()) return std::nullopt;

    VCardProperty property;
    property.rawValue = std::string_view(line).substr(colon + 1);
    property.name = text::uppercased(pieces[0]);
    if (const std::size_t dot = property.name.rfind('.'); dot != std::string::npos)
        property.name = property.name.substr(dot + 1); // group prefix
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // Pieces were tested for emptiness before trimming, so one made only of blanks gets this
        // far.
        if (pieces[i].empty()) continue;
        if (!property.params.empty()) property.paramsUpper += ';';
        property.paramsUpper += text::uppercased(pieces[i]);
        property.params.push_back(pieces[i]);
    }
    return property;
}

} // namespace quillet::contact_import
