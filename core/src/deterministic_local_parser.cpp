#include "quillet/deterministic_local_parser.h"

#include <algorithm>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "icu_regex.h"
#include "parser_search_text.h"
#include "quillet/text.h"

namespace quillet {
namespace {

using Span = std::pair<std::size_t, std::size_t>;

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// At least two user-perceived characters; an ASCII text (already trimmed) has one per byte.
bool hasTwoCharacters(std::string_view s) {
    if (isAscii(s)) return s.size() >= 2;
    return text::graphemeCount(s) >= 2;
}

// A whole-word search for a candidate given lower-cased: ASCII needs no lower-casing to be searched.
std::optional<Utf16Range> findLowercased(const ParserSearchText& text, std::string_view trimmed) {
    if (isAscii(trimmed)) {
        if (!text.mayHoldWord(trimmed)) return std::nullopt;
        return text.findWord(trimmed);
    }
    return text.findWord(std::string_view(text::lowercased(trimmed)));
}

using icu_regex::Matcher;

// Whether `s` may hold a run of two white-space characters (any non-ASCII unit might be one).
bool mayHaveSpaceRun(std::u16string_view s) {
    auto maybeSpace = [](char16_t u) { return u == u' ' || (u >= 0x09 && u <= 0x0D) || u >= 0x80; };
    for (std::size_t i = 1; i < s.size(); ++i)
        if (maybeSpace(s[i]) && maybeSpace(s[i - 1])) return true;
    return false;
}

// Whether `title` may end in white space and "ke", "dari", "sama" or "dengan" in any case; a
// non-ASCII unit near the end leaves the answer to the pattern.
bool mayEndWithPreposition(std::u16string_view title) {
    for (std::size_t i = title.size() > 7 ? title.size() - 7 : 0; i < title.size(); ++i)
        if (title[i] >= 0x80) return true;
    for (std::u16string_view word : {u"ke", u"dari", u"sama", u"dengan"}) {
        if (title.size() <= word.size() || !u_isUWhiteSpace(title[title.size() - word.size() - 1])) continue;
        const auto tail = title.substr(title.size() - word.size());
        if (std::equal(tail.begin(), tail.end(), word.begin(),
                       [](char16_t t, char16_t w) { return ParserSearchText::asciiLower(t) == w; }))
            return true;
    }
    return false;
}

bool isTitleTrimUnit(char16_t u) {
    return u == u' ' || u == u'-' || u == u',' || u == u':' || u == u';' || u == u'\t' || u == u'\n' ||
           u == u'\r';
}

// Every non-empty quoted passage loses its quote marks; an empty pair stays and is not paired with
// the quote after it.
std::u16string unwrapQuotes(const std::u16string& title) {
    if (title.find(u'"') == std::u16string::npos) return title;
    Matcher quotes(DeterministicLocalParser::quoteSpanRegex(),
                   icu::UnicodeString(false, title.data(), static_cast<int32_t>(title.size())));
    std::u16string out;
    std::size_t cursor = 0;
    while (quotes.find()) {
        const auto [start, end] = quotes.span();
        out.append(title, cursor, start - cursor);
        if (end - start > 2) {
            out.append(title, start + 1, end - start - 2);
        } else {
            out.append(title, start, end - start);
        }
        cursor = end;
    }
    out.append(title, cursor, std::u16string::npos);
    return out;
}

std::string capitalized(std::string_view word) {
    return text::uppercased(text::graphemePrefix(word, 1)) +
           text::lowercased(text::graphemeDropPrefix(word, 1));
}

// Today's day from the context: the usual "yyyy-MM-dd" is read directly (it gives what the general
// reader gives, which splits by user-perceived characters and costs a break iterator).
std::optional<QuilletIDs::YMD> readToday(std::string_view iso) {
    auto digits = [&](std::size_t from, std::size_t count) {
        std::int64_t value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (iso[i] < '0' || iso[i] > '9') return std::int64_t{-1};
            value = value * 10 + (iso[i] - '0');
        }
        return value;
    };
    if (iso.size() == 10 && iso[4] == '-' && iso[7] == '-') {
        const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        if (year >= 0 && month >= 0 && day >= 0) return QuilletIDs::YMD{year, month, day};
    }
    return QuilletIDs::parseYMD(iso);
}

} // namespace

DeterministicLocalParser::DeterministicLocalParser(Clock clock) : clock_(std::move(clock)) {}

