// CSV address-book exports: delimiter detection, quoted fields, header recognition.

#include "contact_importer_internal.h"
#include "icu_string.h"
#include "quillet/canvas_formatter.h"
#include "quillet/contact_importer.h"
#include "quillet/text.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace quillet {
namespace {

using namespace contact_import;
using Row = std::vector<std::string>;

// Headers are compared after lower-casing and space collapsing, so entries here and in the lists
// below must be lower-case and single-spaced. The array size must equal the number of entries: a
// larger one leaves empty strings at the end, which would match a blank header cell.
constexpr std::array<std::string_view, 14> kPhoneHeaders = {
    "phone",   "hp",   "no hp", "no. hp", "wa",       "whatsapp", "mobile",
    "telepon", "telp", "tel",   "nomor",  "nomor hp", "no wa",    "no telp"};
constexpr std::array<std::string_view, 7> kNameHeaders = {
    "name", "nama", "full name", "nama lengkap", "display name", "contact name", "kontak"};
constexpr std::array<std::string_view, 4> kNicknameHeaders = {"nickname", "alias", "nama panggilan",
                                                              "panggilan"};
constexpr std::array<std::string_view, 8> kOrgHeaders = {
    "organization name", "organization 1 - name", "company",   "org", "instansi",
    "perusahaan",        "organization",          "department"};
constexpr std::array<std::string_view, 3> kFirstNameHeaders = {"first name", "given name", "nama depan"};
constexpr std::array<std::string_view, 3> kMiddleNameHeaders = {"middle name", "additional name",
                                                                "nama tengah"};
constexpr std::array<std::string_view, 3> kLastNameHeaders = {"last name", "family name", "nama belakang"};

template <std::size_t N> bool inSet(const std::array<std::string_view, N>& set, std::string_view h) {
    return std::find(set.begin(), set.end(), h) != set.end();
}

bool containsAny(std::string_view s, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (contains(s, p)) return true;
    return false;
}

// Expects a lower-cased header. The rejections run before the acceptances, since "phone 1 - type"
// starts with "phone" and would otherwise be taken as a column of numbers.
bool isPhoneHeader(std::string_view h) {
    if (startsWith(h, "phonetic")) return false; // "Phonetic First Name" is a name
    if (containsAny(h, {"type", "label", "email", "address", "alamat", "website"})) return false;
    if (inSet(kPhoneHeaders, h)) return true;
    // Takes "phone 2" for its start and "work phone number" for the word "number".
    if (contains(h, "phone") && (contains(h, "value") || contains(h, "number") || startsWith(h, "phone")))
        return true;
    return containsAny(h, {"whatsapp", "mobile", "telepon"});
}

// A column that holds numbers and, for exports that pair the two, the column with its label. Both
// index the header row, so a shorter data row may lack either.
struct PhoneColumn {
    std::size_t idx = 0;
    std::optional<std::size_t> labelIdx;
};

using icu_string::toUtf8;

// Walks the text one user-perceived character at a time; quotes may hold delimiters and line breaks.
std::vector<Row> parseCSVRows(std::string_view text, char16_t delimiter) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return {}; // beyond what ICU strings hold
    const icu::UnicodeString u = icu_string::fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return {};
    characters->setText(u);
    std::vector<int32_t> bounds;
    for (int32_t b = characters->first(); b != icu::BreakIterator::DONE; b = characters->next())
        bounds.push_back(b);

