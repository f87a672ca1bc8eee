/*
 * Turns vCard text into VCardCard records. readFile decodes the bytes and hands the text to
 * readCards, which lets forEachVCardCard find the cards and passes each of their lines to
 * readProperty. That fills the card under construction, and the finished card moves into the
 * result. For single-valued properties the first usable value wins, while TEL entries accumulate.
 */
#include "quillet/vcard_reader.h"

#include "contact_importer_internal.h"
#include "quillet/text.h"

#include <optional>

namespace quillet {
namespace {

using namespace contact_import;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// An empty value leaves the field open, so a later line of the same property can still fill it.
void setOnce(std::string& field, std::string value) {
    if (field.empty()) field = std::move(value);
}

// TYPE values of a TEL: "TYPE=a,b" (quoted or not, repeated or not) and vCard 2.1's bare names.
std::vector<std::string> telTypes(const VCardProperty& property) {
    std::vector<std::string> types;
    for (const std::string& param : property.params) {
        // Upper-casing the whole parameter makes type=cell and TYPE=CELL alike; the types returned
        // are therefore upper-case. values is a view into this string, which lives until the end
        // of the loop body.
        const std::string upper = text::uppercased(param);
        std::string_view values;
        if (startsWith(upper, "TYPE="))
            values = std::string_view(upper).substr(5);
        else if (upper.find('=') == std::string::npos)
            values = upper;
        else
            continue;
        for (std::string piece : split(values, ",")) {
            // Quotes are removed per piece because the split may part them: TYPE="cell,voice"
            // gives "CELL and VOICE", each with one quote.
            piece = text::trimWhitespace(replaceAll(std::move(piece), "\"", ""));
            if (!piece.empty()) types.push_back(std::move(piece));
        }
    }
    return types;
}

void readProperty(VCardCard& card, const std::string& line) {
    const std::optional<VCardProperty> property = splitVCardProperty(line);
    if (!property) return;
    const std::string& name = property->name;
    const std::string& paramsUpper = property->paramsUpper;

    if (name == "UID") {
        setOnce(card.uid, decodeVCardValue(property->rawValue, paramsUpper));
    } else if (name == "FN") {
        setOnce(card.formattedName, decodeVCardValue(property->rawValue, paramsUpper));
    } else if (name == "N") {
        // The flag, not the content, decides here: even an N with empty parts blocks later ones.
        if (card.hasN) return;
        card.hasN = true;
        std::vector<std::string> parts = split(structuredValue(property->rawValue, paramsUpper), ";");
        // Short values such as "Family;Given" are padded with empty parts, so that indexes 0 to 4
        // below exist; extra parts are ignored.
        parts.resize(std::max<std::size_t>(parts.size(), 5));
        const auto part = [&](std::size_t i) { return decodeVCardValue(parts[i], paramsUpper, false); };
        card.familyName = part(0);
        card.givenName = part(1);
        card.middleName = part(2);
        card.namePrefix = part(3);
        card.nameSuffix = part(4);
    } else if (name == "NICKNAME") {
        if (!card.nickname.empty()) return;
        // Takes the first piece that is not blank: " ,Budi,Bud" gives Budi.
        for (const std::string& piece : split(decodeVCardValue(property->rawValue, paramsUpper), ",")) {
            std::string nickname = text::trimWhitespace(piece);
            if (nickname.empty()) continue;
            card.nickname = std::move(nickname);
            break;
        }
    } else if (name == "ORG") {
        if (!card.organization.empty()) return;
        const std::vector<std::string> units = split(structuredValue(property->rawValue, paramsUpper), ";");
        // Only the first unit, the organization itself, is kept; departments after it are dropped.
        if (!units.empty()) card.organization = decodeVCardValue(units[0], paramsUpper, false);
    } else if (name == "TEL") {
        card.tels.push_back(VCardTel{decodeVCardValue(property->rawValue, paramsUpper), telTypes(*property)});
    }
}

} // namespace

std::vector<VCardCard> QuilletVCardReader::readCards(std::string_view text) {
    // Left in, the mark would become part of the first line.
    if (startsWith(text, kBom)) text.remove_prefix(kBom.size());
    std::vector<VCardCard> cards;
    std::optional<VCardCard> card;
    // Lines are written through *card, so the start callback must run before them. After the move
    // the optional still holds a moved-from card, which the next emplace replaces.
    forEachVCardCard(
        text, [&] { card.emplace(); }, [&](const std::string& line) { readProperty(*card, line); },
        [&] { cards.push_back(std::move(*card)); });
    return cards;
}

std::vector<VCardCard> QuilletVCardReader::readFile(std::string_view bytes) {
    return readCards(decodeFileBytes(bytes));
}

} // namespace quillet
