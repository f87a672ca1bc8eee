// Merging of contacts read from a file, and their order by name.

#include "contact_importer_internal.h"
#include "quillet/canvas_formatter.h"
#include "quillet/text.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace quillet::contact_import {
namespace {

// A contact being merged; key decides which later contacts fold into it and becomes part of its
// id.
struct Merged {
    std::string key;
    std::string name, phone, rawPhone, org, nickname;
};

std::unique_ptr<icu::Collator> caseInsensitiveCollator(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
    // If the locale's collator cannot be created, the root one is tried. The status is cleared
    // first because ICU calls do nothing after an earlier failure; the result is null if this
    // fails too.
    if (U_FAILURE(status) || !c) {
        status = U_ZERO_ERROR;
        c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Secondary strength ignores letter case but keeps accents apart.
    if (c) c->setStrength(icu::Collator::SECONDARY);
    return c;
}

} // namespace

std::vector<ImportedContactCandidate> dedupeAndSort(const std::vector<RawContact>& raws, bool onlyWithPhone,
                                                    const icu::Locale& locale) {
    std::vector<Merged> merged;
    // Maps a key to a position in merged; a position stays valid when the vector grows, unlike a
    // pointer.
    std::unordered_map<std::string, std::size_t, text::CanonicalHash, text::CanonicalEqual> index;

    for (const RawContact& raw : raws) {
        const std::string p = QuilletCanvasFormatter::normalizePhoneWA(raw.phone);
        const std::string rp = text::trimWhitespaceAndNewlines(raw.rawPhone);
        if (onlyWithPhone && p.empty()) continue;
        std::string name = text::trimWhitespaceAndNewlines(raw.name);
        // A contact without a name is shown by its formatted number or, if that did not normalise,
        // by its raw phone; with neither it is dropped.
        if (name.empty()) name = p.empty() ? rp : QuilletCanvasFormatter::formatPhoneDisplay(p);
        if (name.empty()) continue;
        // The prefixes keep phone and name keys apart: a contact with a number never merges with
        // one that has only the same name.
        std::string key = p.empty() ? "n:" + text::lowercased(name) : "p:" + p;

        if (auto it = index.find(key); it != index.end()) {
            Merged& m = merged[it->second];
            if (m.org.empty()) m.org = text::trimWhitespaceAndNewlines(raw.org);
            if (m.nickname.empty()) m.nickname = text::trimWhitespaceAndNewlines(raw.nickname);
            // A formatted phone standing in for a name gives way to a real name.
            if (startsWith(m.name, "+") && !startsWith(name, "+")) m.name = name;
            continue;
        }
        std::string rawPhone = rp;
        if (rawPhone.empty() && !p.empty()) rawPhone = QuilletCanvasFormatter::formatPhoneDisplay(p);
        // Must run before the push_back: key is copied here and moved there, and the current size
        // is the new element's index.
        index.emplace(key, merged.size());
        merged.push_back(Merged{std::move(key), std::move(name), p, std::move(rawPhone),
                                text::trimWhitespaceAndNewlines(raw.org),
                                text::trimWhitespaceAndNewlines(raw.nickname)});
    }

    std::vector<ImportedContactCandidate> result;
    result.reserve(merged.size());
    for (Merged& m : merged)
        result.push_back({"import:" + m.key, std::move(m.name), std::move(m.phone), std::move(m.rawPhone),
                          std::move(m.org), std::move(m.nickname)});

    if (const auto collator = caseInsensitiveCollator(locale)) {
        // Stable, so names that differ only in case keep their file order.
        std::stable_sort(result.begin(), result.end(), [&](const auto& a, const auto& b) {
            UErrorCode status = U_ZERO_ERROR;
            return collator->compareUTF8(a.name, b.name, status) == UCOL_LESS;
        });
    }
    return result;
}

} // namespace quillet::contact_import