std::optional<std::pair<ItemKind, std::size_t>>
DeterministicLocalParser::detectExplicitPrefix(std::string_view text) {
    static const std::pair<const char*, ItemKind> prefixes[] = {
        {"- ", ItemKind::task},    {"[] ", ItemKind::task},   {"[ ] ", ItemKind::task},
        {"todo:", ItemKind::task}, {"task:", ItemKind::task}, {"> ", ItemKind::note},
        {"// ", ItemKind::note},   {"note:", ItemKind::note}, {"catatan:", ItemKind::note},
    };
    // Only the head can hold a prefix; cut it at a character boundary before lower-casing.
    std::size_t head = std::min<std::size_t>(text.size(), 16);
    while (head < text.size() && U8_IS_TRAIL(static_cast<uint8_t>(text[head])))
        ++head;
    const std::string lowered = text::lowercased(text.substr(0, head));
    for (const auto& [prefix, kind] : prefixes) {
        if (lowered.starts_with(prefix)) return std::pair{kind, std::char_traits<char>::length(prefix)};
    }
    return std::nullopt;
}

std::u16string DeterministicLocalParser::removeSpans(std::u16string_view text, std::vector<Span> spans) {
    if (spans.empty()) return std::u16string(text);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<Span> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, span.second);
        } else {
            merged.push_back(span);
        }
    }
    std::u16string out;
    const std::size_t length = text.size();
    std::size_t cursor = 0;
    for (const auto& [start, end] : merged) {
        const std::size_t s = std::min(start, length);
        if (cursor < s) out.append(text.substr(cursor, s - cursor));
        cursor = std::max(cursor, std::min(end, length));
    }
    if (cursor < length) out.append(text.substr(cursor));
    return out;
}

bool DeterministicLocalParser::startsWithActionVerb(std::string_view title) {
    const std::string lowered = text::lowercased(title);
    const std::string_view t = text::trimmedView(std::string_view(lowered));
    for (const auto& verb : actionVerbs()) {
        if (t == verb || (t.size() > verb.size() && t.starts_with(verb) && t[verb.size()] == ' '))
            return true;
    }
    return false;
}

