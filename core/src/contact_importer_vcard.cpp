// vCard reading (2.1, 3.0 and 4.0 cards, including the cards WhatsApp shares).

#include "contact_importer_internal.h"
#include "quillet/canvas_formatter.h"
#include "quillet/contact_importer.h"
#include "quillet/text.h"

namespace quillet {
namespace {

using namespace contact_import;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kMiddleDot = " \xC2\xB7 ";

// What has been read of the open card so far; fn and nName stay apart so that finishCard can
// prefer FN wherever it stands in the card.
struct Card {
    std::string fn, nName, nickname, org;
    std::vector<PhoneEntry> phones;
};

bool containsAny(std::string_view s, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (contains(s, p)) return true;
    return false;
}

// Adds at most one scored phone, taking the number from the value or, when that does not
// normalise, from the WAID parameter.
void readTel(Card& card, std::string_view rawValue, const std::vector<std::string>& params,
             const std::string& paramsUpper) {
    const std::string v = decodeVCardValue(rawValue, paramsUpper);
    std::string waid;
    for (const std::string& p : params) {
        if (startsWith(text::uppercased(p), "WAID=")) {
            // Cut from p as written, since upper-casing serves only the comparison; 5 is the
            // length of "WAID=".
            waid = text::trimWhitespace(std::string_view(p).substr(5));
            break;
        }
    }
    std::string norm = QuilletCanvasFormatter::normalizePhoneWA(v);
    if (norm.empty()) norm = QuilletCanvasFormatter::normalizePhoneWA(waid);
    if (norm.empty() && v.empty()) return;
    // A normalised number gets 10, more than the 5 + 3 + 1 = 9 that the other points can reach, so
    // bestPhone never prefers an entry without one. A cell number with WAID and PREF reaches 19.
    int score = 0;
    if (!norm.empty()) score += 10;
    if (!waid.empty()) score += 5;
    if (containsAny(paramsUpper, {"CELL", "MOBILE", "IPHONE", "WHATSAPP"})) score += 3;
    if (contains(paramsUpper, "PREF")) score += 1;
    card.phones.push_back(PhoneEntry{score, std::move(norm), v.empty() ? waid : v});
}

void readProperty(Card& card, const std::string& line) {
    const std::optional<VCardProperty> property = splitVCardProperty(line);
    if (!property) return;
    const std::string& name = property->name;
    const std::vector<std::string>& params = property->params;
    const std::string& paramsUpper = property->paramsUpper;
    const std::string_view rawValue = property->rawValue;

    if (name == "FN") {
        std::string v = decodeVCardValue(rawValue, paramsUpper);
        // The first non-empty FN wins and later ones are ignored; the other name fields and ORG
        // follow the same rule.
        if (!v.empty() && card.fn.empty()) card.fn = std::move(v);
    } else if (name == "N") {
        std::vector<std::string> parts = split(structuredValue(rawValue, paramsUpper), ";");
        // Pads a short value such as "Lima;Ana" to the five components that are indexed below.
        parts.resize(std::max<std::size_t>(parts.size(), 5));
        std::string joined;
        // Prefix, given, additional, family, suffix.
        for (std::size_t i : {3, 1, 2, 0, 4}) {
            // "Lima;Ana;Maria;Dr.;" gives "Dr. Ana Maria Lima". structuredValue has already
            // decoded quoted-printable, so it is switched off here; a second pass could alter a
            // literal "=" sequence.
            const std::string part = decodeVCardValue(parts[i], paramsUpper, false);
            if (part.empty()) continue;
            if (!joined.empty()) joined += ' ';
            joined += part;
        }
        if (!joined.empty() && card.nName.empty()) card.nName = std::move(joined);
    } else if (name == "NICKNAME") {
        const std::string v = decodeVCardValue(rawValue, paramsUpper);
        if (v.empty() || !card.nickname.empty()) return;
        for (const std::string& piece : split(v, ",")) {
            if (piece.empty()) continue;
            card.nickname = text::trimWhitespace(piece);
            break;
        }
    } else if (name == "ORG") {
        std::vector<std::string> units;
        for (const std::string& part : split(structuredValue(rawValue, paramsUpper), ";")) {
            std::string d = decodeVCardValue(part, paramsUpper, false);
            if (!d.empty()) units.push_back(std::move(d));
        }
        if (units.empty() || !card.org.empty()) return;
        // Keeps at most two units, so Head office, Sales and West become "Head office · Sales".
        card.org = units.size() == 1 ? units[0] : units[0] + std::string(kMiddleDot) + units[1];
    } else if (name == "TEL") {
        readTel(card, rawValue, params, paramsUpper);
    }
}

void finishCard(const Card& card, std::vector<RawContact>& out) {
    const PhoneEntry* best = bestPhone(card.phones);
    std::string name = firstNonEmpty({card.fn, card.nName, card.nickname, card.org});
    // A card with no name of any kind is kept only for a normalised number.
    if (name.empty() && (!best || best->norm.empty())) return;
    out.push_back(
        RawContact{std::move(name), best ? best->norm : "", best ? best->raw : "", card.org, card.nickname});
}

} // namespace

std::vector<ImportedContactCandidate>
QuilletContactImporter::parseVCard(std::string_view text, bool onlyWithPhone, const icu::Locale& locale) {
    if (startsWith(text, kBom)) text.remove_prefix(kBom.size());
    if (text::trimWhitespaceAndNewlines(text).empty()) return {};

    std::vector<RawContact> contacts;
    // Holds the card being read. It is dereferenced only after the first callback has filled it,
    // because forEachVCardCard calls the other two only while a card is open; emplace also
    // discards what an unfinished card left behind.
    std::optional<Card> card;
    forEachVCardCard(
        text, [&] { card.emplace(); }, [&](const std::string& line) { readProperty(*card, line); },
        [&] { finishCard(*card, contacts); });
    return dedupeAndSort(contacts, onlyWithPhone, locale);
}

} // namespace quillet
