#include "quillet/deterministic_local_parser.h"

#include <algorithm>
#include <memory>

#include <unicode/regex.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "icu_regex.h"
#include "parser_search_text.h"
#include "parser_steps.h"
#include "quillet/ids.h"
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
    Matcher quotes(ParserSteps::quoteSpanRegex(),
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

std::optional<std::pair<ItemKind, std::size_t>> ParserSteps::detectExplicitPrefix(std::string_view text) {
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

std::u16string ParserSteps::removeSpans(std::u16string_view text, std::vector<Span> spans) {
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

bool ParserSteps::startsWithActionVerb(std::string_view title) {
    const std::string lowered = text::lowercased(title);
    const std::string_view t = text::trimmedView(std::string_view(lowered));
    for (const auto& verb : actionVerbs()) {
        if (t == verb || (t.size() > verb.size() && t.starts_with(verb) && t[verb.size()] == ' '))
            return true;
    }
    return false;
}

namespace {

// ---- The steps of parse, in the order it runs them. -------------------------------------------

struct Today {
    Instant day = 0;
    QuilletIDs::YMD ymd;
};

// Today, from the context or else from the device.
Today todayOf(std::string_view contextToday, const Clock& clock) {
    std::optional<QuilletIDs::YMD> ymd = readToday(contextToday);
    std::optional<Instant> day =
        ymd ? QuilletIDs::dateFromYMD(ymd->year, ymd->month, ymd->day) : std::nullopt;
    if (!day) {
        ymd = QuilletIDs::parseYMD(QuilletIDs::localTodayISO(clock.now(), *clock.timeZone()));
        day = QuilletIDs::dateFromYMD(ymd->year, ymd->month, ymd->day);
    }
    return Today{*day, *ymd};
}

// A kind prefix decides the kind and is cut; its length in UTF-16 units, 0 when there is none.
std::size_t takeKindPrefix(std::string_view trimmed, ParsedInput& result, std::vector<Span>& cuts) {
    const auto prefix = ParserSteps::detectExplicitPrefix(trimmed);
    if (!prefix) return 0;
    result.kind = prefix->first;
    result.kindExplicit = true;
    cuts.emplace_back(0, prefix->second);
    return prefix->second;
}

// The text every later step searches: quoted passages and the prefix become spaces of the same
// length, so that ranges found in it are ranges of the line.
std::u16string searchUnits(const std::u16string& line16, std::size_t prefixLength) {
    std::u16string blanked = line16;
    if (line16.find(u'"') != std::u16string::npos) {
        Matcher quotes(ParserSteps::quoteSpanRegex(),
                       icu::UnicodeString(false, line16.data(), static_cast<int32_t>(line16.size())));
        while (quotes.find()) {
            const auto [start, end] = quotes.span();
            std::fill(blanked.begin() + static_cast<std::ptrdiff_t>(start),
                      blanked.begin() + static_cast<std::ptrdiff_t>(end), u' ');
        }
    }
    std::fill_n(blanked.begin(), std::min(prefixLength, blanked.size()), u' ');
    return blanked;
}

// The people named so far, in the order found, each name once (ignoring case).
class PeopleFound {
public:
    bool seen(const std::string& lowered) const {
        const std::string key = text::nfc(lowered);
        return std::find(seenNames_.begin(), seenNames_.end(), key) != seenNames_.end();
    }

    bool add(std::string_view name, bool known = false) {
        const std::string_view trimmedName = text::trimmedView(name);
        if (trimmedName.empty()) return false;
        const std::string key = text::lowercased(trimmedName);
        if (seen(key)) return false;
        seenNames_.push_back(text::nfc(key));
        names_.emplace_back(trimmedName);
        known_.push_back(known);
        return true;
    }

    void addKnown(const Person& person, std::string_view name) {
        if (!add(name, true)) return;
        for (const std::string& alias : person.aliases) {
            const std::string_view trimmedAlias = text::trimmedView(alias);
            if (!trimmedAlias.empty()) knownAliases_.push_back(text::nfc(text::lowercased(trimmedAlias)));
        }
    }

    // The names, less a mention or natural person that is only an alias of a known person listed
    // here: one person, one chip.
    std::vector<std::string> takeNames() {
        if (knownAliases_.empty()) return std::move(names_);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const bool alias =
                !known_[i] && std::find(knownAliases_.begin(), knownAliases_.end(),
                                        text::nfc(text::lowercased(names_[i]))) != knownAliases_.end();
            if (alias) continue;
            if (kept != i) names_[kept] = std::move(names_[i]);
            ++kept;
        }
        names_.resize(kept);
        return std::move(names_);
    }

private:
    std::vector<std::string> names_;
    std::vector<std::string> seenNames_;    // lower-cased, NFC
    std::vector<bool> known_;               // whether each name came from the known people
    std::vector<std::string> knownAliases_; // of the known people listed; lower-cased, NFC
};

// Mentions ("@budi") name people and are cut.
void takeMentions(const ParserSearchText& search, PeopleFound& people, std::vector<Span>& cuts) {
    if (!search.hasUnit(u'@')) return;
    Matcher mentions(ParserSteps::explicitPersonRegex(), search.unicode());
    while (mentions.find()) {
        people.add(mentions.group(1));
        cuts.push_back(mentions.span());
    }
}

// Category marks ("#kerja"): the first names the category, every mark is cut.
void takeCategoryMarks(const ParserSearchText& search, ParsedInput& result, std::vector<Span>& cuts) {
    if (!search.hasUnit(u'#')) return;
    Matcher marks(ParserSteps::explicitCategoryRegex(), search.unicode());
    while (marks.find()) {
        if (!result.category) result.category = text::lowercased(marks.group(1));
        cuts.push_back(marks.span());
    }
}

// The quick test first: it rejects almost every name of a long list at the cost of a few loads.
__attribute__((always_inline)) inline bool occurs(const ParserSearchText& search,
                                                  std::string_view candidate) {
    return search.mayHoldWord(candidate) && search.findWord(candidate).has_value();
}

// Known people by name or alias; not cut.
void findKnownPeople(const ParserSearchText& search, const std::vector<Person>& known, PeopleFound& people) {
    for (const Person& person : known) {
        if (occurs(search, person.name)) {
            people.addKnown(person, person.name);
            continue;
        }
        for (const std::string& alias : person.aliases) {
            if (occurs(search, alias)) {
                const std::string_view name = text::trimmedView(person.name);
                people.addKnown(person, name.empty() ? std::string_view(alias) : name);
                break;
            }
        }
    }
}

// Natural persons: a capitalised word after "ke", "dari", "sama" or "dengan"; not cut.
void findNaturalPersons(const ParserSearchText& search, PeopleFound& people) {
    // Any non-ASCII unit may belong to a capital letter; the pattern decides.
    const bool hasCapital = std::any_of(search.units().begin(), search.units().end(),
                                        [](char16_t u) { return (u >= u'A' && u <= u'Z') || u >= 0x80; });
    if (!hasCapital ||
        !(search.foldedContainsBeforeSpace(u"ke") || search.foldedContainsBeforeSpace(u"dari") ||
          search.foldedContainsBeforeSpace(u"sama") || search.foldedContainsBeforeSpace(u"dengan")))
        return;
    static const char* const notNames[] = {"hari", "besok", "lusa", "minggu", "jam"};
    Matcher natural(ParserSteps::naturalPersonRegex(), search.unicode());
    while (natural.find()) {
        const std::string honorific(text::trimmedView(natural.group(1)));
        const std::string name(text::trimmedView(natural.group(2)));
        const std::string lowered = text::lowercased(name);
        if (std::find(std::begin(notNames), std::end(notNames), lowered) != std::end(notNames)) continue;
        const std::string fullName = honorific.empty() ? name : capitalized(honorific) + " " + name;
        if (people.seen(lowered) || people.seen(text::lowercased(fullName))) continue;
        people.add(fullName);
    }
}

// Goals: the context goal first, then active goals whose keyword or title occurs; not cut.
std::vector<GoalMatch> matchGoals(const ParserSearchText& search, const ParseContext& context) {
    std::vector<GoalMatch> goals;
    std::vector<const std::string*> matched;
    auto isMatched = [&](const std::string& id) {
        return std::any_of(matched.begin(), matched.end(), [&](const std::string* m) { return *m == id; });
    };
    if (context.contextGoalId && !context.contextGoalId->empty()) {
        for (const Goal& goal : context.goals) {
            if (goal.id != *context.contextGoalId) continue;
            goals.push_back(GoalMatch{goal.id, goal.title, goal.paletteIdx, goal.colorHex, "context"});
            matched.push_back(&goal.id);
            break;
        }
    }
    // A one-character candidate is never tried; checking that only for a found one is the same.
    auto tried = [&](std::string_view candidate) {
        return occurs(search, candidate) && hasTwoCharacters(text::trimmedView(candidate));
    };
    for (const Goal& goal : context.goals) {
        if (goal.id.empty() || goal.status != "active" || isMatched(goal.id)) continue;
        const bool found = std::any_of(goal.keywords.begin(), goal.keywords.end(),
                                       [&](const std::string& keyword) { return tried(keyword); }) ||
                           tried(goal.title);
        if (!found) continue;
        goals.push_back(GoalMatch{goal.id, std::string(text::trimmedView(goal.title)), goal.paletteIdx,
                                  goal.colorHex, "detected"});
        matched.push_back(&goal.id);
    }
    return goals;
}

// The first category whose name or a keyword occurs, lower-cased; not cut.
std::optional<std::string> categoryNamedIn(const ParserSearchText& search,
                                           const std::vector<Category>& categories) {
    for (const Category& category : categories) {
        const std::string_view name = text::trimmedView(category.name);
        bool found = !name.empty() && findLowercased(search, name).has_value();
        for (std::size_t i = 0; !found && i < category.keywords.size(); ++i) {
            const std::string_view keyword = text::trimmedView(category.keywords[i]);
            found = !keyword.empty() && findLowercased(search, keyword).has_value();
        }
        if (found) return text::lowercased(name);
    }
    return std::nullopt;
}

// Status: a waiting word, else a done word. Only "waiting" and "done" are cut; "selesai" marks the
// item done but stays in the title. Whether a waiting word was found.
bool takeStatus(const ParserSearchText& search, ParsedInput& result, std::vector<Span>& cuts) {
    for (const auto& token : ParserSteps::waitingTokens()) {
        if (const auto range = search.findWord(std::string_view(token))) {
            result.status = ItemStatus::waiting;
            if (token == "waiting") cuts.emplace_back(range->location, range->end());
            return true;
        }
    }
    if (const auto range = search.findWord(std::string_view("done"))) {
        result.status = ItemStatus::done;
        cuts.emplace_back(range->location, range->end());
    } else if (search.findWord(std::string_view("selesai"))) {
        result.status = ItemStatus::done;
    }
    return false;
}

// The range of the first priority rule that fires, and the priority it gives.
std::optional<std::pair<ItemPriority, Span>> priorityIn(const ParserSearchText& search) {
    auto wordRange = [&](std::string_view word) -> std::optional<Span> {
        if (const auto range = search.findWord(word)) return Span{range->location, range->end()};
        return std::nullopt;
    };
    const bool hasBang = search.hasUnit(u'!');
    if (hasBang) {
        Matcher bang2(ParserSteps::bang2Regex(), search.unicode());
        if (bang2.find()) return std::pair{ItemPriority::urgent, bang2.span()};
    }
    auto urgent = wordRange("urgent");
    if (!urgent) urgent = wordRange("asap");
    if (urgent) return std::pair{ItemPriority::urgent, *urgent};
    if (hasBang) {
        Matcher bang1(ParserSteps::bang1Regex(), search.unicode());
        if (bang1.find()) return std::pair{ItemPriority::high, bang1.span()};
    }
    if (const auto important = wordRange("penting")) return std::pair{ItemPriority::high, *important};
    return std::nullopt;
}

// Priority: only the range of the rule that fired is cut. Whether one fired.
bool takePriority(const ParserSearchText& search, ParsedInput& result, std::vector<Span>& cuts) {
    const auto priority = priorityIn(search);
    if (!priority) return false;
    result.priority = priority->first;
    cuts.push_back(priority->second);
    return true;
}

void takeDay(const ParserSearchText& search, const Today& today, ParsedInput& result,
             std::vector<Span>& cuts) {
    if (const auto date = ParserSteps::extractDate(search, today.day, today.ymd)) {
        result.targetDate = QuilletIDs::ymdString(date->day);
        cuts.emplace_back(date->range.location, date->range.end());
    }
}

void takeTime(const ParserSearchText& search, const ParserSteps::TimeDefaults& defaults, ParsedInput& result,
              std::vector<Span>& cuts) {
    if (const auto time = ParserSteps::extractTime(search, defaults)) {
        result.targetTime = time->time;
        cuts.emplace_back(time->range.location, time->range.end());
    }
}

// Runs of white space become one space.
void collapseSpaces(std::u16string& title) {
    if (!mayHaveSpaceRun(title)) return;
    Matcher spaces(ParserSteps::multiSpaceRegex(),
                   icu::UnicodeString(false, title.data(), static_cast<int32_t>(title.size())));
    const icu::UnicodeString collapsed = spaces.replaceAll(icu::UnicodeString(u" "));
    title.assign(collapsed.getBuffer(), static_cast<std::size_t>(collapsed.length()));
}

std::u16string trimmedTitleUnits(const std::u16string& title) {
    std::size_t begin = 0, end = title.size();
    while (begin < end && isTitleTrimUnit(title[begin]))
        ++begin;
    while (end > begin && isTitleTrimUnit(title[end - 1]))
        --end;
    return title.substr(begin, end - begin);
}

// A preposition left dangling at the end by a person's name is dropped.
void dropTrailingPreposition(std::u16string& title) {
    if (!mayEndWithPreposition(title)) return;
    Matcher prep(ParserSteps::trailingPrepRegex(),
                 icu::UnicodeString(false, title.data(), static_cast<int32_t>(title.size())));
    if (!prep.find()) return;
    const auto [start, stop] = prep.span();
    title.erase(start, stop - start);
    title = std::u16string(text::trimmedView(std::u16string_view(title)));
}

// The title, from the line itself so that quoted passages come back; empty when nothing is left.
std::u16string titleOf(const std::u16string& line16, const std::vector<Span>& cuts, bool hasPeople) {
    std::u16string title = ParserSteps::removeSpans(line16, cuts);
    collapseSpaces(title);
    title = unwrapQuotes(trimmedTitleUnits(title));
    title = std::u16string(text::trimmedView(std::u16string_view(title)));
    if (hasPeople) dropTrailingPreposition(title);
    return title;
}

// Unless a prefix decided it: a day, a time, a waiting word, a priority or an action verb make a
// task. A done word, goals, people and categories do not.
ItemKind kindOf(const ParsedInput& result, bool waitingWord, bool hasPriority) {
    const bool task = result.targetDate || result.targetTime || waitingWord || hasPriority ||
                      ParserSteps::startsWithActionVerb(result.title);
    return task ? ItemKind::task : ItemKind::note;
}

} // namespace

DeterministicLocalParser::DeterministicLocalParser(Clock clock) : clock_(std::move(clock)) {}

ParsedInput DeterministicLocalParser::parse(std::string_view line, const ParseContext& context) const {
    // A blank line is the preset.
    const std::string trimmed(text::trimmedView(line));
    ParsedInput result;
    result.rawText = trimmed;
    result.title = trimmed;
    if (trimmed.empty()) return result;

    const Today today = todayOf(context.todayISO, clock_);
    std::vector<Span> cuts; // ranges of the line left out of the title
    const std::size_t prefixLength = takeKindPrefix(trimmed, result, cuts);
    const std::u16string line16 = text::toUtf16(trimmed);
    const ParserSearchText search(searchUnits(line16, prefixLength));

    PeopleFound people;
    takeMentions(search, people, cuts);
    takeCategoryMarks(search, result, cuts);
    findKnownPeople(search, context.people, people);
    findNaturalPersons(search, people);
    result.people = people.takeNames();

    result.goals = matchGoals(search, context);
    if (!result.category) result.category = categoryNamedIn(search, context.categories);
    const bool waitingWord = takeStatus(search, result, cuts);
    const bool hasPriority = takePriority(search, result, cuts);
    takeDay(search, today, result, cuts);
    takeTime(search, context.timeDefaults, result, cuts);

    if (const auto title = titleOf(line16, cuts, !result.people.empty()); !title.empty())
        result.title = text::toUtf8(title);
    if (!result.kindExplicit) result.kind = kindOf(result, waitingWord, hasPriority);
    return result;
}

} // namespace quillet