ParsedInput DeterministicLocalParser::parse(std::string_view line, const ParseContext& context) const {
    // 1. Trim; a blank line is the preset.
    const std::string trimmed(text::trimmedView(line));
    ParsedInput result;
    result.rawText = trimmed;
    result.title = trimmed;
    if (trimmed.empty()) return result;

    // 2. Today, from the context or else from the device.
    std::optional<QuilletIDs::YMD> todayYMD = readToday(context.todayISO);
    std::optional<Instant> today =
        todayYMD ? QuilletIDs::dateFromYMD(todayYMD->year, todayYMD->month, todayYMD->day) : std::nullopt;
    if (!today) {
        todayYMD = QuilletIDs::parseYMD(QuilletIDs::localTodayISO(clock_.now(), *clock_.timeZone()));
        today = QuilletIDs::dateFromYMD(todayYMD->year, todayYMD->month, todayYMD->day);
    }

    std::vector<Span> cuts;
    // 3. Kind prefix.
    const auto prefix = detectExplicitPrefix(trimmed);
    if (prefix) {
        result.kind = prefix->first;
        result.kindExplicit = true;
        cuts.emplace_back(0, prefix->second);
    }

    // 4. Search text: quoted passages and the prefix become spaces of the same length.
    const std::u16string line16 = text::toUtf16(trimmed);
    std::u16string blanked = line16;
    if (line16.find(u'"') != std::u16string::npos) {
        Matcher quotes(quoteSpanRegex(),
                       icu::UnicodeString(false, line16.data(), static_cast<int32_t>(line16.size())));
        while (quotes.find()) {
            const auto [start, end] = quotes.span();
            std::fill(blanked.begin() + static_cast<std::ptrdiff_t>(start),
                      blanked.begin() + static_cast<std::ptrdiff_t>(end), u' ');
        }
    }
    if (prefix) std::fill_n(blanked.begin(), std::min(prefix->second, blanked.size()), u' ');
    const ParserSearchText search(std::move(blanked));

    std::vector<std::string> seenNames; // lower-cased, NFC
    auto seen = [&](const std::string& lowered) {
        const std::string key = text::nfc(lowered);
        return std::find(seenNames.begin(), seenNames.end(), key) != seenNames.end();
    };
    // Whether each listed person came from the known people, and the aliases of those that did.
    std::vector<bool> knownPerson;
    std::vector<std::string> knownAliases; // lower-cased, NFC
    auto addPerson = [&](std::string_view name, bool known = false) {
        const std::string_view trimmedName = text::trimmedView(name);
        if (trimmedName.empty()) return false;
        const std::string key = text::lowercased(trimmedName);
        if (seen(key)) return false;
        seenNames.push_back(text::nfc(key));
        result.people.emplace_back(trimmedName);
        knownPerson.push_back(known);
        return true;
    };
    auto addKnownPerson = [&](const Person& person, std::string_view name) {
        if (!addPerson(name, true)) return;
        for (const std::string& alias : person.aliases) {
            const std::string_view trimmedAlias = text::trimmedView(alias);
            if (!trimmedAlias.empty()) knownAliases.push_back(text::nfc(text::lowercased(trimmedAlias)));
        }
    };

    // 5. Mentions, cut from the title.
    if (search.hasUnit(u'@')) {
        Matcher mentions(explicitPersonRegex(), search.unicode());
        while (mentions.find()) {
            addPerson(mentions.group(1));
            cuts.push_back(mentions.span());
        }
    }

    // 6. Category marks: the first names the category, every mark is cut.
    if (search.hasUnit(u'#')) {
        Matcher marks(explicitCategoryRegex(), search.unicode());
        while (marks.find()) {
            if (!result.category) result.category = text::lowercased(marks.group(1));
            cuts.push_back(marks.span());
        }
    }

    // 7. Known people by name or alias; not cut.
    // The quick test first: it rejects almost every name of a long list at the cost of a few loads.
    auto occurs = [&](std::string_view candidate) __attribute__((always_inline)) {
        return search.mayHoldWord(candidate) && search.findWord(candidate).has_value();
    };
    for (const Person& person : context.people) {
        if (occurs(person.name)) {
            addKnownPerson(person, person.name);
            continue;
        }
        for (const std::string& alias : person.aliases) {
            if (occurs(alias)) {
                const std::string_view name = text::trimmedView(person.name);
                addKnownPerson(person, name.empty() ? std::string_view(alias) : name);
                break;
            }
        }
    }

    // 8. Natural persons: a capitalised word after "ke", "dari", "sama" or "dengan"; not cut.
    const bool hasCapital = std::any_of(search.units().begin(), search.units().end(),
                                        [](char16_t u) { return u >= u'A' && u <= u'Z'; });
    if (hasCapital &&
        (search.foldedContainsBeforeSpace(u"ke") || search.foldedContainsBeforeSpace(u"dari") ||
         search.foldedContainsBeforeSpace(u"sama") || search.foldedContainsBeforeSpace(u"dengan"))) {
        static const char* const notNames[] = {"hari", "besok", "lusa", "minggu", "jam"};
        Matcher natural(naturalPersonRegex(), search.unicode());
        while (natural.find()) {
            const std::string honorific(text::trimmedView(natural.group(1)));
            const std::string name(text::trimmedView(natural.group(2)));
            const std::string lowered = text::lowercased(name);
            if (std::find(std::begin(notNames), std::end(notNames), lowered) != std::end(notNames)) continue;
            const std::string fullName = honorific.empty() ? name : capitalized(honorific) + " " + name;
            if (seen(lowered) || seen(text::lowercased(fullName))) continue;
            addPerson(fullName);
        }
    }

    // A mention or natural person that is only an alias of a known person listed here is that
    // person: one person, one chip.
    if (!knownAliases.empty()) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < result.people.size(); ++i) {
            const bool alias = !knownPerson[i] &&
                               std::find(knownAliases.begin(), knownAliases.end(),
                                         text::nfc(text::lowercased(result.people[i]))) != knownAliases.end();
            if (alias) continue;
            if (kept != i) result.people[kept] = std::move(result.people[i]);
            ++kept;
        }
        result.people.resize(kept);
    }

    // 9. Goals: the context goal first, then active goals whose keyword or title occurs; not cut.
    std::vector<const std::string*> matchedGoals;
    auto goalMatched = [&](const std::string& id) {
        return std::any_of(matchedGoals.begin(), matchedGoals.end(),
                           [&](const std::string* m) { return *m == id; });
    };
    if (context.contextGoalId && !context.contextGoalId->empty()) {
        for (const Goal& goal : context.goals) {
            if (goal.id != *context.contextGoalId) continue;
            result.goals.push_back(GoalMatch{goal.id, goal.title, goal.paletteIdx, goal.colorHex, "context"});
            matchedGoals.push_back(&goal.id);
            break;
        }
    }
    for (const Goal& goal : context.goals) {
        if (goal.id.empty() || goal.status != "active" || goalMatched(goal.id)) continue;
        // A one-character candidate is never tried; checking that only for a found one is the same.
        auto tried = [&](std::string_view candidate) {
            return occurs(candidate) && hasTwoCharacters(text::trimmedView(candidate));
        };
        bool found = std::any_of(goal.keywords.begin(), goal.keywords.end(),
                                 [&](const std::string& keyword) { return tried(keyword); });
        if (!found) found = tried(goal.title);
        if (found) {
            result.goals.push_back(GoalMatch{goal.id, std::string(text::trimmedView(goal.title)),
                                             goal.paletteIdx, goal.colorHex, "detected"});
            matchedGoals.push_back(&goal.id);
        }
    }

    // 10. Category by name or keyword, when no mark named one; not cut.
    if (!result.category) {
        for (const Category& category : context.categories) {
            const std::string_view name = text::trimmedView(category.name);
            bool found = !name.empty() && findLowercased(search, name).has_value();
            for (std::size_t i = 0; !found && i < category.keywords.size(); ++i) {
                const std::string_view keyword = text::trimmedView(category.keywords[i]);
                found = !keyword.empty() && findLowercased(search, keyword).has_value();
            }
            if (found) {
                result.category = text::lowercased(name);
                break;
            }
        }
    }

    // 11. Status: a waiting word, else a done word. Only "waiting" and "done" are cut; "selesai"
    // marks the item done but stays in the title.
    bool waitingWord = false;
    for (const auto& token : waitingTokens()) {
        if (const auto range = search.findWord(std::string_view(token))) {
            result.status = ItemStatus::waiting;
            waitingWord = true;
            if (token == "waiting") cuts.emplace_back(range->location, range->end());
            break;
        }
    }
    if (!waitingWord) {
        if (const auto range = search.findWord(std::string_view("done"))) {
            result.status = ItemStatus::done;
            cuts.emplace_back(range->location, range->end());
        } else if (search.findWord(std::string_view("selesai"))) {
            result.status = ItemStatus::done;
        }
    }

    // 12. Priority: the first rule that fires, and only its range is cut.
    std::optional<Span> priorityRange;
    const bool hasBang = search.hasUnit(u'!');
    if (hasBang) {
        Matcher bang2(bang2Regex(), search.unicode());
        if (bang2.find()) {
            result.priority = ItemPriority::urgent;
            priorityRange = bang2.span();
        }
    }
    if (!priorityRange) {
        auto range = search.findWord(std::string_view("urgent"));
        if (!range) range = search.findWord(std::string_view("asap"));
        if (range) {
            result.priority = ItemPriority::urgent;
            priorityRange = Span{range->location, range->end()};
        }
    }
    if (!priorityRange && hasBang) {
        Matcher bang1(bang1Regex(), search.unicode());
        if (bang1.find()) {
            result.priority = ItemPriority::high;
            priorityRange = bang1.span();
        }
    }
    if (!priorityRange) {
        if (const auto range = search.findWord(std::string_view("penting"))) {
            result.priority = ItemPriority::high;
            priorityRange = Span{range->location, range->end()};
        }
    }
    if (priorityRange) cuts.push_back(*priorityRange);

    // 13-14. Day and time.
    if (const auto date = extractDate(search, *today, *todayYMD)) {
        result.targetDate = QuilletIDs::ymdString(date->day);
        cuts.emplace_back(date->range.location, date->range.end());
    }
    if (const auto time = extractTime(search, context.timeDefaults)) {
        result.targetTime = time->time;
        cuts.emplace_back(time->range.location, time->range.end());
    }

    // 15. Title from the line itself, so that quoted passages come back.
    std::u16string title = removeSpans(line16, cuts);
    if (mayHaveSpaceRun(title)) {
        Matcher spaces(multiSpaceRegex(),
                       icu::UnicodeString(false, title.data(), static_cast<int32_t>(title.size())));
        const icu::UnicodeString collapsed = spaces.replaceAll(icu::UnicodeString(u" "));
        title.assign(collapsed.getBuffer(), static_cast<std::size_t>(collapsed.length()));
    }
    std::size_t begin = 0, end = title.size();
    while (begin < end && isTitleTrimUnit(title[begin]))
        ++begin;
    while (end > begin && isTitleTrimUnit(title[end - 1]))
        --end;
    title = unwrapQuotes(title.substr(begin, end - begin));
    title = std::u16string(text::trimmedView(std::u16string_view(title)));
    if (!result.people.empty() && mayEndWithPreposition(title)) {
        Matcher prep(trailingPrepRegex(),
                     icu::UnicodeString(false, title.data(), static_cast<int32_t>(title.size())));
        if (prep.find()) {
            const auto [start, stop] = prep.span();
            title.erase(start, stop - start);
            title = std::u16string(text::trimmedView(std::u16string_view(title)));
        }
    }
    if (!title.empty()) result.title = text::toUtf8(title);

    // 16. Kind, unless a prefix decided it. A done word, goals, people and categories make no task.
    if (!result.kindExplicit) {
        const bool task = result.targetDate || result.targetTime || waitingWord || priorityRange ||
                          startsWithActionVerb(result.title);
        result.kind = task ? ItemKind::task : ItemKind::note;
    }
    return result;
}

} // namespace quillet