    // Character i spans bounds[i] to bounds[i + 1]; a lone unit is compared, a cluster never equals one.
    const auto is = [&](std::size_t i, char16_t c) {
        return i + 1 < bounds.size() && bounds[i + 1] - bounds[i] == 1 && u[bounds[i]] == c;
    };
    std::vector<Row> rows;
    Row row;
    icu::UnicodeString field;
    bool quoted = false;
    // For "a""b",c the opening quote is dropped, the doubled one adds a single quote and the next
    // one closes, giving the fields a"b and c.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        if (quoted) {
            if (is(i, u'"')) {
                // The lookahead is false at the end of the text, so a final quote simply closes
                // the field.
                if (is(i + 1, u'"')) {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
        } else if (is(i, u'"') && field.isEmpty()) {
            // A quote opens a quoted field only while the field is empty; in 5" pipe it stays as
            // text.
            quoted = true;
            continue;
        } else if (is(i, delimiter)) {
            row.push_back(toUtf8(field));
            field.remove();
            continue;
        } else if (is(i, u'\n')) {
            row.push_back(toUtf8(field));
            field.remove();
            rows.push_back(std::move(row));
            // A moved-from vector has no guaranteed content, so it is cleared before reuse.
            row.clear();
            continue;
        }
        field.append(u, bounds[i], bounds[i + 1] - bounds[i]);
    }
    // Stores a last line that has no line break; after a final line break both are empty and no
    // extra row appears.
    if (!field.isEmpty() || !row.empty()) {
        row.push_back(toUtf8(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<ImportedContactCandidate>
QuilletContactImporter::parseCSV(std::string_view input, bool onlyWithPhone, const icu::Locale& locale) {
    if (startsWith(input, "\xEF\xBB\xBF")) input.remove_prefix(3);
    // Needed before parsing: a CR LF pair is one character of two units and would never match the
    // line-break test in parseCSVRows.
    const std::string text = normalizeLineEnds(input);
    if (text::trimWhitespaceAndNewlines(text).empty()) return {};

    const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
    const auto commas = std::count(firstLine.begin(), firstLine.end(), ',');
    const auto semicolons = std::count(firstLine.begin(), firstLine.end(), ';');
    // The header line decides for the whole text: Name;Phone;Org has two semicolons and no comma.
    // A tie, also at zero, means a comma.
    const char16_t delimiter = semicolons > commas ? u';' : u',';

    const std::vector<Row> rows = parseCSVRows(text, delimiter);
    if (rows.size() < 2) return {};

    std::vector<std::string> headers;
    for (const std::string& cell : rows[0])
        headers.push_back(collapseSpaces(text::lowercased(text::trimWhitespaceAndNewlines(cell))));

    std::vector<PhoneColumn> phoneColumns;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (!isPhoneHeader(headers[i])) continue;
        PhoneColumn column{i, std::nullopt};
        // "Phone 1 - Value" takes its label from "Phone 1 - Label" or "Phone 1 - Type".
        if (endsWith(headers[i], " - value")) {
            // 8 is the length of " - value", so "phone 1 - value" leaves "phone 1".
            const std::string base = headers[i].substr(0, headers[i].size() - 8);
            for (std::size_t j = 0; j < headers.size(); ++j) {
                if (headers[j] == base + " - label" || headers[j] == base + " - type") {
                    column.labelIdx = j;
                    break;
                }
            }
        }
        phoneColumns.push_back(column);
    }

    // Returns the first non-blank cell whose header is in the set, going by the column order of
    // the file and not by the order of the set. A row shorter than the header ends the search
    // early; no match gives an empty string.
    const auto pick = [&headers](const Row& row, const auto& set) -> std::string {
        for (std::size_t i = 0; i < headers.size() && i < row.size(); ++i) {
            if (!inSet(set, headers[i])) continue;
            std::string cell = text::trimWhitespaceAndNewlines(row[i]);
            if (!cell.empty()) return cell;
        }
        return "";
    };

    std::vector<RawContact> contacts;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // A blank line still parses to one empty cell, so rows are skipped by content and not by
        // size.
        if (std::all_of(row.begin(), row.end(),
                        [](const std::string& c) { return text::trimWhitespaceAndNewlines(c).empty(); }))
            continue;

        std::string name = pick(row, kNameHeaders);
        // Name parts count only when no full-name column is filled; Ana, a blank middle name and
        // Lima join to "Ana Lima" with a single space.
        if (name.empty()) {
            for (const std::string& part :
                 {pick(row, kFirstNameHeaders), pick(row, kMiddleNameHeaders), pick(row, kLastNameHeaders)}) {
                if (part.empty()) continue;
                if (!name.empty()) name += ' ';
                name += part;
            }
        }
        const std::string nickname = pick(row, kNicknameHeaders);
        const std::string org = pick(row, kOrgHeaders);

        std::vector<PhoneEntry> phones;
        for (const PhoneColumn& column : phoneColumns) {
            if (column.idx >= row.size()) continue;
            const std::string cell = text::trimWhitespaceAndNewlines(row[column.idx]);
            if (cell.empty()) continue;
            const std::string label = column.labelIdx && *column.labelIdx < row.size()
                                          ? text::lowercased(row[*column.labelIdx])
                                          : std::string();
            const int labelBonus =
                containsAny(label, {"mobile", "cell", "wa", "whatsapp", "hp", "main"}) ? 3 : 0;
            // Multi-value cells separate their numbers with ":::".
            for (const std::string& rawPiece : split(cell, ":::")) {
                std::string piece = text::trimWhitespaceAndNewlines(rawPiece);
                if (piece.empty()) continue;
                std::string norm = QuilletCanvasFormatter::normalizePhoneWA(piece);
                // A number that normalises scores at least 10 and one that does not at most 3, so
                // a label can only decide between entries of the same kind. If the best entry has
                // an empty norm, no phone of this row normalised.
                const int score = (norm.empty() ? 0 : 10) + labelBonus;
                phones.push_back(PhoneEntry{score, std::move(norm), std::move(piece)});
            }
        }
        // Points into phones, or is null when the row has none, so phones must not change while
        // best is in use.
        const PhoneEntry* best = bestPhone(phones);
        std::string display = firstNonEmpty({name, nickname, org});
        // Without a name, nickname or organisation the row needs a normalised number; raw phone
        // text alone does not make a contact.
        if (display.empty() && (!best || best->norm.empty())) continue;
        contacts.push_back(
            RawContact{std::move(display), best ? best->norm : "", best ? best->raw : "", org, nickname});
    }
    return dedupeAndSort(contacts, onlyWithPhone, locale);
}

} // namespace quillet
